#pragma once

#include <limits>
#include <string>
#include <vector>

#include "analysis/resonanceModel.h"

namespace analysis {

// Why a fit gives no result. Each failure is told, never hidden behind a fallback value.
enum class FitFailure {
    none,
    too_few_points, // fewer points than parameters, or sizes that differ
    bad_start,      // the start values are not numbers or the width is not positive
    not_converged,  // the solver stopped without meeting its tolerances
    outside_sweep,  // the centre landed outside the swept frequencies
    width_not_positive,
    solver_error, // the solver library reported an error
    bad_sweep,    // values that are not numbers, or frequencies that do not rise
    no_peak,      // nothing rises above the feed-through, so centre and width are undetermined
};
// A short English phrase for logs and the command line ("did not converge").
const char* failure_text(FitFailure failure);

// The resonance of one sweep fitted with the model of a series branch beside a feed-through:
// in linear power P(f) = c0 + c1·(f − f_mid) + (a + b·x)/(1 + x²), x = 2(f − f0)/w, fitted
// in dB to the baseline-corrected, unsmoothed magnitude. Values are NaN unless `ok`.
struct ResonanceFit {
    bool ok = false;
    FitFailure failure = FitFailure::none;
    double frequency = std::numeric_limits<double>::quiet_NaN();    // f0, Hz
    double frequency_sd = std::numeric_limits<double>::quiet_NaN(); // standard uncertainty, Hz
    double gamma = std::numeric_limits<double>::quiet_NaN();        // half-bandwidth w/2, Hz
    double gamma_sd = std::numeric_limits<double>::quiet_NaN();
    double chi2_dof = std::numeric_limits<double>::quiet_NaN(); // residual variance, dB²
    int iterations = 0;
    ResonanceModel model; // every fitted parameter, for drawing the fitted curve

    // D = w / f0 = 2Γ / f0, dimensionless (NaN unless ok).
    double dissipation() const { return 2.0 * gamma / frequency; }
};

// Where the fit starts: the threshold chain's resonance and its width taken `threshold_db`
// below the maximum, which the model's exact relation turns into a start for w.
struct FitStart {
    double frequency = 0;       // Hz
    double threshold_width = 0; // Hz
    double threshold_db = 0.3;
};

// Fits the model to `magnitude_db` (the sweep minus its calibration baseline, unsmoothed) at
// `frequencies` (rising, same length). Least squares in dB with the analytic Jacobian; the
// uncertainties come from the residual variance times (JᵀJ)⁻¹. Safe to call from several
// threads at once.
ResonanceFit fit_resonance(const std::vector<double>& frequencies,
                           const std::vector<double>& magnitude_db, const FitStart& start);

} // namespace analysis
