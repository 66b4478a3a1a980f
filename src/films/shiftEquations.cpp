/*
 * Turns measured overtone shifts into single real equations and derives from them a rigid-film
 * mass and the medium's impedance per overtone. Both equation builders drop non-finite values and
 * pass SDs through one filter, so later divisions by the SD meet a finite, positive number. The
 * mass and media functions take the finished equations and rely on that.
 */
#include "films/shiftEquations.h"

#include <algorithm>
#include <cmath>

namespace films {

namespace {

double usable_sd(double sd) {
    return std::isfinite(sd) && sd > 0 ? sd : kAssumedShiftSdHz;
}

} // namespace

std::optional<ShiftEquation> equation_at(const std::vector<OvertoneShift>& shifts, int n,
                                         bool gamma) {
    for (const OvertoneShift& s : shifts) {
        if (s.n != n)
            continue;
        const double value = gamma ? s.dg : s.df;
        // The first entry for n decides: a non-finite value there ends the search even if a later
        // entry repeats the overtone.
        if (!std::isfinite(value))
            return std::nullopt;
        return ShiftEquation{n, gamma, value, usable_sd(gamma ? s.dg_sd : s.df_sd)};
    }
    return std::nullopt;
}

std::vector<ShiftEquation> all_equations(const std::vector<OvertoneShift>& shifts) {
    std::vector<ShiftEquation> out;
    for (const OvertoneShift& s : shifts) {
        if (s.n < 1)
            continue;
        if (std::isfinite(s.df))
            out.push_back({s.n, false, s.df, usable_sd(s.df_sd)});
        if (std::isfinite(s.dg))
            out.push_back({s.n, true, s.dg, usable_sd(s.dg_sd)});
    }
    // Being stable, the sort keeps Δf ahead of ΔΓ within an overtone, as pushed above.
    std::stable_sort(out.begin(), out.end(),
                     [](const ShiftEquation& a, const ShiftEquation& b) { return a.n < b.n; });
    return out;
}

SauerbreyMass sauerbrey_mass(const std::vector<ShiftEquation>& equations, double f0_hz) {
    double weights = 0, sum = 0;
    for (const ShiftEquation& e : equations) {
        if (e.gamma)
            continue;
        // Sauerbrey is linear in Δf: the mass's SD is the shift's, scaled alike.
        const double sd = std::abs(sauerbrey_ug_cm2(e.n, e.sd, f0_hz));
        // Inverse-variance weights: masses 10 ± 1 and 13 ± 2 weigh 1 and 0.25, giving 13.25 / 1.25
        // = 10.6 with SD 1 / √1.25 ≈ 0.89.
        const double w = 1.0 / (sd * sd);
        weights += w;
        sum += w * sauerbrey_ug_cm2(e.n, e.value, f0_hz);
    }
    if (!(weights > 0))
        return {};
    return {sum / weights, 1.0 / std::sqrt(weights)};
}

std::vector<OvertoneMedium> overtone_media(const std::vector<ShiftEquation>& equations,
                                           const Medium& medium, double f0_hz) {
    std::vector<OvertoneMedium> out;
    for (const ShiftEquation& e : equations)
        if (std::none_of(out.begin(), out.end(),
                         [&](const OvertoneMedium& m) { return m.n == e.n; }))
            out.push_back({e.n, medium_impedance(e.n, medium, f0_hz)});
    return out;
}

} // namespace films
