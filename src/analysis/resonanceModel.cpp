/*
 * Evaluates the resonance curve and its parameter slopes, in linear power and in dB. The dB
 * functions build on the linear ones, so a change to the formula in power must be matched in
 * power_gradient.
 */
#include "analysis/resonanceModel.h"

#include <cmath>

namespace analysis {

namespace {
constexpr double kDbPerLnPower = 10.0 / 2.302585092994045684; // d(10·log10 P) = (10 / ln 10)·dP/P
}

double ResonanceModel::power(double f) const {
    const double x = 2.0 * (f - f0) / w;
    return c0 + c1 * (f - f_mid) + (a + b * x) / (1.0 + x * x);
}

double ResonanceModel::magnitude_db(double f) const {
    const double p = power(f);
    return p > 0 ? 10.0 * std::log10(p) : kNaN;
}

// Chain rule through x: dx/df0 = −2/w and dx/dw = −x/w, so the first two entries share dp_dx.
std::array<double, ResonanceModel::kParameters> ResonanceModel::power_gradient(double f) const {
    const double x = 2.0 * (f - f0) / w;
    const double lorentz = 1.0 / (1.0 + x * x);
    const double dp_dx = lorentz * lorentz * (b * (1.0 - x * x) - 2.0 * a * x);
    return {dp_dx * (-2.0 / w), dp_dx * (-x / w), lorentz, x * lorentz, 1.0, f - f_mid};
}

std::array<double, ResonanceModel::kParameters> ResonanceModel::gradient_db(double f) const {
    std::array<double, kParameters> g = power_gradient(f);
    // Meaningful only where P > 0, as in magnitude_db.
    const double scale = kDbPerLnPower / power(f);
    for (double& v : g)
        v *= scale;
    return g;
}

ResonanceModel branch_beside_feedthrough(double f0, double w, double strength, double phase_rad) {
    ResonanceModel m;
    m.f0 = f0;
    m.w = w;
    m.a = strength * strength + 2.0 * strength * std::cos(phase_rad);
    m.b = 2.0 * strength * std::sin(phase_rad);
    m.c0 = 1.0;
    m.c1 = 0.0;
    m.f_mid = f0;
    return m;
}

double threshold_width_ratio(double height_db, double d_db) {
    if (!std::isfinite(height_db) || !std::isfinite(d_db) || !(d_db > 0))
        return ResonanceModel::kNaN;
    const double g = std::pow(10.0, height_db / 10.0);
    const double r = std::pow(10.0, -d_db / 10.0);
    // At rG ≤ 1 the threshold is no higher than the feed-through, which the flanks approach but
    // never cross.
    if (!(r * g > 1.0))
        return ResonanceModel::kNaN;
    // Solves 1 + (G − 1)/(1 + x²) = rG for x; G = 10 and r = 0.5 give √(5/4) ≈ 1.118.
    return std::sqrt(g * (1.0 - r) / (r * g - 1.0));
}

} // namespace analysis
