/*
 * Checks the sweep figure in two stages: the peak search and the threshold walks to either side on
 * short vectors, then sweep_spline::compute on whole sets of files. compute takes no arguments and
 * finds its input at fixed paths, so the fixture has to write the peak frequencies, calibrations
 * and sweeps before it is called. The tests then replace or remove some of these files to reach
 * the 10 MHz case and the errors. Console lines are part of the result, and their order is checked
 * too.
 */
#include <gtest/gtest.h>

#include <QFile>

#include <cmath>

#include "dataView/sweepFixtures.h"
#include "sweep_data/sweepSpline.h"
#include "tempDir.h"

namespace {

using sweep_spline::get_left_index;
using sweep_spline::get_right_index;
using sweep_spline::peak_index;

// THRESHOLD_DB is 0.3: a walk stops at the first point at or below peak - 0.3.
TEST(ThresholdWalk, PeakAndBothPointsOnHandMadeSplines) {
    // In the first case the threshold is 0 - 0.3 = -0.3. The left walk passes -0.2 and stops at
    // -0.5, index 1; the right walk passes -0.1 and stops at -0.3, index 5, because equality
    // counts. A walk that finds no such point ends on the outermost index of its side and adds a
    // warning, even if that index is the peak itself.
    const struct {
        const char* what;
        std::vector<double> P;
        std::size_t p, left, right;
        int warnings; // 1 left, 2 right
    } cases[] = {
        {"ordinary", {-1, -0.5, -0.2, 0, -0.1, -0.3, -0.4}, 3, 1, 5, 0},
        {"peak at the first point", {2, 1.9, 1.5, 1}, 0, 0, 2, 1},
        {"peak at the last point", {0, 0.5, 0.9, 1}, 3, 1, 3, 2},
        {"flat top takes its first point", {0, 1, 1, 1, 0}, 1, 0, 4, 0},
        {"no crossing on the right", {-1, 0, -0.1, -0.2}, 1, 0, 3, 2},
        {"all equal", {0.5, 0.5, 0.5}, 0, 0, 2, 3},
        {"one point", {7}, 0, 0, 0, 3},
    };
    for (const auto& c : cases) {
        std::vector<std::string> console;
        const std::size_t p = peak_index(c.P);
        EXPECT_EQ(p, c.p) << c.what;
        EXPECT_EQ(get_left_index(c.P, c.P[p], p, console), c.left) << c.what;
        EXPECT_EQ(get_right_index(c.P, c.P[p], p, console), c.right) << c.what;
        // The left walk is called first, so its warning comes first. The texts are compared to the
        // letter, spelling and trailing space included, so rewording a message means changing it
        // here as well.
        std::vector<std::string> expected;
        if (c.warnings & 1)
            expected.push_back("WARNING: LEFT value not found in prcessing data ");
        if (c.warnings & 2)
            expected.push_back("WARNING: RIGHT value not found in prcessing data ");
        EXPECT_EQ(console, expected) << c.what;
    }
}

// The directory is a member, so it exists before SetUp writes the first file. SetUp writes a
// complete 5 MHz set, which lets a test call it again to undo its own changes.
class SweepToolFiles : public ::testing::Test {
protected:
    void SetUp() override {
        sweep_fixtures::write_peaks({5e6, 15e6, 25e6, 35e6, 45e6});
        sweep_fixtures::write_calibration(Constants::csv_calibration_path, 0.0);
        // The levels differ so that the baseline in use shows in the result: this one lowers the
        // corrected amplitudes by 1 dB, the other leaves them as they are.
        sweep_fixtures::write_calibration(Constants::csv_calibration_path10, 1.0);
        // 1001 points each: grids of 1000 points.
        const auto bump = [](int centre) {
            // The centre is captured by value because the returned function outlives the
            // parameter.
            return [centre](int k) { return -1e-5 * double(k - centre) * double(k - centre); };
        };
        // Each sweep's last point is its calibrated peak, here 4999000 + 1000 = 5 MHz, even where
        // the maximum of its shape lies elsewhere.
        sweep_fixtures::write_sweep(0, 4999000, 1001, bump(500)); // 1e-5 d^2 >= 0.3 from d = 174
        sweep_fixtures::write_sweep(1, 14999000, 1001, bump(0));  // vertex at the first point
        sweep_fixtures::write_sweep(2, 24999000, 1001, [](int k) { return 0.0021 * k; });
        sweep_fixtures::write_sweep(3, 34999000, 1001, [](int) { return 0.0; });
        sweep_fixtures::write_sweep(4, 44999000, 1001, bump(900)); // right side never drops 0.3
    }
    TempWorkingDir dir;
};

TEST_F(SweepToolFiles, PeaksThresholdPointsGridsAndConsoleLines) {
    const auto fig = sweep_spline::compute();
    ASSERT_TRUE(fig) << fig.error();
    EXPECT_EQ(fig->calibration_file, Constants::csv_calibration_path);
    const struct {
        std::size_t p, left, right;
    } expected[] = {
        {500, 326, 674}, {0, 0, 174},
        {999, 856, 999}, // rising line: the last grid point is the peak, 0.0021 * 143 > 0.3
        {0, 0, 999},     // flat: the first of equal values, no crossing on either side
        {900, 726, 999},
    };
    for (int n = 0; n < 5; ++n) {
        const auto& o = fig->overtones[n];
        EXPECT_EQ(o.file, "Velmora/sweep_data/" + std::to_string(2 * n + 1) + ".txt");
        ASSERT_EQ(o.F.size(), 1001u);
        ASSERT_EQ(o.G.size(), 1000u) << "N + 1 sweep points give N grid points";
        // The grid stops one point before the sweep does, which is why the rising line peaks at
        // index 999 and not 1000.
        EXPECT_EQ(o.G.back(), o.F[999]);
        EXPECT_EQ(o.P.size(), o.G.size());
        EXPECT_EQ(o.p, expected[n].p) << n;
        EXPECT_EQ(o.left, expected[n].left) << n;
        EXPECT_EQ(o.right, expected[n].right) << n;
    }
    const std::string left = "WARNING: LEFT value not found in prcessing data ";
    const std::string right = "WARNING: RIGHT value not found in prcessing data ";
    // All the left walks report before the right ones: two warnings, from the 3rd and 7th
    // overtones, and the list, then three warnings, from the 5th, 7th and 9th, and the list. That
    // makes 2 + 1 + 3 + 1 = 7 lines.
    const std::vector<std::string> lists(fig->console.begin(), fig->console.begin() + 7);
    EXPECT_EQ(lists, (std::vector<std::string>{left, left, "[326, 0, 856, 0, 726]", right, right,
                                               right, "[674, 174, 999, 999, 999]"}));
    // Then each panel's left point: its grid frequency and spline value.
    ASSERT_EQ(fig->console.size(), 12u);
    // The frequency is the sweep's start plus the left index, 4999000 + 326 for the first. These
    // are prefixes, matched at the start of the line; the flat sweep's includes its spline value,
    // the others stop at the space before it.
    const char* frequencies[] = {"4999326.0 ", "14999000.0 ", "24999856.0 ", "34999000.0 0.0",
                                 "44999726.0 "};
    for (int n = 0; n < 5; ++n)
        EXPECT_EQ(fig->console[7 + n].rfind(frequencies[n], 0), 0u) << fig->console[7 + n];
}

// A 10 MHz crystal has three calibrated overtones. The 7th and 9th files of an earlier 5 MHz
// run are stale (here: 7.txt missing, 9.txt at 45 MHz) and must neither stop nor join the
// figure.
TEST_F(SweepToolFiles, TenMegahertzShowsItsThreeOvertonesWithTheirBaseline) {
    // The files 1, 3 and 5 are rewritten below to match these peaks, while 9.txt stays as SetUp
    // left it.
    sweep_fixtures::write_peaks({10e6, 30e6, 50e6});
    const auto bump = [](int k) { return -1e-5 * double(k - 500) * double(k - 500); };
    for (int n = 0; n < 3; ++n)
        sweep_fixtures::write_sweep(n, 10e6 * (2 * n + 1) - 500, 1001, bump);
    ASSERT_TRUE(QFile::remove("Velmora/sweep_data/7.txt"));

    const auto fig = sweep_spline::compute();
    ASSERT_TRUE(fig) << fig.error();
    EXPECT_EQ(fig->calibration_file, Constants::csv_calibration_path10);
    // The array still has five entries; the two beyond the count must be unshown and hold no data.
    EXPECT_EQ(fig->count, 3u);
    for (int n = 0; n < 5; ++n) {
        const auto& o = fig->overtones[n];
        EXPECT_EQ(o.shown, n < 3) << n;
        if (n >= 3) {
            EXPECT_TRUE(o.F.empty() && o.G.empty()) << "stale file read: " << o.file;
            continue;
        }
        EXPECT_EQ(o.p, 500u) << n;
        EXPECT_NEAR(o.G[o.p], 10e6 * (2 * n + 1), 1) << n;
        // The 10 MHz calibration sits at 1 dB: every corrected point is 1 dB lower.
        EXPECT_NEAR(o.A_b[500], -1.0, 1e-6) << n;
    }
    // The filters stay those of 5 MHz: the same threshold points as the 5 MHz fundamental.
    EXPECT_EQ(fig->overtones[0].left, 326u);
    // Both walks succeed for the three overtones, so there are no warnings: two lists and three
    // panel lines.
    ASSERT_EQ(fig->console.size(), 5u);
    EXPECT_EQ(fig->console[0], "[326, 326, 326]");
    EXPECT_EQ(fig->console[1], "[674, 674, 674]");
}

TEST_F(SweepToolFiles, ASweepAwayFromItsCalibratedPeakIsLeftOver) {
    // Calibrated for 10 MHz, but no multiscan since: 1.txt still holds the 5 MHz fundamental.
    sweep_fixtures::write_peaks({10e6, 30e6, 50e6});
    // The sweep in 1.txt covers 4.999 to 5 MHz, far from the calibrated 10 MHz, and compute must
    // refuse it instead of drawing it.
    const auto fig = sweep_spline::compute();
    ASSERT_FALSE(fig);
    EXPECT_NE(fig.error().find("Velmora/sweep_data/1.txt"), std::string::npos) << fig.error();
    EXPECT_NE(fig.error().find("earlier measurement"), std::string::npos) << fig.error();
}

TEST_F(SweepToolFiles, FilesItCannotUseAreNamed) {
    // The 40 points of the last case start at 15 MHz, the calibrated peak itself, so it is their
    // number that gets them refused and not their position.
    const struct {
        const char* what;
        std::function<void()> spoil;
        std::string says;
    } cases[] = {
        {"missing sweep", [] { QFile::remove("Velmora/sweep_data/9.txt"); },
         "Velmora/sweep_data/9.txt does not exist"},
        {"unreadable sweep",
         [] { number_table_text::write_atomically("Velmora/sweep_data/3.txt", "1 2 3\n4 5\n"); },
         "Velmora/sweep_data/3.txt"},
        {"no crystal type", [] { sweep_fixtures::write_peaks({7e6}); }, "no known crystal"},
        {"missing calibration",
         [] { QFile::remove(QString::fromStdString(Constants::csv_calibration_path)); },
         Constants::csv_calibration_path + " does not exist"},
        {"frequencies not increasing",
         [] {
             // 5.txt ends up with the three rows written next. They are also few and far from 25
             // MHz, yet the message expected is the one about their order.
             sweep_fixtures::write_sweep(2, 1000, 100, [](int) { return 0.0; });
             number_table_text::write_atomically("Velmora/sweep_data/5.txt",
                                                 "2 0 0\n1 0 0\n3 0 0\n");
         },
         "sweep file Velmora/sweep_data/5.txt do not increase"},
        {"too short for the filter",
         [] { sweep_fixtures::write_sweep(1, 15e6, 40, [](int) { return 0.0; }); },
         "Velmora/sweep_data/3.txt holds 40 points"},
    };
    for (const auto& c : cases) {
        // Restores the files that the previous case spoiled, so each error has a single cause. A
        // new case may spoil only files that SetUp writes again.
        SetUp();
        c.spoil();
        const auto fig = sweep_spline::compute();
        ASSERT_FALSE(fig) << c.what;
        EXPECT_NE(fig.error().find(c.says), std::string::npos) << c.what << ": " << fig.error();
    }
}

} // namespace
