#include "films/filmSolve.h"

#include "films/leastSquares.h"
#include "films/powerLawFit.h"
#include "films/shiftEquations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

namespace films {

namespace {

constexpr double kPi = 3.14159265358979323846;
// Modulus and viscosity count as undetermined when both are known no better than to 50 %, as
// for the power-law film.
constexpr double kMaxRelativeSd = 0.5;
// 1 µg/cm² of a film of 1 g/cm³ is 10 nm thick.
constexpr double kNmPerUgCm2AtUnitDensity = 10.0;
constexpr std::size_t kVoigtStarts = 6;
// A fit from the previous row's film is kept when its χ² per degree of freedom is no worse
// than this, or than twice the previous row's; a worse one may sit in another minimum, and
// the whole search decides.
constexpr double kWarmChi2Dof = 4.0;

// x = (ln thickness [nm], ln μ [Pa], ln η [Pa·s]): all positive, all of order one.
class VoigtProblem final : public LeastSquaresProblem {
public:
    VoigtProblem(const std::vector<ShiftEquation>& equations, const Medium& medium,
                 double density_kg_m3, double f0_hz)
        : _equations(equations), _media(overtone_media(equations, medium, f0_hz)),
          _density(density_kg_m3), _f0_hz(f0_hz) {}
    std::size_t residual_count() const override { return _equations.size(); }
    std::size_t parameter_count() const override { return 3; }

    bool evaluate(const double* x, double* residuals, double* jacobian) const override {
        const double drho_si = _density * std::exp(x[0]) * 1e-9;
        const double mu = std::exp(x[1]);
        const double eta = std::exp(x[2]);
        for (std::size_t i = 0; i < _equations.size(); ++i) {
            const ShiftEquation& e = _equations[i];
            const auto medium = std::find_if(_media.begin(), _media.end(),
                                             [&](const OvertoneMedium& m) { return m.n == e.n; });
            const double omega = angular_frequency(e.n, _f0_hz);
            const std::complex<double> grho = _density * std::complex<double>(mu, omega * eta);
            const ShiftSlopes s = film_shift_slopes(e.n, drho_si, grho, medium->medium_z, _f0_hz);
            const auto part = [&](std::complex<double> z) { return e.gamma ? z.imag() : z.real(); };
            if (!std::isfinite(s.shift.real()) || !std::isfinite(s.shift.imag()))
                return false;
            if (residuals)
                residuals[i] = (part(s.shift) - e.value) / e.sd;
            if (jacobian) {
                jacobian[3 * i] = part(s.per_drho * drho_si) / e.sd;
                jacobian[3 * i + 1] = part(s.per_ln_grho * (_density * mu / grho)) / e.sd;
                jacobian[3 * i + 2] =
                    part(s.per_ln_grho * std::complex<double>(0, omega * _density * eta) / grho) /
                    e.sd;
            }
        }
        return true;
    }

private:
    std::vector<ShiftEquation> _equations;
    std::vector<OvertoneMedium> _media;
    double _density, _f0_hz;
};

VoigtResult no_voigt(std::string why) {
    VoigtResult r;
    r.note = std::move(why);
    return r;
}

VoigtResult thin_voigt(const FilmResult& film, double density_g_cm3) {
    VoigtResult r;
    r.ok = true;
    r.thickness_nm = film.drho * kNmPerUgCm2AtUnitDensity / density_g_cm3;
    r.thickness_sd_nm = film.drho_sd * kNmPerUgCm2AtUnitDensity / density_g_cm3;
    r.note = kThinFilmNote;
    return r;
}

// The result of a converged fit: thickness, modulus and viscosity with their SDs, or the
// Sauerbrey thickness where modulus and viscosity are both undetermined.
VoigtResult voigt_of(const LeastSquaresFit& fit, const std::vector<ShiftEquation>& equations,
                     const std::vector<ShiftEquation>& masses, double film_density_g_cm3,
                     double f0_hz) {
    const double mu_rel_sd = std::sqrt(fit.covariance[4]);
    const double eta_rel_sd = std::sqrt(fit.covariance[8]);
    if (mu_rel_sd > kMaxRelativeSd && eta_rel_sd > kMaxRelativeSd) {
        FilmResult sauerbrey;
        const SauerbreyMass mass = sauerbrey_mass(masses, f0_hz);
        sauerbrey.drho = mass.drho;
        sauerbrey.drho_sd = mass.sd;
        return thin_voigt(sauerbrey, film_density_g_cm3);
    }
    VoigtResult r;
    r.ok = true;
    r.thickness_nm = std::exp(fit.x[0]);
    r.thickness_sd_nm = r.thickness_nm * std::sqrt(fit.covariance[0]);
    r.shear_modulus_pa = std::exp(fit.x[1]);
    r.shear_modulus_sd_pa = r.shear_modulus_pa * mu_rel_sd;
    r.viscosity_pa_s = std::exp(fit.x[2]);
    r.viscosity_sd_pa_s = r.viscosity_pa_s * eta_rel_sd;
    if (equations.size() > 3)
        r.chi2_dof = fit.chi2 / double(equations.size() - 3);
    return r;
}

} // namespace

VoigtResult fit_voigt(const std::vector<OvertoneShift>& shifts, const Medium& medium,
                      double film_density_g_cm3, double f0_hz) {
    if (!std::isfinite(film_density_g_cm3) || !(film_density_g_cm3 > 0))
        return no_voigt("no film density");
    // The power-law film over the same shifts says whether a modulus is to be had, and its
    // film is one of the Voigt fit's starts.
    const FilmResult power_law = fit_film(shifts, medium, f0_hz);
    if (power_law.ok && !power_law.modulus_determined)
        return thin_voigt(power_law, film_density_g_cm3);
    const std::vector<ShiftEquation> equations = all_equations(shifts);
    std::vector<ShiftEquation> masses;
    for (const ShiftEquation& e : equations)
        if (!e.gamma)
            masses.push_back(e);
    if (masses.size() < 2 || equations.size() < 3)
        return no_voigt(power_law.note);
    const auto third =
        std::find_if(masses.begin(), masses.end(), [](const ShiftEquation& e) { return e.n >= 3; });
    const PowerLawProblem problem(equations, medium, f0_hz);
    // Where a Voigt film differs from a power law the power law's best film can sit far from
    // the Voigt one: the grid's best films are starts as well, and the best fit is kept.
    std::vector<Film> starts =
        starting_films(problem, third != masses.end() ? *third : masses.front(), kVoigtStarts);
    if (power_law.ok)
        starts.insert(starts.begin(), Film{power_law.drho, power_law.grho3, power_law.phi});

    const double density = film_density_g_cm3 * 1000.0;
    const double omega3 = angular_frequency(3, f0_hz);
    const VoigtProblem voigt(equations, medium, density, f0_hz);
    std::optional<LeastSquaresFit> best;
    for (const Film& film : starts) {
        const std::complex<double> g3 = film_grho_si(3, film) / density;
        // A start at the edge of the range, where the power law found no elastic (or no
        // viscous) part, lets the solver take it up again.
        const double mu = std::max(g3.real(), 1e-3 * std::abs(g3));
        const double eta = std::max(g3.imag(), 1e-3 * std::abs(g3)) / omega3;
        const double thickness_nm =
            film.drho_ug_cm2 * kNmPerUgCm2AtUnitDensity / film_density_g_cm3;
        LeastSquaresFit fit =
            least_squares(voigt, {std::log(thickness_nm), std::log(mu), std::log(eta)});
        if (fit.stop == LeastSquaresFit::Stop::converged && !fit.covariance.empty() &&
            (!best || fit.chi2 < best->chi2))
            best = std::move(fit);
    }
    if (!best)
        return no_voigt("no Voigt film gives these shifts");
    return voigt_of(*best, equations, masses, film_density_g_cm3, f0_hz);
}

VoigtResult fit_voigt(const std::vector<OvertoneShift>& shifts, const Medium& medium,
                      double film_density_g_cm3, double f0_hz, const VoigtResult& previous) {
    if (!previous.ok || !std::isfinite(previous.thickness_nm) ||
        !std::isfinite(previous.shear_modulus_pa) || !std::isfinite(previous.viscosity_pa_s) ||
        !std::isfinite(film_density_g_cm3) || !(film_density_g_cm3 > 0))
        return fit_voigt(shifts, medium, film_density_g_cm3, f0_hz);
    const std::vector<ShiftEquation> equations = all_equations(shifts);
    std::vector<ShiftEquation> masses;
    for (const ShiftEquation& e : equations)
        if (!e.gamma)
            masses.push_back(e);
    if (masses.size() < 2 || equations.size() < 3)
        return fit_voigt(shifts, medium, film_density_g_cm3, f0_hz);
    // Whether a modulus is to be had is the power law's verdict, as in the whole search.
    const FilmResult power_law = fit_film(shifts, medium, f0_hz);
    if (power_law.ok && !power_law.modulus_determined)
        return thin_voigt(power_law, film_density_g_cm3);
    const VoigtProblem voigt(equations, medium, film_density_g_cm3 * 1000.0, f0_hz);
    const LeastSquaresFit fit =
        least_squares(voigt, {std::log(previous.thickness_nm), std::log(previous.shear_modulus_pa),
                              std::log(previous.viscosity_pa_s)});
    // As good a fit as the row before had (a film the Voigt model describes only roughly keeps
    // a large χ² from row to row) stays in its minimum.
    const double dof = double(std::max<std::size_t>(equations.size() - 3, 1));
    const double good_enough =
        std::max(kWarmChi2Dof, std::isfinite(previous.chi2_dof) ? 2.0 * previous.chi2_dof : 0.0);
    if (fit.stop != LeastSquaresFit::Stop::converged || fit.covariance.empty() ||
        !(fit.chi2 <= good_enough * dof))
        return fit_voigt(shifts, medium, film_density_g_cm3, f0_hz);
    const VoigtResult r = voigt_of(fit, equations, masses, film_density_g_cm3, f0_hz);
    // A film that turned thin is told by the whole search, with the power law's verdict.
    return r.note.empty() ? r : fit_voigt(shifts, medium, film_density_g_cm3, f0_hz);
}

} // namespace films
