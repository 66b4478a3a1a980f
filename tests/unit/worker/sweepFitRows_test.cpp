/*
 * Follows per-sweep resonance fits from a received message, through the Worker, to the rows of the
 * .sweeps.csv file. No child is started: the tests pass messages straight to Worker::receive and
 * move the clock by hand. A row's time counts from the run clock's origin, which the first
 * temperature sets, so the order in which temperatures and fits are sent decides whether a row is
 * held, written with a time or written with "nan".
 */
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../scopedTimeZone.h"
#include "../tempDir.h"
#include "analysis/resonanceFit.h"
#include "base/localClock.h"
#include "control/worker.h"
#include "run_files/sweepsFile.h"

namespace {

const double NaN = std::nan("");

// A local-epoch stamp of a local date and time, with microseconds.
double local_stamp(int year, unsigned month, unsigned day, int hour, int minute, int second,
                   int microsecond) {
    // Counts the wall-clock time as if each day had 86400 seconds, with no zone offset. 05:01:02
    // and 345678 microseconds is 18062 seconds into its day, so 18062345678 is added to the day's
    // microseconds.
    const double days = double(local_clock::days_from_civil(year, month, day));
    return (days * 86400 + hour * 3600 + minute * 60 + second) * 1e6 + microsecond;
}

// With these values the dissipation column is 2 * 256 / 4194304 = 0.0001220703125, written as
// 122.0703125 ppm. A failed fit carries the same numbers, so a test can see that they are left out
// of its row.
run::SweepFit fit_of(int overtone, double stamp, bool ok = true) {
    run::SweepFit f;
    f.overtone = overtone;
    f.stamp = stamp;
    f.temperature = 25.5;
    f.ok = ok;
    f.frequency = 4194304.0; // 2^22, so that D = 2Γ/f is exact
    f.frequency_sd = 0.125;
    f.gamma = 256.0;
    f.gamma_sd = 0.5;
    f.chi2_dof = 0.0025;
    f.threshold_frequency = 4194310.0;
    f.threshold_width = 170.25;
    f.failure = ok ? 0 : int(analysis::FitFailure::not_converged);
    return f;
}

// A file that does not exist gives an empty list, which the tests use to check that nothing has
// been written yet.
std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// Reads index + 1 comma-separated pieces and returns the last, so index 0 is the time column.
std::string field(const std::string& row, int index) {
    std::stringstream s(row);
    std::string f;
    for (int i = 0; i <= index; ++i)
        std::getline(s, f, ',');
    return f;
}

} // namespace

TEST(SweepsFileRow, FitColumnsTimeAndLocalClockTime) {
    // Pins the zone so the expected offsets do not depend on the machine: +01:00 for the December
    // stamp, +02:00 for the July one.
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const double winter = local_stamp(2026, 12, 16, 5, 1, 2, 345678);
    // The last microsecond before midnight shows that milliseconds are cut off, not rounded:
    // 999999 must give .999, as rounding up would move the row to the next day.
    const double summer = local_stamp(2026, 7, 1, 23, 59, 59, 999999);
    const struct {
        run::SweepFit fit;
        double time_s;
        const char* row;
    } cases[] = {
        {fit_of(3, winter), 12.5,
         "12.5,2026-12-16T05:01:02.345+01:00,3,4194304.0,0.125,256.0,0.5,122.0703125,25.5,1,"
         "0.0025,4194310.0,170.25\n"},
        {fit_of(9, summer), -3.0,
         "-3.0,2026-07-01T23:59:59.999+02:00,9,4194304.0,0.125,256.0,0.5,122.0703125,25.5,1,"
         "0.0025,4194310.0,170.25\n"},
        // A failed fit's values are never written, whatever its record carries.
        {fit_of(1, winter, false), NaN,
         "nan,2026-12-16T05:01:02.345+01:00,1,nan,nan,nan,nan,nan,25.5,0,nan,4194310.0,170.25\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sweeps_file::row_text(c.fit, c.time_s), c.row);
    EXPECT_EQ(sweeps_file::path_beside("data/run_multi_.csv"), "data/run_multi_.sweeps.csv");
}

// A multiscan's Worker with a clock the test moves: the rows' file, its header, and the fits
// that came before the run clock had its origin.
class SweepFitRowsTest : public ::testing::Test {
protected:
    SweepFitRowsTest() {
        _run.source = SourceType::multiscan;
        worker = std::make_unique<Worker>(_run, clock());
        worker->set_csv_folder(dir.path());
        worker->set_csv_filename("run");
    }
    // Both functions read the member at the time of the call, so a test moves the seconds and the
    // microseconds together by changing now_us.
    CsvRowWriter::Clock clock() {
        return {[this] { return now_us / 1e6; }, [this] { return now_us; }};
    }
    std::vector<std::string> rows() const {
        return lines_of(dir.path() + "/" + *worker->sweeps_name());
    }
    // Captures around a single message and appends, so console gathers what the Worker printed
    // until a test clears it.
    void send(const run::Message& m) {
        testing::internal::CaptureStdout();
        worker->receive(m);
        console += testing::internal::GetCapturedStdout();
    }

    TempWorkingDir dir;
    run::Description _run;
    double now_us = local_stamp(2026, 12, 16, 5, 0, 0, 0);
    std::unique_ptr<Worker> worker;
    std::string console;
};

TEST_F(SweepFitRowsTest, EarlyFitsWaitForTheRunClockAndTheRestGoOutWithoutATime) {
    ASSERT_EQ(worker->sweeps_name(), "run_multi_.sweeps.csv");
    const double start = now_us;
    send(fit_of(1, start - 3e6));
    send(fit_of(3, start - 2e6));
    EXPECT_TRUE(rows().empty()) << "nothing before the run clock has its origin";

    send(run::StampedValue{run::Quantity::temperature, start, 25.0}); // the origin: now
    now_us += 1.5e6;
    send(fit_of(1, now_us));
    const auto written = rows();
    ASSERT_EQ(written.size(), 4u);
    EXPECT_EQ(written[0], sweeps_file::kHeader);
    // Each time is the fit's stamp minus the origin: the two held fits lie 3 and 2 seconds before
    // it, and the third 1.5 seconds after. Held rows come out in the order they arrived.
    const char* times[] = {"-3.0", "-2.0", "1.5"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(field(written[std::size_t(i) + 1], 0), times[i]);

    // Beyond the bound the oldest go out without a time; the end writes the rest so.
    Worker late(_run, clock());
    late.set_csv_folder(dir.path());
    late.set_csv_filename("late");
    // The loop runs one past the bound. That pushes out the oldest fit alone, so the file then has
    // two lines, the header and that row.
    for (std::size_t i = 0; i <= SweepFitRows::kHeldRows; ++i)
        late.receive(fit_of(5, start + double(i)));
    const std::string path = dir.path() + "/late_multi_.sweeps.csv";
    ASSERT_EQ(lines_of(path).size(), 2u);
    late.finish_files();
    const auto all = lines_of(path);
    // The header plus kHeldRows + 1 fits: finishing writes the held rows and loses none.
    ASSERT_EQ(all.size(), SweepFitRows::kHeldRows + 2);
    for (std::size_t i = 1; i < all.size(); ++i)
        ASSERT_EQ(field(all[i], 0), "nan") << i;
    EXPECT_EQ(late.sweep_fits().fitted(), long(SweepFitRows::kHeldRows + 1));
}

// Whether a failure has been told is remembered for each overtone separately. Good fits of
// overtone 5 between the failures of overtone 3 must not bring the warning back.
TEST_F(SweepFitRowsTest, AFailingFitIsToldOncePerOvertoneAndWhenItWorksAgain) {
    send(run::StampedValue{run::Quantity::temperature, now_us, 25.0});
    for (int i = 0; i < 3; ++i) {
        send(fit_of(3, now_us, false));
        send(fit_of(5, now_us));
    }
    EXPECT_EQ(console, " Warning: The resonance fit of overtone 3 failed: did not converge; its "
                       "rows say so until it works again\n");
    console.clear();
    send(fit_of(3, now_us));
    send(fit_of(3, now_us));
    EXPECT_EQ(console, " The resonance fit of overtone 3 works again\n");
    // Three failures of overtone 3; five good fits, three of overtone 5 and two of overtone 3.
    // Those eight rows and the header make the nine lines.
    EXPECT_EQ(worker->sweep_fits().failed(), 3);
    EXPECT_EQ(worker->sweep_fits().fitted(), 5);
    EXPECT_EQ(rows().size(), 9u);
}

// A link planted where the per-sweep results file goes is refused as any unwritable file is:
// the run says why and keeps the rows, and the file it points to stays as it was.
TEST_F(SweepFitRowsTest, ALinkAtTheFilesPathIsNeverWrittenThrough) {
    const std::string target = dir.path() + "/elsewhere.txt";
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // link is made.
    std::ofstream(target) << "a file of someone else\n";
    const std::string path = dir.path() + "/run_multi_.sweeps.csv";
    std::filesystem::create_symlink(target, path);

    send(run::StampedValue{run::Quantity::temperature, now_us, 25.0});
    send(fit_of(3, now_us));
    EXPECT_NE(console.find("run_multi_.sweeps.csv: it is a symbolic link"), std::string::npos)
        << console;
    EXPECT_EQ(lines_of(target), std::vector<std::string>{"a file of someone else"});
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    // The file object exists even though its path was refused; the row counts as kept, not
    // written.
    ASSERT_TRUE(worker->sweep_fits().file());
    EXPECT_EQ(worker->sweep_fits().file()->written(), 0);
    EXPECT_EQ(worker->sweep_fits().file()->kept(), 1u);
}

// A calibration, or a run whose analysis fits nothing, has no per-sweep results file.
TEST(SweepFitRowsNone, NoFileWithoutAFittingMeasurement) {
    TempWorkingDir dir;
    run::Description calibration;
    calibration.source = SourceType::calibration;
    run::Description unfitted;
    unfitted.source = SourceType::multiscan;
    unfitted.analysis.resonance_fit = analysis::FitModel::none;
    for (const run::Description& run : {calibration, unfitted}) {
        Worker w(run);
        w.set_csv_folder(dir.path());
        // Sets the run clock's origin, so a Worker that did handle fits would have a time for the
        // next one and write it. finish_files then leaves no row waiting unseen.
        w.receive(run::StampedValue{run::Quantity::temperature, 1.0, 25.0});
        w.receive(fit_of(1, 2.0));
        w.finish_files();
        EXPECT_FALSE(w.sweeps_name());
    }
    // Looks for the ending rather than one name, so a file from either Worker would be found.
    EXPECT_TRUE(QDir(QString::fromStdString(dir.path()))
                    .entryList({"*.sweeps.csv"}, QDir::Files)
                    .isEmpty());
}
