#pragma once

#include <array>
#include <limits>

namespace analysis {

// One resonance beside a feed-through in linear power:
//   P(f) = c0 + c1·(f − f_mid) + (a + b·x)/(1 + x²),  x = 2(f − f0)/w,
// the exact |z|² of z = B·(1 + A·e^{jθ}/(1 + jx)) when the tilt c1 is small.
struct ResonanceModel {
    static constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    static constexpr int kParameters = 6; // f0, w, a, b, c0, c1, in this order

    double f0 = kNaN; // centre, Hz
    double w = kNaN;  // full width at half maximum, Hz
    double a = kNaN;  // symmetric part of the branch
    double b = kNaN;  // antisymmetric part (nonzero when the branch is out of phase)
    double c0 = kNaN; // feed-through power at f_mid
    double c1 = kNaN; // its slope, per Hz
    double f_mid = 0; // where the feed-through is c0, Hz

    double power(double f) const;
    double magnitude_db(double f) const; // 10·log10 P; NaN where P ≤ 0
    // ∂P/∂(f0, w, a, b, c0, c1) at f.
    std::array<double, kParameters> power_gradient(double f) const;
    // ∂(10·log10 P)/∂(f0, w, a, b, c0, c1) at f.
    std::array<double, kParameters> gradient_db(double f) const;
};

// The model of a branch of relative strength `strength` (A) and phase `phase_rad` (θ) beside a
// feed-through of power 1 and no tilt: a = A² + 2A·cos θ, b = 2A·sin θ, c0 = 1.
ResonanceModel branch_beside_feedthrough(double f0, double w, double strength, double phase_rad);

// W_d / w: the full width taken d_db below the maximum over the true width, for a symmetric
// peak height_db above the feed-through (G = 10^(H/10), r = 10^(−d/10)):
// √(G(1 − r)/(rG − 1)). NaN where no such width exists (rG ≤ 1) or the inputs are not usable.
double threshold_width_ratio(double height_db, double d_db);

} // namespace analysis
