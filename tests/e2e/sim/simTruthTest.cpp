// The truth log of a run with a liquid arriving: one row per measurement sweep, flushed by the
// time its reply is in, holding the centre and width the sweep was answered with.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <sstream>

#include "ptyClient.h"
#include "simHarness.h"

namespace {

using sim_harness::SimProcess;

double unix_now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::vector<std::vector<double>> rows_after_header(const std::string& path, std::string& header) {
    std::ifstream in(path);
    std::getline(in, header);
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<double> row;
        std::stringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');)
            row.push_back(std::stod(field));
        rows.push_back(row);
    }
    return rows;
}

TEST(SimTruth, LogsEachMeasurementSweepsCentreAndWidthAndSkipsTheCalibration) {
    constexpr double kF0 = 4999500.0;
    constexpr double kWater = -714.0;
    SimProcess sim;
    const std::string path = sim.work_dir() + "/truth.csv";
    // One scenario second per sweep: the water arrives with the third sweep (a calibration
    // section, not logged).
    const Status started = sim.start({"--crystal", "5", "--anharmonic", "0", "--sweep-clock", "1",
                                      "--liquid-step", "-714@2", "--truth", path});
    ASSERT_TRUE(started) << started.error();
    PtyClient port(sim.device_path());
    const double began = unix_now();
    for (const char* command :
         {"4987000;5005000;1\n", "14987000;15005000;1\n", "1000000;6000000;500\n",
          "4987000;5005000;1\n", "14987000;15005000;1\n"}) {
        port.send(command);
        ASSERT_EQ(decode_sweep(port.read_replies()).problem, "") << command;
    }
    const double ended = unix_now();

    std::string header;
    const auto rows = rows_after_header(path, header);
    EXPECT_EQ(header, "time_s,unix_time,overtone,f0_hz,width_hz,gamma_hz");
    ASSERT_EQ(rows.size(), 4u);
    const double times[] = {0, 1, 3, 4};
    for (size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(rows[i].size(), 6u);
        const double n = i % 2 == 0 ? 1 : 3;
        const double liquid = i < 2 ? 0.0 : kWater;
        EXPECT_EQ(rows[i][0], times[i]);
        EXPECT_GE(rows[i][1], began - 1e-3);
        EXPECT_LE(rows[i][1], ended + 1e-3);
        EXPECT_EQ(rows[i][2], n);
        EXPECT_NEAR(rows[i][3], n * kF0 + std::sqrt(n) * liquid, 1e-5);
        EXPECT_NEAR(rows[i][4], std::sqrt(n) * (kF0 / 8000.0 - 2.0 * liquid), 1e-5);
        EXPECT_NEAR(rows[i][5], rows[i][4] / 2.0, 1e-5);
    }
    EXPECT_LT(rows[0][1], rows[3][1]);
}

} // namespace
