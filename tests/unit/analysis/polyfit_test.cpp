/*
 * Tests the polynomial fit behind the baselines, from a straight line up to degree 8 over tens of
 * megahertz. Results are mostly compared as curve values, through polyval or the returned fitted
 * curve. The NumPy test rebuilds a calibration sweep from the seed stored in a fixture and proves
 * it is the same sweep before using the stored reference values.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "analysis/analysisErrors.h"
#include "analysis/findPeak.h"
#include "analysis/polyfit.h"
#include "syntheticSweeps.h"

using namespace analysis;

namespace {

// The points lie on y = 2x + 3, so the fit gives 2 then 3, and evaluating at 10 gives 23.
TEST(Polyfit, CoefficientsComeHighestPowerFirst) {
    const std::vector<double> x = {0, 1, 2, 3};
    const std::vector<double> y = {3, 5, 7, 9};
    const std::vector<double> c = polyfit(x, y, 1);
    ASSERT_EQ(c.size(), 2u);
    EXPECT_NEAR(c[0], 2.0, 1e-12);
    EXPECT_NEAR(c[1], 3.0, 1e-12);
    EXPECT_DOUBLE_EQ(polyval(c, 10.0), 23.0);
}

// A degree-8 curve in hertz over the calibration range: the power basis spans ~60 decades,
// so a plain normal-equation solve would lose it; the fit must give the curve back.
TEST(Polyfit, Degree8InHertzOverTheCalibrationRangeIsRecovered) {
    std::vector<double> f, y;
    for (int i = 0; i <= 100000; i += 7) {
        const double fi = 1000000.0 + 500.0 * i;
        // Maps the range of 1 to 51 MHz onto about -1 to 1, which keeps the terms of the curve of
        // similar size while the fit itself is given plain hertz.
        const double u = (fi - 26e6) / 25e6;
        f.push_back(fi);
        y.push_back(-18 +
                    u * (2.5 + u * (-1.2 + u * (0.8 + u * (0.3 + u * (-0.2 + u * u * 0.1))))));
    }
    const BaselineFit fit = baseline_correction(f, y, 8);
    ASSERT_EQ(fit.coeffs.size(), 9u);
    for (std::size_t i = 0; i < f.size(); ++i)
        ASSERT_NEAR(fit.fitted[i], y[i], 1e-7) << f[i];
}

// The calibration sweep's baseline agrees with NumPy's polyfit/polyval to rounding of the
// curve (coefficients of an ill-conditioned basis are compared through their values).
TEST(Polyfit, CalibrationBaselineMatchesNumpy) {
    for (int mhz : {5, 10}) {
        const synthetic::Fixture ref =
            synthetic::load_fixture("calibration_" + std::to_string(mhz) + "MHz.txt");
        const synthetic::Sweep cal =
            synthetic::calibration_sweep(mhz, std::uint64_t(ref.scalar("seed")));
        // The reference values hold only for the samples they were computed from, so a sweep that
        // differs stops the test here instead of failing later as a bad fit.
        ASSERT_EQ(std::to_string(synthetic::checksum(cal.magnitude)),
                  ref.text("magnitude_checksum"));
        // The order of the columns sets the order of the results: coeffs[0] belongs to the
        // magnitude and coeffs[1] to the phase.
        const std::vector<const std::vector<double>*> columns{&cal.magnitude, &cal.phase};
        const auto coeffs = polyfit(cal.grid, columns, baseline_degree);
        // Fitting the magnitude alone must agree with fitting it together with the phase.
        const std::vector<double> single = baseline_coeffs(cal.grid, cal.magnitude);
        const std::vector<double> probes = ref["probe_frequencies"];
        const std::vector<double> mag = ref["magnitude_fit_at_probes"];
        const std::vector<double> ph = ref["phase_fit_at_probes"];
        for (std::size_t i = 0; i < probes.size(); ++i) {
            EXPECT_NEAR(polyval(coeffs[0], probes[i]), mag[i], 1e-6) << mhz << " MHz " << probes[i];
            EXPECT_NEAR(polyval(single, probes[i]), mag[i], 1e-6) << mhz << " MHz " << probes[i];
            EXPECT_NEAR(polyval(coeffs[1], probes[i]), ph[i], 1e-6) << mhz << " MHz " << probes[i];
        }
        const CalibrationCorrection corrected =
            calibration_baseline_correction(cal.grid, cal.magnitude, cal.phase);
        // The corrected magnitude is the measured one minus the baseline at the same frequency,
        // checked at one sample.
        EXPECT_NEAR(corrected.magnitude[500],
                    cal.magnitude[500] - polyval(coeffs[0], cal.grid[500]), 1e-12);
    }
}

TEST(Polyfit, RejectsMismatchedLengths) {
    EXPECT_THROW(polyfit({1, 2, 3}, {1, 2}, 1), ValueError);
}

} // namespace
