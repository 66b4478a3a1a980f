/*
 * Checks peak detection at two levels. The strict peak search is compared with small hand-made
 * arrays and with a slow, direct version of its definition on seeded noise. The full search is
 * then run on synthetic calibration sweeps and compared with stored reference results.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/analysisErrors.h"
#include "analysis/findPeak.h"
#include "base/constants.h"
#include "syntheticSweeps.h"

using namespace analysis;

namespace {

// The definition, n x d: strictly above every value within +-d, ends clipped.
std::vector<std::size_t> brute_force_peaks(const std::vector<double>& y, long d) {
    std::vector<std::size_t> out;
    const long n = long(y.size());
    for (long i = 0; i < n; ++i) {
        bool peak = true;
        for (long j = i - d; j <= i + d && peak; ++j) {
            if (j == i)
                continue;
            // A neighbour beyond the array is read from the nearest end. For i = 0 and d = 1, j =
            // -1 becomes 0, and y[0] > y[0] is false, so an end can never be a peak.
            const long clipped = std::min(std::max(j, 0L), n - 1);
            peak = y[std::size_t(i)] > y[std::size_t(clipped)];
        }
        if (peak)
            out.push_back(std::size_t(i));
    }
    return out;
}

struct PeakCase {
    std::vector<double> y;
    long d;
    std::vector<std::size_t> expected;
};

class StrictPeaks : public ::testing::TestWithParam<PeakCase> {};

TEST_P(StrictPeaks, FollowTheDefinition) {
    EXPECT_EQ(strict_peaks(GetParam().y, GetParam().d), GetParam().expected);
}

// A comparison with NaN is false, so in the case below the 3 at index 1 fails against the NaN at
// index 2, and only the 5 at index 4 is left.
const double nan = std::numeric_limits<double>::quiet_NaN();
INSTANTIATE_TEST_SUITE_P(
    Cases, StrictPeaks,
    ::testing::Values(PeakCase{{5, 1, 1, 1, 4}, 1, {}}, // ends are never peaks
                      PeakCase{{0, 2, 2, 0}, 1, {}},    // a plateau is not strict
                      PeakCase{{0, 3, 1, 2, 0}, 1, {1, 3}},
                      PeakCase{{0, 3, 1, 2, 0}, 2, {1}},      // 2 is within 2 of 3
                      PeakCase{{0, 3, 1, 2, 0}, 50, {1}},     // d beyond the array
                      PeakCase{{0, 3, nan, 2, 5, 1}, 1, {4}}, // NaN blocks its neighbour
                      PeakCase{{1, 2, 1}, 1, {1}}));

TEST(StrictPeaks, SlidingMaximumAgreesWithTheDefinitionOnQuantisedNoise) {
    synthetic::Rng rng(42);
    std::vector<double> y(3000);
    for (double& v : y)
        v = std::floor(rng.gauss() * 3.0); // many ties
    // With 3000 values, 2999 reaches across the whole array from any index and 5000 goes past both
    // ends, so there only a single untied maximum away from the ends could remain.
    for (long d : {1L, 2L, 7L, 64L, 2999L, 5000L})
        EXPECT_EQ(strict_peaks(y, d), brute_force_peaks(y, d)) << "d = " << d;
}

TEST(StrictPeaks, HalfWidthBelowOneIsAnError) {
    // A half width of 0 leaves no neighbours to compare with, so by the definition every value
    // would count as a peak.
    EXPECT_THROW(strict_peaks({1, 2, 1}, 0), ValueError);
}

// The calibration sweeps of both crystal types give the expected overtone peaks, equal to
// the reference detection (SciPy argrelextrema) in frequency and value.
TEST(FindPeak, CalibrationSweepsOfBothCrystals) {
    for (int mhz : {5, 10}) {
        const synthetic::Fixture ref =
            synthetic::load_fixture("calibration_" + std::to_string(mhz) + "MHz.txt");
        const synthetic::Sweep cal =
            synthetic::calibration_sweep(mhz, std::uint64_t(ref.scalar("seed")));
        // The exact comparisons below mean something only if the sweep rebuilt from the seed is
        // the one the reference was computed from, so a different checksum stops the test here.
        ASSERT_EQ(std::to_string(synthetic::checksum(cal.phase)), ref.text("phase_checksum"));
        const long d = mhz == 5 ? Constants::dist5 : Constants::dist10;
        ASSERT_EQ(d, long(ref.scalar("half_width")));
        const CalibrationPeaks peaks = FindPeak(cal.grid, cal.magnitude, cal.phase, d);
        EXPECT_EQ(peaks.magnitude_frequencies.size(), mhz == 5 ? 5u : 3u);
        EXPECT_EQ(peaks.magnitude_frequencies, ref["magnitude_peak_frequencies"]);
        EXPECT_EQ(peaks.magnitude_values, ref["magnitude_peak_values"]);
        EXPECT_EQ(peaks.phase_frequencies, ref["phase_peak_frequencies"]);
        EXPECT_EQ(peaks.phase_values, ref["phase_peak_values"]);
        // The count check above does not stop the test, so at() is what guards against an empty
        // list, by throwing.
        const double f0 = peaks.magnitude_frequencies.at(0);
        EXPECT_TRUE(mhz == 5 ? (f0 > 4e6 && f0 < 6e6) : (f0 > 9e6 && f0 < 11e6)) << f0;
    }
}

} // namespace
