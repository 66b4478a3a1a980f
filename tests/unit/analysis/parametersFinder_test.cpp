#include <gtest/gtest.h>

#include <cmath>

#include "analysis/analysisErrors.h"
#include "analysis/parametersFinder.h"

using namespace analysis;

namespace {

std::vector<double> axis_from(double start, double step, std::size_t n) {
    std::vector<double> f(n);
    for (std::size_t i = 0; i < n; ++i)
        f[i] = start + step * double(i);
    return f;
}

// A tent of slope 0.3 dB per 200 Hz: the 0.3 dB crossings lie 200 Hz either side.
TEST(ParametersFinder, TentGivesCrossingsOnItsFlanks) {
    const std::vector<double> f = axis_from(1e7, 50.0, 41); // peak at index 20
    std::vector<double> s(f.size());
    for (std::size_t i = 0; i < f.size(); ++i)
        s[i] = 1.0 - 0.3 * std::fabs(f[i] - f[20]) / 200.0;
    testing::internal::CaptureStdout();
    const ResonanceParameters r = parameters_finder(f, s, 3, 0.3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(r.index_max, 20u);
    EXPECT_DOUBLE_EQ(r.max, 1.0);
    EXPECT_NEAR(r.bandwidth, 400.0, 1e-6);
    EXPECT_EQ(r.dissipation, r.bandwidth);
    EXPECT_EQ(r.left_index, 16u); // first index with S <= level going left
    EXPECT_EQ(r.right_index, 24u);
    EXPECT_EQ(r.resonance_frequency, f[20]);
    EXPECT_FALSE(r.left_flag || r.right_flag);
}

// Maximum at index 0: the left search runs off, warns, flags and extrapolates along
// points 0 and 1 (here to 60 Hz, beyond the right crossing at 25 Hz); the bandwidth is
// reported all the same.
TEST(ParametersFinder, MaximumAtTheLeftEdgeExtrapolatesFromTheFirstTwoPoints) {
    const std::vector<double> f = axis_from(0.0, 10.0, 6);
    const std::vector<double> s = {2.0, 1.95, 1.8, 1.6, 1.0, 0.5};
    testing::internal::CaptureStdout();
    const ResonanceParameters r = parameters_finder(f, s, 0, 0.3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " WARNING: Left value not found\n");
    EXPECT_TRUE(r.left_flag);
    EXPECT_FALSE(r.right_flag);
    EXPECT_EQ(r.left_index, 0u);
    EXPECT_EQ(r.right_index, 3u);
    EXPECT_NEAR(r.bandwidth, 35.0, 1e-9);
}

TEST(ParametersFinder, MaximumAtTheRightEdgeFlagsTheRightSearch) {
    const std::vector<double> f = axis_from(0.0, 1.0, 10);
    const std::vector<double> s = {0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.85};
    testing::internal::CaptureStdout();
    const ResonanceParameters r = parameters_finder(f, s, 0, 0.3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), " WARNING: Right value not found\n");
    EXPECT_TRUE(r.right_flag);
    EXPECT_EQ(r.index_max, 9u);
    EXPECT_EQ(r.left_index, 5u);
    EXPECT_EQ(r.right_index, 9u);
    EXPECT_NEAR(r.bandwidth, 2.5, 1e-9); // left crossing 5.5, right extrapolated to 3
}

TEST(ParametersFinder, FlatTopTakesItsFirstIndex) {
    const std::vector<double> f = axis_from(100.0, 1.0, 9);
    const std::vector<double> s = {0, 0.5, 1, 2, 2, 2, 1, 0.5, 0};
    testing::internal::CaptureStdout();
    const ResonanceParameters r = parameters_finder(f, s, 1, 0.3);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(r.index_max, 3u);
    EXPECT_EQ(r.resonance_frequency, 103.0);
}

// A flat line never drops below the level: both searches run off and the slope-0 lines
// give undefined crossings, which are used as they come.
TEST(ParametersFinder, FlatLineGivesUndefinedBandwidthAndBothFlags) {
    const std::vector<double> f = axis_from(0.0, 1.0, 5);
    const std::vector<double> s(5, 1.0);
    testing::internal::CaptureStdout();
    const ResonanceParameters r = parameters_finder(f, s, 0, 0.3);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " WARNING: Left value not found\n WARNING: Right value not found\n");
    EXPECT_TRUE(r.left_flag && r.right_flag);
    EXPECT_FALSE(std::isfinite(r.bandwidth));
}

TEST(ParametersFinder, RejectsMismatchedOrTooShortInput) {
    EXPECT_THROW(parameters_finder({1, 2}, {1, 2, 3}, 0, 0.3), ValueError);
    EXPECT_THROW(parameters_finder({1}, {1}, 0, 0.3), ValueError);
}

} // namespace
