/*
 * Checks savitzky_golay on hand-computed windows, on polynomials that a local fit must reproduce,
 * and on arguments it must reject. The window-3 and error checks are tables of cases, each run
 * through one parameterised body, while the other tests build their data inline. The polynomial
 * tests look only at points with a full window of real samples, since the extended ends do not
 * follow the polynomial.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "analysis/analysisErrors.h"
#include "analysis/savitzkyGolay.h"

using analysis::savitzky_golay;

namespace {

struct FilterCase {
    std::vector<double> y;
    std::vector<double> expected;
};

class SavitzkyGolayWindow3 : public ::testing::TestWithParam<FilterCase> {};

// Window 3, order 1: every weight is 1/3; the ends use the asymmetric extension
// (left never above y[0], right never below y[N-1]).
TEST_P(SavitzkyGolayWindow3, FiltersWithAsymmetricEdgeExtension) {
    const FilterCase& c = GetParam();
    const std::vector<double> out = savitzky_golay(c.y, 3, 1);
    ASSERT_EQ(out.size(), c.expected.size());
    for (std::size_t i = 0; i < out.size(); ++i)
        EXPECT_NEAR(out[i], c.expected[i], 1e-14) << "index " << i;
}

// For 0, 3, 0 the extension adds 0-|3-0| = -3 on the left and 0+|3-0| = 3 on the right. The means
// of (-3, 0, 3), (0, 3, 0) and (3, 0, 3) are then 0, 1 and 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, SavitzkyGolayWindow3,
    ::testing::Values(FilterCase{{1, 2, 3}, {1, 2, 3}}, FilterCase{{0, 3, 0}, {0, 1, 2}},
                      // extension of 5,1,4: left 5-|1-5| = 1, right 4+|1-4| = 7
                      FilterCase{{5, 1, 4}, {7.0 / 3, 10.0 / 3, 4}}));

TEST(SavitzkyGolay, CubicWindowReproducesACubicAwayFromTheEnds) {
    std::vector<double> y;
    for (int i = 0; i < 200; ++i) {
        const double t = i * 0.01;
        y.push_back(2.0 - t + 0.5 * t * t - 0.25 * t * t * t);
    }
    const std::vector<double> out = savitzky_golay(y, 51, 3);
    // Half of window 51 is 25, so indices 25 to 174 see only real samples. An order 3 fit to exact
    // cubic data returns the centre value up to rounding.
    for (std::size_t i = 25; i + 25 < y.size(); ++i)
        EXPECT_NEAR(out[i], y[i], 1e-12) << "index " << i;
}

TEST(SavitzkyGolay, DerivativeRowScaledByRateAndFactorial) {
    std::vector<double> y;
    for (int i = 0; i < 40; ++i)
        y.push_back(3.0 * i * i); // second derivative 6 per sample^2
    const double rate = 2.0;
    const std::vector<double> second = savitzky_golay(y, 7, 2, 2, rate);
    // Each derivative order multiplies by the rate once, so 6 per sample^2 becomes 6 * 2 * 2 = 24.
    // The half window is 3, hence the skipped ends.
    for (std::size_t i = 3; i + 3 < y.size(); ++i)
        EXPECT_NEAR(second[i], 6.0 * rate * rate, 1e-9);
}

struct ErrorCase {
    // Held as doubles so that the table can pass NaN, infinity and fractions.
    double window, order;
    std::size_t length;
    enum Kind { value, type } kind;
    std::string message;
};

class SavitzkyGolayErrors : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(SavitzkyGolayErrors, RaiseTheirTypedErrorAndMessage) {
    const ErrorCase& c = GetParam();
    const std::vector<double> y(c.length, 1.0);
    try {
        savitzky_golay(y, c.window, c.order);
        FAIL() << "no error";
    } catch (const analysis::TypeError& e) {
        EXPECT_EQ(c.kind, ErrorCase::type);
        EXPECT_EQ(std::string(e.what()), c.message);
    } catch (const analysis::ValueError& e) {
        EXPECT_EQ(c.kind, ErrorCase::value);
        if (!c.message.empty()) {
            EXPECT_EQ(std::string(e.what()), c.message);
        }
    }
}

const double nan = std::numeric_limits<double>::quiet_NaN();
INSTANTIATE_TEST_SUITE_P(
    Cases, SavitzkyGolayErrors,
    ::testing::Values(
        ErrorCase{nan, 1, 10, ErrorCase::value,
                  "WARNING: window size and order have to be of type int!"},
        ErrorCase{5, INFINITY, 10, ErrorCase::value,
                  "WARNING: window size and order have to be of type int!"},
        ErrorCase{4, 1, 10, ErrorCase::type, "WARNING: window size must be a positive odd number!"},
        ErrorCase{0, 1, 10, ErrorCase::type, "WARNING: window size must be a positive odd number!"},
        ErrorCase{3, 2, 10, ErrorCase::type,
                  "WARNING: window size is too small for the polynomials order!"},
        // fewer values than half window + 1
        ErrorCase{51, 3, 25, ErrorCase::value, ""}));

TEST(SavitzkyGolay, WindowAndOrderAreTruncatedAndMadeNonNegative) {
    const std::vector<double> y = {0, 3, 0};
    // -3.7 is cut to -3 and then becomes 3, and -1.2 becomes 1. Both calls then work with the same
    // numbers, so exact equality can be asked for.
    EXPECT_EQ(savitzky_golay(y, -3.7, -1.2), savitzky_golay(y, 3, 1));
}

} // namespace
