#include "films/filmSolve.h"

#include "films/quartz.h"

#include <cmath>

namespace films {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegPerRad = 180.0 / kPi;

double usable_sd(double sd) {
    return std::isfinite(sd) && sd > 0 ? sd : kAssumedShiftSdHz;
}

// An estimate and its gradient against (Δf, ΔΓ), for the propagation of their SDs.
struct Propagated {
    double value, per_df, per_dg;
    double sd(double df_sd, double dg_sd) const {
        return std::hypot(per_df * df_sd, per_dg * dg_sd);
    }
};

// Inverse-variance mean of one quantity over the overtones.
struct WeightedMean {
    double weights = 0, sum = 0;
    void add(double value, double sd) {
        const double w = 1.0 / (sd * sd);
        weights += w;
        sum += w * value;
    }
    double mean() const { return sum / weights; }
    double sd() const { return 1.0 / std::sqrt(weights); }
};

} // namespace

BulkResult bulk_medium(const std::vector<OvertoneShift>& shifts, double f0_hz) {
    BulkResult r;
    if (!std::isfinite(f0_hz) || !(f0_hz > 0)) {
        r.note = "no fundamental frequency";
        return r;
    }
    std::vector<const OvertoneShift*> usable;
    for (const OvertoneShift& s : shifts)
        if (s.n >= 1 && std::isfinite(s.df) && std::isfinite(s.dg) && (s.df != 0 || s.dg != 0))
            usable.push_back(&s);
    if (usable.empty()) {
        r.note = "no overtone with both Δf and ΔΓ";
        return r;
    }
    // One overtone gives its own |G*|ρ; several are referred to the 3rd by the power law, with
    // each one's own phase, since |G*|ρ itself grows with the frequency.
    const int at_n = usable.size() == 1 ? usable.front()->n : 3;
    const double k = std::pow(kPi * kZq / f0_hz, 2) / kSiPerPaGCm3; // |Δf*|² → |G*|ρ
    WeightedMean grho, phi, rho_eta;
    for (const OvertoneShift* s : usable) {
        const double df = s->df, dg = s->dg;
        const double df_sd = usable_sd(s->df_sd), dg_sd = usable_sd(s->dg_sd);
        const double square = df * df + dg * dg;
        // φ = −2 atan(Δf/ΔΓ), written with atan2 so that ΔΓ = 0 stays defined.
        const Propagated phase{-2.0 * std::atan2(df, dg), -2.0 * dg / square, 2.0 * df / square};
        const double grho_n = k * square;
        const double exponent = std::log(double(at_n) / s->n) * 2.0 / kPi;
        const double scale = std::exp(phase.value * exponent);
        // ln|G*_at|ρ = ln|G*_n|ρ + (φ/90°) ln(at/n)
        const Propagated referred{grho_n * scale,
                                  grho_n * scale * (2 * df / square + exponent * phase.per_df),
                                  grho_n * scale * (2 * dg / square + exponent * phase.per_dg)};
        const double omega = angular_frequency(s->n, f0_hz);
        const Propagated newtonian{grho_n * kSiPerPaGCm3 / omega, 2 * k * df * kSiPerPaGCm3 / omega,
                                   2 * k * dg * kSiPerPaGCm3 / omega};
        grho.add(referred.value, referred.sd(df_sd, dg_sd));
        phi.add(phase.value * kDegPerRad, phase.sd(df_sd, dg_sd) * kDegPerRad);
        rho_eta.add(newtonian.value, newtonian.sd(df_sd, dg_sd));
    }
    r.ok = true;
    r.n = at_n;
    r.grho_pa_g_cm3 = grho.mean();
    r.grho_sd = grho.sd();
    r.phi_deg = phi.mean();
    r.phi_sd = phi.sd();
    r.rho_eta = rho_eta.mean();
    r.rho_eta_sd = rho_eta.sd();
    return r;
}

} // namespace films
