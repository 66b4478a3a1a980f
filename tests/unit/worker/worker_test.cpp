#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../scopedTimeZone.h"
#include "../tempDir.h"
#include "base/localClock.h"
#include "common/fileManager.h"
#include "control/worker.h"
#include "run/runMessages.h"

namespace {

const double NaN = std::nan("");

// A clock the test moves by hand: wall seconds and local-epoch microseconds together.
struct TestClock {
    double seconds = 1'700'000'000.0;
    Worker::Clock clock() {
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

Element pair(double a, double b) {
    return {{a, b}};
}
Element status(double overtone) {
    return run::encode(run::MeasurementStatus{false, false, 12, false, int(overtone), 2.0}).element;
}
Element multi(double stamp, Worker::Five v) {
    return {std::vector<double>(5, stamp), std::vector<double>(v.begin(), v.end())};
}

class WorkerLogging : public ::testing::Test {
protected:
    void SetUp() override { FileManager::create_dir("logged_data"); }
    std::unique_ptr<Worker> make(SourceType source, std::optional<int> sampling = {}) {
        auto w = std::make_unique<Worker>(std::string("port"), std::string("x"), source, sampling,
                                          clock.clock());
        w->reset_buffers(18001);
        w->set_csv_filename("2026-Dec-15_10-00-00");
        return w;
    }
    TempWorkingDir dir;
    TestClock clock;
};

} // namespace

TEST_F(WorkerLogging, SingleMeasurementWritesOneRowPerTemperature) {
    auto w = make(SourceType::serial);
    w->set_overtone_name("3th Overtone");
    w->_queue_data5(pair(1.0, NaN)); // not a number: the clock waits, the row has no time
    w->_queue_data3(pair(1.0, 15000123.456));
    w->_queue_data4(pair(1.0, 3e-05));
    w->_queue_data5(pair(1.0, 25.004));
    clock.seconds += 2.5;
    w->_queue_data5(pair(2.0, 25.1));

    const auto lines = csv_lines("logged_data/2026-Dec-15_10-00-00_3th Overtone.csv");
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "Date,Time,Relative_time,Temperature,Resonance_Frequency,Dissipation");
    EXPECT_EQ(values(lines[1]), "nan,nan,0.0,0.0");
    EXPECT_EQ(values(lines[2]), "0.0,25.0,15000123.46,3e-05");
    EXPECT_EQ(values(lines[3]), "2.5,25.1,15000123.46,3e-05");
    EXPECT_EQ(w->get_d3_buffer()[0], 25.1);
    EXPECT_TRUE(std::isnan(w->get_d3_buffer()[3]));
}

// One row per fundamental result, whichever overtone the status names: a temperature that
// arrives before the fundamental's next result writes nothing. A pair without a value
// leaves its two fields empty (no peak list here: the crystal counts as five overtones).
TEST_F(WorkerLogging, EverySampleWritesOneRowPerFundamentalResult) {
    auto w = make(SourceType::multiscan, -1);
    const std::string file = "logged_data/2026-Dec-15_10-00-00_multi_.csv";
    w->_queue_data6(status(0));
    w->_queue_data5(pair(1, 25.0)); // clock starts; no overtone-0 result after it yet
    EXPECT_FALSE(FileManager::file_exists(file));

    clock.seconds += 1;
    w->_queue_data_F_multi(multi(clock.seconds * 1e6, {10e6, 30e6, 50e6, 70e6, 90e6}));
    w->_queue_data_D_multi(multi(clock.seconds * 1e6, {1e-6, 2e-6, 3e-6, 4e-6, 5e-6}));
    clock.seconds += 0.5;
    w->_queue_data5(pair(2, 25.5)); // a new fundamental result: a row
    w->_queue_data5(pair(3, 25.6)); // nothing new: no row
    w->_queue_data6(status(1));
    w->_queue_data5(pair(4, 25.7));
    EXPECT_EQ(w->get_time_elapsed(), 0);
    EXPECT_EQ(csv_lines(file).size(), 2u);

    clock.seconds += 1;
    w->_queue_data_F_multi(multi(clock.seconds * 1e6, {10e6 + 1, 0, 50e6 + 3, 70e6, 90e6}));
    w->_queue_data_D_multi(multi(clock.seconds * 1e6, {1e-6, 0, 3e-6, 4e-6, 5e-6}));
    w->_queue_data5(pair(5, 25.8)); // status still names overtone 1: the result is new
    const auto lines = csv_lines(file);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(std::count(lines[0].begin(), lines[0].end(), ','), 13);
    EXPECT_EQ(values(lines[1]), "1.5,25.5,10000000.0,1e-06,30000000.0,2e-06,50000000.0,3e-06,"
                                "70000000.0,4e-06,90000000.0,5e-06");
    EXPECT_EQ(values(lines[2]), "2.5,25.8,10000001.0,1e-06,,,50000003.0,3e-06,70000000.0,4e-06,"
                                "90000000.0,5e-06");
    EXPECT_EQ(std::count(lines[2].begin(), lines[2].end(), ','), 13);

    // A Clear sets the overtone stamps to 0: nothing until the next multiscan element.
    w->reset_buffers(18001);
    w->_queue_data6(status(0));
    clock.seconds += 1;
    w->_queue_data5(pair(6, 25.7));
    EXPECT_EQ(csv_lines(file).size(), 3u);
    w->_queue_data_F_multi(multi(clock.seconds * 1e6, {10e6, 30e6, 50e6, 0, 0}));
    w->_queue_data5(pair(7, 25.8));
    w->_queue_data5(pair(8, 25.8));
    EXPECT_EQ(csv_lines(file).size(), 4u);
}

TEST_F(WorkerLogging, AveragingRowsAreIntervalsApartAndNanUntilFilled) {
    auto w = make(SourceType::multiscan, 30); // four places per overtone
    const std::string file = "logged_data/2026-Dec-15_10-00-00_multi_.csv";
    w->_queue_data5(pair(0, 25.0)); // starts the clock
    int rows_seen = 0;
    for (int step = 0; step < 10; ++step) {
        clock.seconds += 11;
        w->_queue_data_F_multi(multi(clock.seconds * 1e6, {5e6 + step, 0, 0, 0, 0}));
        w->_queue_data_D_multi(multi(clock.seconds * 1e6, {1e-6, 0, 0, 0, 0}));
        w->_queue_data6(status(0));
        w->_queue_data5(pair(1, 20.0 + step));
        w->_queue_data5(pair(1, 20.0 + step)); // the same result must not count twice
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

TEST_F(WorkerLogging, SecondRunInTheSameSecondAppendsWithoutHeader) {
    for (int run = 0; run < 2; ++run) {
        auto w = make(SourceType::serial);
        w->set_overtone_name("fundamental");
        w->_queue_data5(pair(1, 25.0));
    }
    const auto lines = csv_lines("logged_data/2026-Dec-15_10-00-00_fundamental.csv");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2].find("Date"), std::string::npos);
}

TEST_F(WorkerLogging, UnwritableRowsAreReportedOnceAndRetried) {
    auto w = make(SourceType::serial);
    w->set_overtone_name("fundamental");
    std::filesystem::remove_all("logged_data");
    testing::internal::CaptureStdout();
    w->_queue_data5(pair(1, 25.0));
    w->_queue_data5(pair(2, 25.0));
    FileManager::create_dir("logged_data");
    w->_queue_data5(pair(3, 25.0));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::count(out.begin(), out.end(), 'W'), 1) << out; // one "Warning: ..."
    EXPECT_NE(out.find("the next row is tried again"), std::string::npos);
    EXPECT_EQ(csv_lines("logged_data/2026-Dec-15_10-00-00_fundamental.csv").size(), 2u);
}

#ifndef _WIN32
// The run clock and the child's result stamps are one local-epoch clock, daylight saving
// time included (here a zone whose summer time is in force in December).
TEST(WorkerClock, RunClockIsTheChildsLocalEpochClock) {
    const ScopedTimeZone zone("AEST-10AEDT,M10.1.0,M4.1.0/3");
    const double child = double(local_clock::epoch_microseconds());
    const double run = Worker::Clock::system().local_epoch_us();
    EXPECT_NEAR(run, child, 1e6);
}
#endif

TEST(WorkerIdle, ResetBuffersAndListings) {
    Worker w(std::nullopt, std::nullopt, SourceType::multiscan, -1);
    w.reset_buffers(18001);
    EXPECT_EQ(w.get_d1_buffer().size(), 16384u);
    EXPECT_TRUE(std::isnan(w.get_d1_buffer()[0]));
    EXPECT_TRUE(w.get_A_values_buffer(4).empty());
    EXPECT_EQ(w.get_value1_buffer().size(), 18001u);
    EXPECT_FALSE(w.get_frequency_range());
    EXPECT_FALSE(w.is_running());

    testing::internal::CaptureStdout();
    EXPECT_FALSE(Worker::get_source_ports(7));
    EXPECT_FALSE(Worker::get_source_speeds(-1));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Warning: unknown source selected"), std::string::npos);
    EXPECT_NE(out.find(" Unknown source selected"), std::string::npos);
    EXPECT_EQ(*Worker::get_source_speeds(0), (std::vector<std::string>{"@5MHz_QCM", "@10MHz_QCM"}));
}
