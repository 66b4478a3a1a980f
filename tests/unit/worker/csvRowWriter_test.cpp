#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../scopedTimeZone.h"
#include "../tempDir.h"
#include "base/localClock.h"
#include "common/fileManager.h"
#include "control/csvRowWriter.h"
#include "run/runMessages.h"

namespace {

const double NaN = std::nan("");

// A clock the test moves by hand: wall seconds and local-epoch microseconds together.
struct TestClock {
    double seconds = 1'700'000'000.0;
    CsvRowWriter::Clock clock() {
        return {[this] { return seconds; }, [this] { return seconds * 1e6; }};
    }
};

std::vector<std::string> csv_lines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::vector<std::string> lines;
    std::string text = s.str(), line;
    for (std::size_t pos = 0, end; (end = text.find("\r\n", pos)) != std::string::npos;
         pos = end + 2)
        lines.push_back(text.substr(pos, end - pos));
    return lines;
}

// Fields after date and time.
std::string values(const std::string& row) {
    return row.substr(20);
}

run::Message stamped(run::Quantity quantity, double stamp, double value) {
    return run::StampedValue{quantity, stamp, value};
}
run::Message temperature(double stamp, double value) {
    return stamped(run::Quantity::temperature, stamp, value);
}
run::Message status(int overtone) {
    return run::MeasurementStatus{false, false, 12, false, overtone, 2.0};
}
run::Message multi(run::Quantity quantity, double stamp, CsvRowWriter::Five v) {
    run::OvertoneValues m{quantity, {}, v};
    m.stamps.fill(stamp);
    return m;
}
run::Message multi_F(double stamp, CsvRowWriter::Five v) {
    return multi(run::Quantity::frequency, stamp, v);
}
run::Message multi_D(double stamp, CsvRowWriter::Five v) {
    return multi(run::Quantity::dissipation, stamp, v);
}

class CsvRowWriting : public ::testing::Test {
protected:
    void SetUp() override { FileManager::create_dir("logged_data"); }
    CsvRowWriter make(SourceType source, std::optional<int> sampling = {}) {
        CsvRowWriter rows(source, sampling, clock.clock());
        rows.set_stamp("2026-Dec-15_10-00-00");
        return rows;
    }
    TempWorkingDir dir;
    TestClock clock;
};

} // namespace

TEST_F(CsvRowWriting, SingleMeasurementWritesOneRowPerTemperature) {
    auto w = make(SourceType::serial);
    w.set_overtone_name("3th Overtone");
    w.receive(temperature(1.0, NaN)); // not a number: the clock waits, the row has no time
    w.receive(stamped(run::Quantity::frequency, 1.0, 15000123.456));
    w.receive(stamped(run::Quantity::dissipation, 1.0, 3e-05));
    w.receive(temperature(1.0, 25.004));
    clock.seconds += 2.5;
    w.receive(temperature(2.0, 25.1));

    const auto lines = csv_lines("logged_data/2026-Dec-15_10-00-00_3th Overtone.csv");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Date,Time,Relative_time,Temperature,Resonance_Frequency,Dissipation");
    EXPECT_EQ(values(lines[1]), "nan,nan,0.0,0.0");
    EXPECT_EQ(values(lines[2]), "0.0,25.0,15000123.46,3e-05");
    EXPECT_EQ(values(lines[3]), "2.5,25.1,15000123.46,3e-05");
    EXPECT_EQ(w.results_received(), 3);
    EXPECT_EQ(w.rows_written(), 3);
}

// One row per fundamental result, whichever overtone the status names: a temperature that
// arrives before the fundamental's next result writes nothing. A pair without a value
// leaves its two fields empty (no peak list here: the crystal counts as five overtones).
TEST_F(CsvRowWriting, EverySampleWritesOneRowPerFundamentalResult) {
    auto w = make(SourceType::multiscan, -1);
    const std::string file = "logged_data/2026-Dec-15_10-00-00_multi_.csv";
    w.receive(status(0));
    w.receive(temperature(1, 25.0)); // clock starts; no overtone-0 result after it yet
    EXPECT_FALSE(FileManager::file_exists(file));

    clock.seconds += 1;
    w.receive(multi_F(clock.seconds * 1e6, {10e6, 30e6, 50e6, 70e6, 90e6}));
    w.receive(multi_D(clock.seconds * 1e6, {1e-6, 2e-6, 3e-6, 4e-6, 5e-6}));
    clock.seconds += 0.5;
    w.receive(temperature(2, 25.5)); // a new fundamental result: a row
    w.receive(temperature(3, 25.6)); // nothing new: no row
    w.receive(status(1));
    w.receive(temperature(4, 25.7));
    EXPECT_EQ(w.get_time_elapsed(), 0);
    EXPECT_EQ(csv_lines(file).size(), 2u);

    clock.seconds += 1;
    w.receive(multi_F(clock.seconds * 1e6, {10e6 + 1, 0, 50e6 + 3, 70e6, 90e6}));
    w.receive(multi_D(clock.seconds * 1e6, {1e-6, 0, 3e-6, 4e-6, 5e-6}));
    w.receive(temperature(5, 25.8)); // status still names overtone 1: the result is new
    const auto lines = csv_lines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ','), 13);
    EXPECT_EQ(values(lines[1]), "1.5,25.5,10000000.0,1e-06,30000000.0,2e-06,50000000.0,3e-06,"
                                "70000000.0,4e-06,90000000.0,5e-06");
    EXPECT_EQ(values(lines[2]), "2.5,25.8,10000001.0,1e-06,,,50000003.0,3e-06,70000000.0,4e-06,"
                                "90000000.0,5e-06");
    EXPECT_EQ(std::count(lines[2].begin(), lines[2].end(), ','), 13);

    // A Clear sets the overtone stamps to 0: nothing until the next multiscan record.
    w.clear();
    w.receive(status(0));
    clock.seconds += 1;
    w.receive(temperature(6, 25.7));
    EXPECT_EQ(csv_lines(file).size(), 3u);
    w.receive(multi_F(clock.seconds * 1e6, {10e6, 30e6, 50e6, 0, 0}));
    w.receive(temperature(7, 25.8));
    w.receive(temperature(8, 25.8));
    EXPECT_EQ(csv_lines(file).size(), 4u);
}

TEST_F(CsvRowWriting, AveragingRowsAreIntervalsApartAndNanUntilFilled) {
    auto w = make(SourceType::multiscan, 30); // four places per overtone
    const std::string file = "logged_data/2026-Dec-15_10-00-00_multi_.csv";
    w.receive(temperature(0, 25.0)); // starts the clock
    int rows_seen = 0;
    for (int step = 0; step < 10; ++step) {
        clock.seconds += 11;
        w.receive(multi_F(clock.seconds * 1e6, {5e6 + step, 0, 0, 0, 0}));
        w.receive(multi_D(clock.seconds * 1e6, {1e-6, 0, 0, 0, 0}));
        w.receive(status(0));
        w.receive(temperature(1, 20.0 + step));
        w.receive(temperature(1, 20.0 + step)); // the same result must not count twice
        rows_seen = int(csv_lines(file).size());
    }
    const auto lines = csv_lines(file);
    ASSERT_GE(lines.size(), 3u);
    // The first row comes after more than 30 s: three values of overtone 0 so far.
    EXPECT_EQ(values(lines[1]), "33.0,22.0,nan,nan,nan,nan,nan,nan,nan,nan,nan,nan");
    // Later rows average the last four values; the temperature is the latest, not a mean.
    EXPECT_EQ(values(lines[2]), "66.0,25.0,5000003.5,1e-06,nan,nan,nan,nan,nan,nan,nan,nan");
    EXPECT_EQ(rows_seen, int(lines.size()));
}

// An overtone that gives no result after a row (its peak lost, its sweep failing) leaves its
// fields empty in the next rows, never its last value again as if it had been measured; once
// it gives results again they are written. Both layouts: a row per result, and averages.
TEST_F(CsvRowWriting, AnOvertoneWithoutNewResultsLeavesEmptyFieldsNotItsLastValue) {
    for (const int sampling : {-1, 10}) {
        SCOPED_TRACE(sampling);
        std::filesystem::remove_all("logged_data");
        FileManager::create_dir("logged_data");
        auto w = make(SourceType::multiscan, sampling);
        const std::string file = "logged_data/2026-Dec-15_10-00-00_multi_.csv";
        w.receive(temperature(0, 25.0));
        // Overtone 1 stops after the second cycle (its value and stamp stay); the others go on.
        double overtone_1_stamp = 0;
        for (int cycle = 0; cycle < 6; ++cycle) {
            clock.seconds += 11;
            if (cycle < 2)
                overtone_1_stamp = clock.seconds * 1e6;
            run::OvertoneValues f{
                run::Quantity::frequency, {}, {5e6 + cycle, 15e6 + std::min(cycle, 1), 0, 0, 0}};
            f.stamps = {clock.seconds * 1e6, overtone_1_stamp, 0, 0, 0};
            run::OvertoneValues d = f;
            d.quantity = run::Quantity::dissipation;
            d.values = {1e-6, 2e-6, 0, 0, 0};
            for (int o : {0, 1}) {
                w.receive(f);
                w.receive(d);
                w.receive(status(o));
                w.receive(temperature(1, 25.0));
            }
        }
        const auto lines = csv_lines(file);
        ASSERT_GE(lines.size(), 5u);
        const auto field = [](const std::string& row, int k) {
            std::string rest = row;
            for (int i = 0; i < k; ++i)
                rest = rest.substr(rest.find(',') + 1);
            return rest.substr(0, rest.find(','));
        };
        // Frequency_1 is the sixth field: filled in the first row, empty in the last ones.
        EXPECT_FALSE(field(lines[1], 6).empty()) << lines[1];
        EXPECT_EQ(field(lines.back(), 6), "") << lines.back();
        EXPECT_EQ(field(lines.back(), 7), "") << lines.back();
        EXPECT_FALSE(field(lines.back(), 4).empty()) << lines.back();
    }
}

TEST_F(CsvRowWriting, SecondRunInTheSameSecondAppendsWithoutHeader) {
    for (int run = 0; run < 2; ++run) {
        auto w = make(SourceType::serial);
        w.set_overtone_name("fundamental");
        w.receive(temperature(1, 25.0));
    }
    const auto lines = csv_lines("logged_data/2026-Dec-15_10-00-00_fundamental.csv");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].find("Date"), std::string::npos);
}

TEST_F(CsvRowWriting, UnwritableRowsAreReportedOnceKeptAndWrittenOnceTheyCanBe) {
    auto w = make(SourceType::serial);
    w.set_overtone_name("fundamental");
    // A file where the folder should be: no folder can be made there.
    std::filesystem::remove_all("logged_data");
    { std::ofstream("logged_data") << "in the way"; }
    testing::internal::CaptureStdout();
    w.receive(temperature(1, 25.0));
    w.receive(temperature(2, 25.0));
    EXPECT_EQ(w.rows_written(), 0);
    std::filesystem::remove("logged_data");
    FileManager::create_dir("logged_data");
    w.receive(temperature(3, 25.0));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), 'W'), 1) << out; // one "Warning: ..."
    EXPECT_NE(out.find("the rows are kept and written when writing works again"), std::string::npos)
        << out;
    EXPECT_EQ(csv_lines("logged_data/2026-Dec-15_10-00-00_fundamental.csv").size(), 4u);
    EXPECT_EQ(w.rows_written(), 3);
}

#ifndef _WIN32
// The run clock and the child's result stamps are one local-epoch clock, daylight saving
// time included (here a zone whose summer time is in force in December).
TEST(CsvRowWriterClock, RunClockIsTheChildsLocalEpochClock) {
    const ScopedTimeZone zone("AEST-10AEDT,M10.1.0,M4.1.0/3");
    const double child = double(local_clock::epoch_microseconds());
    const double run = CsvRowWriter::Clock::system().local_epoch_us();
    EXPECT_NEAR(run, child, 1e6);
}
#endif
