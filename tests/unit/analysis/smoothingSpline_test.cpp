/*
 * Checks smoothing_spline and spline_evaluate against stored FITPACK results, against limits with
 * a known answer, and against SciPy when the machine has it. The stored cases rebuild their input
 * from a seed and confirm it by checksum before fitting. The limits are zero smoothing, which must
 * interpolate, and very large smoothing, which must give a single cubic. The live test writes each
 * data set to a temporary file, runs a Python script on it and parses the knots and coefficients
 * the script prints.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "analysis/analysisErrors.h"
#include "analysis/polyfit.h"
#include "analysis/smoothingSpline.h"
#include "syntheticSweeps.h"

using namespace analysis;

namespace {

std::vector<double> index_axis(std::size_t n) {
    std::vector<double> x(n);
    for (std::size_t i = 0; i < n; ++i)
        x[i] = double(i);
    return x;
}

// The quantised 18001-point sweep minus its model baseline: identical doubles in Python.
std::vector<double> raw_input(const synthetic::Fixture& ref) {
    const synthetic::Sweep s =
        synthetic::measurement_sweep(std::uint64_t(ref.scalar("seed")), ref.scalar("sigma"));
    std::vector<double> y(s.grid.size());
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = s.magnitude[i] - synthetic::baseline_db(s.grid[i]);
    return y;
}

class SplineAgainstFitpack : public ::testing::TestWithParam<const char*> {};

// Same knots as FITPACK (count and positions, exactly) and the same coefficients and values
// to the last bits, on a few-knot and a several-hundred-knot case.
TEST_P(SplineAgainstFitpack, SameKnotsAndValues) {
    const synthetic::Fixture ref = synthetic::load_fixture(GetParam());
    const std::vector<double> y = raw_input(ref);
    // This comes first so that a difference in the generated data is not mistaken for a difference
    // in the spline. The checksum is compared as text because a double holds only 53 of its 64
    // bits.
    ASSERT_EQ(std::to_string(synthetic::checksum(y)), ref.text("input_checksum"));
    const std::vector<double> x = index_axis(y.size());
    const Spline sp = smoothing_spline(x, y, ref.scalar("s"));
    // Knots are compared exactly: one knot more, or one in another place, changes the basis, and
    // the coefficients below would no longer correspond one to one.
    ASSERT_EQ(sp.t, ref["knots"]);
    const std::vector<double> c = ref["coefficients"];
    ASSERT_EQ(sp.c.size(), c.size());
    for (std::size_t i = 0; i < c.size(); ++i)
        ASSERT_DOUBLE_EQ(sp.c[i], c[i]) << "coefficient " << i;
    EXPECT_DOUBLE_EQ(sp.fp, ref.scalar("fp"));
    EXPECT_EQ(sp.ier, int(ref.scalar("ier")));
    const std::vector<double> idx = ref["sample_index"];
    const std::vector<double> values = ref["value_at_samples"];
    std::vector<double> at;
    for (double i : idx)
        at.push_back(i);
    const std::vector<double> mine = spline_evaluate(sp, at);
    for (std::size_t i = 0; i < values.size(); ++i)
        EXPECT_DOUBLE_EQ(mine[i], values[i]) << "x = " << at[i];
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SplineAgainstFitpack,
                         ::testing::Values("spline_raw_few.txt", "spline_raw_many.txt"));

TEST(SmoothingSpline, ZeroSmoothingInterpolatesOnDataKnots) {
    std::vector<double> x, y;
    for (int i = 0; i < 40; ++i) {
        x.push_back(i * 0.25 + (i % 3) * 0.01);
        y.push_back(std::sin(x.back()) + (i % 5) * 0.1);
    }
    const Spline sp = smoothing_spline(x, y, 0.0);
    // An interpolating cubic through 40 points has 40 + 4 = 44 knots, four of them repeated at
    // each end.
    ASSERT_EQ(sp.t.size(), x.size() + 4);
    // The interior knots t[4] to t[39] are the data points x[2] to x[37]. The second and the
    // second-last data point are not knots, which leaves exactly as many coefficients as points.
    for (std::size_t i = 4; i + 4 < sp.t.size(); ++i)
        EXPECT_EQ(sp.t[i], x[i - 2]);
    const std::vector<double> v = spline_evaluate(sp, x);
    for (std::size_t i = 0; i < x.size(); ++i)
        EXPECT_NEAR(v[i], y[i], 1e-12);
}

TEST(SmoothingSpline, VeryLargeSmoothingGivesTheLeastSquaresCubic) {
    std::vector<double> x, y;
    synthetic::Rng rng(3);
    for (int i = 0; i < 300; ++i) {
        x.push_back(i);
        y.push_back(0.001 * i * i - 0.2 * i + rng.gauss());
    }
    const Spline sp = smoothing_spline(x, y, 1e12);
    // Eight knots are the two ends repeated four times with nothing between them, so the spline is
    // one cubic. The bound 1e12 is far above the residual of that cubic, so no interior knot is
    // needed, and ier -2 reports this outcome.
    EXPECT_EQ(sp.t.size(), 8u);
    EXPECT_EQ(sp.ier, -2);
    const std::vector<double> cubic = polyfit(x, y, 3);
    for (double xi : {0.0, 77.5, 150.0, 299.0})
        EXPECT_NEAR(spline_evaluate(sp, xi), polyval(cubic, xi), 1e-9);
}

TEST(SmoothingSpline, ConstantDataStaysConstant) {
    const std::vector<double> x = index_axis(500);
    const std::vector<double> y(500, -3.25);
    const Spline sp = smoothing_spline(x, y, 1.0);
    EXPECT_EQ(sp.t.size(), 8u);
    // The smoothing bound is already met by a single cubic, so the knot count stays at 8, and the
    // values are checked at both ends and between data points.
    for (double xi : {0.0, 123.4, 499.0})
        EXPECT_NEAR(spline_evaluate(sp, xi), -3.25, 1e-12);
}

TEST(SmoothingSpline, RejectsUnusableInput) {
    const std::vector<double> four = {0, 1, 2, 3};
    // In order: too few points for a cubic, lengths that differ, negative smoothing, NaN
    // smoothing, x that goes backwards, and x with no extent.
    EXPECT_THROW(smoothing_spline({0, 1, 2}, {1, 2, 3}, 1.0), ValueError);
    EXPECT_THROW(smoothing_spline(four, {1, 2, 3}, 1.0), ValueError);
    EXPECT_THROW(smoothing_spline(four, four, -1.0), ValueError);
    EXPECT_THROW(smoothing_spline(four, four, std::nan("")), ValueError);
    EXPECT_THROW(smoothing_spline({0, 2, 1, 3}, four, 1.0), ValueError);
    EXPECT_THROW(smoothing_spline({1, 1, 1, 1}, four, 1.0), ValueError);
}

// Live cross-check against the installed SciPy, when there is one.
std::string python_with_scipy() {
    for (const char* py : {"/usr/bin/python3", "python3"}) {
        // Output is discarded because only the exit status matters: it is zero when the
        // interpreter exists and the import succeeds. An empty result makes the live test skip
        // instead of fail.
        const std::string cmd =
            std::string(py) + " -c \"import scipy.interpolate\" >/dev/null 2>&1";
        if (std::system(cmd.c_str()) == 0)
            return py;
    }
    return {};
}

struct LiveCase {
    const char* name;
    std::size_t m;
    double sigma;
    double s;
    double x_step;
};

TEST(SmoothingSpline, MatchesLiveScipySplrep) {
    const std::string python = python_with_scipy();
    if (python.empty())
        GTEST_SKIP() << "no python3 with scipy";
    const LiveCase cases[] = {{"smooth few knots", 18001, 0.002, 1.0, 1.0},
                              {"noisy many knots", 4000, 0.05, 4.0, 1.0},
                              {"uneven spacing", 700, 0.1, 5.0, 0.37},
                              {"interpolation", 300, 0.1, 0.0, 1.0},
                              {"polynomial", 300, 0.1, 1e9, 1.0}};
    const std::string data = ::testing::TempDir() + "velmora_splrep_input.txt";
    for (const LiveCase& c : cases) {
        SCOPED_TRACE(c.name);
        synthetic::Rng rng(c.m);
        std::vector<double> x(c.m), y(c.m);
        for (std::size_t i = 0; i < c.m; ++i) {
            // With step 0.37 the added 0.01 * (i % 7) makes the spacing uneven but keeps x
            // increasing: i = 6 gives 2.22 + 0.06 = 2.28 and i = 7 gives 2.59 + 0. With step 1 the
            // axis is the plain index.
            x[i] = double(i) * c.x_step + (c.x_step != 1.0 ? 0.01 * double(i % 7) : 0.0);
            const double u = double(i) / double(c.m);
            y[i] = std::sin(12 * u) + 2 / (1 + 400 * (u - 0.6) * (u - 0.6)) + c.sigma * rng.gauss();
        }
        {
            // The inner scope closes and flushes the stream before the script opens the file;
            // without it the script could read a truncated data set.
            std::ofstream out(data);
            char line[80];
            // Seventeen significant digits bring a double back unchanged, so both sides fit the
            // same bits. The smoothing value goes on the first line, the points follow.
            std::snprintf(line, sizeof line, "%.17g\n", c.s);
            out << line;
            for (std::size_t i = 0; i < c.m; ++i) {
                std::snprintf(line, sizeof line, "%.17g %.17g\n", x[i], y[i]);
                out << line;
            }
        }
        const std::string cmd = python + " " + ANALYSIS_FIXTURE_DIR + "/splrep_oracle.py " + data;
        FILE* pipe = popen(cmd.c_str(), "r");
        ASSERT_NE(pipe, nullptr);
        std::string text;
        char buf[4096];
        // The pipe is drained to its end before pclose, so the script cannot block on a full pipe
        // while the test waits for it to exit.
        while (std::size_t got = std::fread(buf, 1, sizeof buf, pipe))
            text.append(buf, got);
        ASSERT_EQ(pclose(pipe), 0) << text;
        std::istringstream in(text);
        std::size_t n;
        int ier;
        // fp is read only to step past it to the knot and coefficient pairs; it is not compared
        // here.
        double fp;
        in >> n >> ier >> fp;
        std::vector<double> t(n), coef(n);
        for (std::size_t i = 0; i < n; ++i)
            in >> t[i] >> coef[i];

        const Spline sp = smoothing_spline(x, y, c.s);
        ASSERT_EQ(sp.t, t);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_DOUBLE_EQ(sp.c[i], coef[i]) << "coefficient " << i;
        EXPECT_EQ(sp.ier, ier);
    }
    std::remove(data.c_str());
}

} // namespace
