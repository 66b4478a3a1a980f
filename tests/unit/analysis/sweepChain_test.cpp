/*
 * Runs analyse_sweep on a regenerated sweep and compares its stages, from the filtered curve
 * through knots and fit to the resonance parameters, with values stored in a fixture. The fixture
 * supplies the seed, the noise level and the baseline coefficients, so the input must be rebuilt
 * and confirmed before the results mean anything. Two small tests cover the frequency axis and a
 * sample count that does not fit the data.
 */
#include <gtest/gtest.h>

#include "analysis/sweepAnalysis.h"
#include "syntheticSweeps.h"

using namespace analysis;

namespace {

class SweepChainAgainstNumpy : public ::testing::TestWithParam<const char*> {};

// The whole per-sweep chain on an 18001-point sweep against the NumPy/SciPy chain with the
// same baseline coefficients: same spline knots, the same fitted curve to rounding, and the
// same resonance, stop indices and bandwidth.
TEST_P(SweepChainAgainstNumpy, SameKnotsAndResonance) {
    const synthetic::Fixture ref = synthetic::load_fixture(GetParam());
    const synthetic::Sweep s =
        synthetic::measurement_sweep(std::uint64_t(ref.scalar("seed")), ref.scalar("sigma"));
    ASSERT_EQ(std::to_string(synthetic::checksum(s.magnitude)), ref.text("magnitude_checksum"));

    // Anything printed during the analysis is captured and dropped, which keeps it out of the test
    // log.
    testing::internal::CaptureStdout();
    const SweepAnalysis a = analyse_sweep(ref["baseline_coeffs"], s.grid, int(s.grid.size()),
                                          s.magnitude, 51, int(s.grid.size()), 1.0);
    testing::internal::GetCapturedStdout();

    const std::vector<double> idx = ref["sample_index"];
    const std::vector<double> filtered = ref["filtered_at_samples"];
    const std::vector<double> fitted = ref["fitted_at_samples"];
    for (std::size_t i = 0; i < idx.size(); ++i) {
        // The fixture stores the curves only at selected indices, so entry i belongs to sweep
        // position j.
        const std::size_t j = std::size_t(idx[i]);
        EXPECT_NEAR(a.filtered[j], filtered[i], 1e-12) << "filtered at " << j;
        EXPECT_NEAR(a.fitted[j], fitted[i], 1e-9) << "fitted at " << j;
    }
    const std::vector<double> knots = ref["knots"];
    EXPECT_EQ(a.knots, knots);

    const ResonanceParameters& p = a.parameters;
    // Indices, flags and the resonance frequency must agree exactly, while quantities computed
    // from the fitted curve get a tolerance for rounding.
    EXPECT_EQ(p.index_max, std::size_t(ref.scalar("index_max")));
    EXPECT_EQ(p.left_index, std::size_t(ref.scalar("left_index")));
    EXPECT_EQ(p.right_index, std::size_t(ref.scalar("right_index")));
    EXPECT_EQ(p.resonance_frequency, ref.scalar("resonance_frequency"));
    EXPECT_NEAR(p.max, ref.scalar("max"), 1e-9);
    EXPECT_NEAR(p.bandwidth, ref.scalar("bandwidth"), 1e-5);
    EXPECT_NEAR(a.dissipation_sample, ref.scalar("dissipation"), 1e-11);
    EXPECT_EQ(p.left_flag, ref.scalar("left_flag") != 0);
    EXPECT_EQ(p.right_flag, ref.scalar("right_flag") != 0);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, SweepChainAgainstNumpy,
                         ::testing::Values("chain_few.txt", "chain_many.txt"));

TEST(SweepChain, LinspaceKeepsBothEnds) {
    // The span of 18000 over 18000 intervals gives a step of exactly 1, so element 12000 is
    // 9988000 + 12000 = 10000000.
    const std::vector<double> v = linspace(9988000.0, 10006000.0, 18001);
    EXPECT_EQ(v.front(), 9988000.0);
    EXPECT_EQ(v.back(), 10006000.0);
    EXPECT_EQ(v[12000], 10000000.0);
}

TEST(SweepChain, SamplesMustMatchTheSweep) {
    const std::vector<double> g(100, 1.0), m(100, 0.0);
    // The count 99 disagrees with the 100 values in both vectors.
    EXPECT_THROW(analyse_sweep({0.0}, g, 99, m, 51, 100, 1.0), std::invalid_argument);
}

} // namespace
