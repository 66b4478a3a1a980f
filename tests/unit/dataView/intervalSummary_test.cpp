/*
 * Reduces time and frequency columns to a row count, mean, standard deviation and hourly drift
 * between two time bounds, and checks the result on a long exact ramp and on six short rows with a
 * gap. The short rows fix the edge results: a single row has a deviation of 0 but a NaN drift, and
 * an empty interval has a NaN mean and deviation.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "data_stats/intervalSummary.h"

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
}

// A ramp of 0.5 Hz/s on 15 MHz, sampled every 2.5 s: the drift is exact to rounding.
TEST(IntervalSummary, RampGivesItsDriftMeanAndSpread) {
    std::vector<double> t, f;
    for (int i = 0; i <= 400; ++i) {
        t.push_back(2.5 * i);
        f.push_back(15e6 + 0.5 * t.back());
    }
    // Both bounds fall on samples: (200 - 100) / 2.5 + 1 = 41 rows, centred on 150 s, where the
    // ramp has risen by 75 Hz.
    const auto s = interval_summary::summarise(t, f, 100.0, 200.0);
    EXPECT_EQ(s.rows, 41u);
    EXPECT_NEAR(s.drift_per_hour, 1800.0, 1e-6);
    EXPECT_NEAR(s.mean, 15e6 + 75.0, 1e-6);
    // Population deviation of an even ramp of 41 points, 1.25 Hz apart.
    EXPECT_NEAR(s.sd, 1.25 * std::sqrt((41.0 * 41.0 - 1) / 12), 1e-6);
}

TEST(IntervalSummary, DecimalBoundsAreInclusiveAndMissingValuesAreNotRows) {
    const std::vector<double> t = {0.0, 0.5, 1.0, 1.5, 2.0, 2.5};
    const std::vector<double> f = {10, 11, kNaN, 13, 14, 15};
    const auto s = interval_summary::summarise(t, f, 0.5, 2.0);
    EXPECT_EQ(s.rows, 3u); // 11, 13, 14
    EXPECT_NEAR(s.mean, 38.0 / 3, 1e-12);

    const auto one = interval_summary::summarise(t, f, 2.5, 9.0);
    EXPECT_EQ(one.rows, 1u);
    EXPECT_EQ(one.mean, 15.0);
    EXPECT_EQ(one.sd, 0.0);
    EXPECT_TRUE(std::isnan(one.drift_per_hour));

    // The one sample inside these bounds, at 1.0 s, is NaN, so the interval counts as empty.
    const auto none = interval_summary::summarise(t, f, 0.9, 1.1);
    EXPECT_EQ(none.rows, 0u);
    EXPECT_TRUE(std::isnan(none.mean));
    EXPECT_TRUE(std::isnan(none.sd));
}
