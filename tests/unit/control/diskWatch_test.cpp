#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "control/diskWatch.h"
#include "tempDir.h"

namespace {

// Grows the run's file by `bytes`.
void grow(const std::string& path, long bytes) {
    std::ofstream(path, std::ios::app) << std::string(std::size_t(bytes), 'x');
}

} // namespace

// The warning comes while the disk has room for less than the set time of writing at the
// run's rate, says how long and why, and goes once there is room again; no rate, no warning.
TEST(DiskWatch, WarnsWhileLessThanTheSetTimeOfWritingIsLeft) {
    TempWorkingDir dir;
    const std::string file = "run.csv";
    double free_bytes = 100e6;
    DiskWatch watch([&](const std::string&) { return free_bytes; });
    watch.set_warn_seconds(3600);

    // 10 kB a second: 36 MB an hour.
    double t = 0;
    EXPECT_FALSE(watch.update(".", {file}, t));
    for (int i = 0; i < 12; ++i) {
        grow(file, 50000);
        t += 5;
        watch.update(".", {file}, t);
    }
    EXPECT_EQ(watch.warning(), "") << "100 MB is almost three hours";

    free_bytes = 30e6; // 50 min at this rate
    grow(file, 50000);
    t += 5;
    EXPECT_TRUE(watch.update(".", {file}, t));
    EXPECT_EQ(watch.warning(),
              "Writing fills the data folder's disk in about 50 min (30 MB free, 36 MB an hour)");
    // A look within five seconds of the last changes nothing.
    free_bytes = 100e6;
    EXPECT_FALSE(watch.update(".", {file}, t + 1));
    EXPECT_FALSE(watch.warning().empty());
    grow(file, 50000);
    t += 5;
    EXPECT_TRUE(watch.update(".", {file}, t));
    EXPECT_EQ(watch.warning(), "");

    // A run that writes nothing never runs out of room.
    DiskWatch idle([](const std::string&) { return 1.0; });
    for (double s = 0; s < 120; s += 5)
        idle.update(".", {file}, s);
    EXPECT_EQ(idle.warning(), "");
}
