#include "films/powerLawFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

namespace films {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegPerRad = 180.0 / kPi;
constexpr int kStartsTried = 3;
constexpr std::size_t kMaxOvertones = 16;
// An exact solve meets its equations to a thousandth of their SDs.
constexpr double kExactChi2 = 1e-6;
// A solver that wandered off below this d/λ₃ was chasing a film stiffer without end: the
// shifts are those of a rigid mass.
constexpr double kRigidDOverLambda = 0.01;
// Modulus and phase count as determined while |G*_3|ρ is known to 50 % (beyond that only its
// order of magnitude) and φ to 15° (a sixth of the range from elastic to viscous).
constexpr double kMaxLnGrhoSd = 0.5;
constexpr double kMaxPhiSdDeg = 15.0;
// A phase beyond 0°..90° by more than three SDs (one chance in a thousand for a true 0° or 90°)
// is no passive film.
constexpr double kPhaseRangeSds = 3.0;
// How far beyond 0..90° a root may lie and still be preferred as a passive film's.
constexpr double kPassiveSlack = 10.0 / kDegPerRad;

// The grid of starting films: d/λ₃ from nearly rigid to near the first film resonance, φ
// across the whole range; coarse, since the solver takes it from there.
constexpr std::array<double, 10> kGridDOverLambda{0.0003, 0.001, 0.003, 0.007, 0.015,
                                                  0.03,   0.05,  0.08,  0.12,  0.18};
constexpr std::array<double, 6> kGridPhiDeg{5, 20, 35, 50, 65, 80};
// A fit whose χ² per degree of freedom is this far above one may sit in a local minimum: the
// next start is tried as well and the better fit kept.
constexpr double kPoorFitChi2Dof = 4.0;

std::complex<double> grho_at(int n, double ln_grho3, double phi) {
    // x holds |G*_3|ρ in Pa·g/cm³; the model takes SI.
    const double magnitude =
        std::exp(ln_grho3 + phi * (2.0 / kPi) * std::log(n / 3.0)) * kSiPerPaGCm3;
    return std::polar(magnitude, phi);
}

std::string degrees_text(double phi_deg) {
    char text[32];
    std::snprintf(text, sizeof text, "%.0f", phi_deg);
    return text;
}

struct Start {
    double cost;
    std::array<double, 3> x;
};

// The films of the grid, each given the mass that meets the mass equation, ranked by how well
// they meet all the others. At fixed d/λ₃ and φ the film's impedance grows with dρ and k·d
// stays put, so each overtone's √(G*ρ) is dρ times a constant of the grid point.
std::vector<Start> grid_starts(const PowerLawProblem& problem, const ShiftEquation& mass,
                               std::size_t count) {
    const double f0 = problem.f0_hz();
    const std::vector<OvertoneMedium>& media = problem.media();
    const std::size_t mass_medium =
        std::size_t(std::find_if(media.begin(), media.end(),
                                 [&](const OvertoneMedium& m) { return m.n == mass.n; }) -
                    media.begin());
    const double sauerbrey = std::abs(sauerbrey_ug_cm2(mass.n, mass.value, f0)) * kKgM2PerUgCm2;
    std::vector<Start> starts;
    if (mass_medium == media.size() || !(sauerbrey > 0) || !std::isfinite(sauerbrey) ||
        media.size() > kMaxOvertones)
        return starts;
    // In air the shift scales with dρ at fixed d/λ, so one step meets the mass equation; under
    // a medium a second comes close enough for a start.
    const bool in_air = std::all_of(media.begin(), media.end(),
                                    [](const OvertoneMedium& m) { return m.medium_z == 0.0; });
    const int steps = in_air ? 1 : 2;
    std::array<std::complex<double>, kMaxOvertones> z_per_drho{}, tan_kd{}, shift{};
    for (double phi_deg : kGridPhiDeg) {
        const double phi = phi_deg / kDegPerRad;
        const std::complex<double> half_phase = std::polar(1.0, phi / 2);
        for (double d_over_lambda3 : kGridDOverLambda) {
            // √(|G*_3|ρ) = dρ f3 cos(φ/2) / (d/λ₃), and √(|G*_n|ρ) by the power law.
            const double root3_per_drho = 3 * f0 * std::cos(phi / 2) / d_over_lambda3;
            for (std::size_t m = 0; m < media.size(); ++m)
                z_per_drho[m] =
                    root3_per_drho * std::pow(media[m].n / 3.0, phi_deg / 180.0) * half_phase;
            // k·d does not change with dρ here: one tangent per overtone serves every step.
            for (std::size_t m = 0; m < media.size(); ++m)
                tan_kd[m] = complex_tan(angular_frequency(media[m].n, f0) / z_per_drho[m]);
            const auto shift_at = [&](std::size_t m, double drho) {
                return shift_of_load(film_load(drho * z_per_drho[m], tan_kd[m], media[m].medium_z) -
                                         media[m].medium_z,
                                     f0);
            };
            double drho = sauerbrey;
            for (int step = 0; step < steps && drho > 0; ++step)
                drho *= mass.value / shift_at(mass_medium, drho).real();
            if (!(drho > 0) || !std::isfinite(drho))
                continue;
            for (std::size_t m = 0; m < media.size(); ++m)
                shift[m] = shift_at(m, drho);
            double cost = 0;
            for (std::size_t i = 0; i < problem.equations().size(); ++i) {
                const ShiftEquation& e = problem.equations()[i];
                const std::complex<double> s = shift[problem.medium_of(i)];
                cost += std::pow(((e.gamma ? s.imag() : s.real()) - e.value) / e.sd, 2);
            }
            const double root3 = drho * root3_per_drho;
            if (std::isfinite(cost))
                starts.push_back({cost,
                                  {std::log(drho / kKgM2PerUgCm2),
                                   std::log(root3 * root3 / kSiPerPaGCm3), phi}});
        }
    }
    const std::size_t kept = std::min(starts.size(), count);
    std::partial_sort(starts.begin(), starts.begin() + long(kept), starts.end(),
                      [](const Start& a, const Start& b) { return a.cost < b.cost; });
    starts.resize(kept);
    return starts;
}

FilmResult thin_film(const std::vector<ShiftEquation>& mass_equations, double f0_hz) {
    FilmResult r;
    const SauerbreyMass mass = sauerbrey_mass(mass_equations, f0_hz);
    r.ok = std::isfinite(mass.drho);
    r.drho = mass.drho;
    r.drho_sd = mass.sd;
    r.note = r.ok ? kThinFilmNote : "no frequency shift to give a mass";
    return r;
}

FilmResult no_film(std::string why) {
    FilmResult r;
    r.note = std::move(why);
    return r;
}

} // namespace

PowerLawProblem::PowerLawProblem(std::vector<ShiftEquation> equations, const Medium& medium,
                                 double f0_hz)
    : _equations(std::move(equations)), _media(overtone_media(_equations, medium, f0_hz)),
      _f0_hz(f0_hz) {
    for (const ShiftEquation& e : _equations)
        _medium_of.push_back(
            std::size_t(std::find_if(_media.begin(), _media.end(),
                                     [&](const OvertoneMedium& m) { return m.n == e.n; }) -
                        _media.begin()));
}

bool PowerLawProblem::evaluate(const double* x, double* residuals, double* jacobian) const {
    const double drho_si = std::exp(x[0]) * kKgM2PerUgCm2;
    if (_media.size() > kMaxOvertones)
        return false;
    // Per overtone: the shift and its slopes against the three parameters.
    std::array<std::array<std::complex<double>, 4>, kMaxOvertones> at{};
    for (std::size_t m = 0; m < _media.size(); ++m) {
        const int n = _media[m].n;
        const std::complex<double> grho = grho_at(n, x[1], x[2]);
        if (jacobian) {
            const ShiftSlopes s = film_shift_slopes(n, drho_si, grho, _media[m].medium_z, _f0_hz);
            // ln G*_n ρ moves one for one with ln |G*_3|ρ, and with φ by the power law's
            // exponent and by the phase itself.
            const std::complex<double> per_phi(2.0 / kPi * std::log(n / 3.0), 1.0);
            at[m] = {s.shift, s.per_drho * drho_si, s.per_ln_grho, s.per_ln_grho * per_phi};
        } else {
            at[m][0] = load_shift(n, drho_si, grho, _media[m].medium_z, _f0_hz);
        }
        if (!std::isfinite(at[m][0].real()) || !std::isfinite(at[m][0].imag()))
            return false;
    }
    for (std::size_t i = 0; i < _equations.size(); ++i) {
        const ShiftEquation& e = _equations[i];
        const auto& s = at[_medium_of[i]];
        const auto part = [&](std::complex<double> z) { return e.gamma ? z.imag() : z.real(); };
        if (residuals)
            residuals[i] = (part(s[0]) - e.value) / e.sd;
        if (jacobian)
            for (std::size_t k = 0; k < 3; ++k)
                jacobian[3 * i + k] = part(s[k + 1]) / e.sd;
    }
    return true;
}

std::vector<Film> starting_films(const PowerLawProblem& problem, const ShiftEquation& mass,
                                 std::size_t count) {
    std::vector<Film> films;
    for (const Start& start : grid_starts(problem, mass, count))
        films.push_back(film_of({start.x.begin(), start.x.end()}));
    return films;
}

Film film_of(const std::vector<double>& x) {
    return {std::exp(x[0]), std::exp(x[1]), x[2] * kDegPerRad};
}

PowerLawEstimate estimate_power_law(const PowerLawProblem& problem, const ShiftEquation& mass,
                                    bool exact) {
    // Three equations can have several roots; one with a passive film's phase is preferred
    // to the first found, which may have wandered to a phase no material has. A poor fit
    // gives the next start its chance.
    PowerLawEstimate estimate;
    bool was_passive = false;
    const std::size_t dof =
        std::max<std::size_t>(1, problem.residual_count() - problem.parameter_count());
    for (const Start& start : grid_starts(problem, mass, kStartsTried)) {
        LeastSquaresFit fit = least_squares(problem, {start.x.begin(), start.x.end()});
        const bool converged = fit.stop == LeastSquaresFit::Stop::converged;
        if (converged && (!exact || fit.chi2 <= kExactChi2)) {
            const bool passive = std::abs(fit.x[2] - kPi / 4) <= kPi / 4 + kPassiveSlack;
            const bool better = !estimate.accepted || (passive && !was_passive) ||
                                (passive == was_passive && fit.chi2 < estimate.fit->chi2);
            if (better) {
                estimate.accepted = true;
                estimate.fit = std::move(fit);
                was_passive = passive;
            }
            const bool poor = !exact && estimate.fit->chi2 > kPoorFitChi2Dof * double(dof);
            if (was_passive && !poor)
                return estimate;
        } else if (!estimate.accepted && (!estimate.fit || fit.chi2 < estimate.fit->chi2)) {
            estimate.fit = std::move(fit);
        }
    }
    return estimate;
}

FilmResult film_result(const PowerLawProblem& problem, const PowerLawEstimate& estimate,
                       const std::vector<ShiftEquation>& mass_equations) {
    const double f0 = problem.f0_hz();
    if (!estimate.fit)
        return no_film("no film gives these shifts");
    const LeastSquaresFit& fit = *estimate.fit;
    const Film film = film_of(fit.x);
    if (!estimate.accepted) {
        if (d_over_lambda(3, film, f0) < kRigidDOverLambda)
            return thin_film(mass_equations, f0);
        return no_film("no film gives these shifts");
    }
    if (fit.covariance.empty())
        return thin_film(mass_equations, f0);
    const double ln_grho_sd = std::sqrt(fit.covariance[4]);
    const double phi_sd = std::sqrt(fit.covariance[8]) * kDegPerRad;
    if (!(ln_grho_sd <= kMaxLnGrhoSd) || !(phi_sd <= kMaxPhiSdDeg))
        return thin_film(mass_equations, f0);
    if (film.phi_deg < -kPhaseRangeSds * phi_sd || film.phi_deg > 90 + kPhaseRangeSds * phi_sd)
        return no_film("no passive film gives these shifts (phase angle " +
                       degrees_text(film.phi_deg) + "° outside 0–90°)");

    FilmResult r;
    r.ok = true;
    r.modulus_determined = true;
    r.drho = film.drho_ug_cm2;
    r.drho_sd = film.drho_ug_cm2 * std::sqrt(fit.covariance[0]);
    r.grho3 = film.grho3_pa_g_cm3;
    r.grho3_sd = film.grho3_pa_g_cm3 * ln_grho_sd;
    r.phi = film.phi_deg;
    r.phi_sd = phi_sd;
    r.d_over_lambda3 = d_over_lambda(3, film, f0);
    const std::size_t dof = problem.residual_count() - problem.parameter_count();
    if (dof > 0)
        r.chi2_dof = fit.chi2 / double(dof);
    return r;
}

} // namespace films
