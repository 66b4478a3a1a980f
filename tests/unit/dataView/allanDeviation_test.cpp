#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "data_stats/allanDeviation.h"

// The overlapping Allan deviation against the textbook results: white frequency noise falls as
// sigma * sqrt(tau0 / tau), a linear drift a*t gives a * tau / sqrt(2) exactly.

TEST(AllanDeviation, WhiteNoiseFallsAsTheRootOfTheAveragingTime) {
    // One series' deviation at long tau scatters by more than 10 % (few independent windows),
    // so the variance is averaged over independent series, as the expectation is defined.
    const double sigma = 0.5, tau0 = 2.0;
    const std::size_t rows = 20000, series = 16;
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, sigma);
    std::vector<double> tau, variance;
    for (std::size_t s = 0; s < series; ++s) {
        std::vector<double> values(rows);
        for (double& v : values)
            v = 45e6 + noise(random);
        const allan_deviation::AllanCurve curve = allan_deviation::of_evenly_spaced(values, tau0);
        tau = curve.tau;
        variance.resize(curve.adev.size());
        for (std::size_t i = 0; i < curve.adev.size(); ++i)
            variance[i] += curve.adev[i] * curve.adev[i] / series;
    }
    ASSERT_FALSE(tau.empty());
    EXPECT_EQ(tau.front(), tau0);
    int checked = 0;
    for (std::size_t i = 0; i < tau.size() && tau[i] <= tau0 * rows / 10; ++i, ++checked) {
        const double expected = sigma * std::sqrt(tau0 / tau[i]);
        EXPECT_NEAR(std::sqrt(variance[i]), expected, 0.10 * expected) << "tau " << tau[i];
    }
    EXPECT_EQ(checked, 11); // tau = 2 s ... 2048 s
}

TEST(AllanDeviation, UnevenRowsGoOnAGridAtTheMedianSpacing) {
    // Rows about a second apart with jitter, some rows missing, a value that is no number,
    // and rows outside the interval; the values a ramp of 0.01 per second.
    std::vector<double> time, values;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> jitter(-0.05, 0.05);
    for (int i = 0; i < 2000; ++i) {
        if (i % 97 == 5)
            continue;
        const double t = i + (i % 2 ? jitter(random) : 0.0);
        time.push_back(t);
        values.push_back(i == 300 ? NAN : 0.01 * t);
    }
    const allan_deviation::AllanCurve curve =
        allan_deviation::of_interval(time, values, 100.0, 1899.5);
    EXPECT_NEAR(curve.tau0, 1.0, 0.05);
    EXPECT_NEAR(double(curve.samples), 1800, 2);
    ASSERT_GE(curve.tau.size(), 8u);
    for (std::size_t i = 0; i < curve.tau.size(); ++i)
        EXPECT_NEAR(curve.adev[i], 0.01 * curve.tau[i] / std::sqrt(2.0), 0.03 * 0.01 * curve.tau[i])
            << "tau " << curve.tau[i];

    // Too few values for a deviation.
    EXPECT_TRUE(allan_deviation::of_interval(time, values, 5000, 6000).tau.empty());
    EXPECT_TRUE(allan_deviation::of_interval({0, 1}, {1, 2}, 0, 10).tau.empty());
}

TEST(AllanDeviation, WindowsDoubleUpToHalfTheSamples) {
    EXPECT_EQ(allan_deviation::window_lengths(0), std::vector<std::size_t>{});
    EXPECT_EQ(allan_deviation::window_lengths(2), std::vector<std::size_t>{});
    EXPECT_EQ(allan_deviation::window_lengths(3), std::vector<std::size_t>{1});
    EXPECT_EQ(allan_deviation::window_lengths(17), (std::vector<std::size_t>{1, 2, 4, 8}));
}
