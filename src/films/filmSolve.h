#pragma once

#include "base/result.h"
#include "films/filmModel.h"

#include <limits>
#include <string>
#include <vector>

// From measured complex shifts to the properties of a film or of the medium itself. Every
// value a result does not determine is NaN.
namespace films {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// For inputs without uncertainties (the RheoQCM layout, the tidy export): the SD assumed for
// every Δf and ΔΓ. The solvers use it wherever a shift's SD is missing or not positive; the
// caller states it beside the results.
inline constexpr double kAssumedShiftSdHz = 0.1;

// One overtone's shifts against the reference (Hz) and their standard deviations.
struct OvertoneShift {
    int n = 0;
    double df = kNaN, df_sd = kNaN, dg = kNaN, dg_sd = kNaN;
};

// "n1:n2,n3": Δf at n1 and n2 and ΔΓ at n3 give the film's three unknowns.
struct Solve {
    int n1 = 3, n2 = 5, n3 = 3;
};
Result<Solve> parse_solve(const std::string& text);
std::string solve_name(const Solve& solve); // "3:5,3"

struct FilmResult {
    bool ok = false;                      // a solution exists
    bool modulus_determined = false;      // false: thin film, only dρ (Sauerbrey) is given
    double drho = kNaN, drho_sd = kNaN;   // µg/cm²
    double grho3 = kNaN, grho3_sd = kNaN; // Pa·g/cm³, at the 3rd overtone
    double phi = kNaN, phi_sd = kNaN;     // degrees
    double d_over_lambda3 = kNaN;
    double chi2_dof = kNaN; // of a least-squares fit over more equations than unknowns
    std::string note; // "" when solved; "thin film: modulus not determined"; or why there is none
};
inline constexpr const char* kThinFilmNote = "thin film: modulus not determined";

// The three equations of `solve` for dρ, |G*_3|ρ and φ; uncertainties J⁻¹·diag(sd²)·J⁻ᵀ.
FilmResult solve_film(const std::vector<OvertoneShift>& shifts, const Solve& solve,
                      const Medium& medium, double f0_hz);
// Least squares over all given overtones' Δf and ΔΓ (weights 1/sd²), same unknowns and limits;
// covariance (JᵀWJ)⁻¹.
FilmResult fit_film(const std::vector<OvertoneShift>& shifts, const Medium& medium, double f0_hz);

// A Kelvin–Voigt film, G* = μ + iωη with μ and η constant over the overtones, of given density.
struct VoigtResult {
    bool ok = false;
    double thickness_nm = kNaN, thickness_sd_nm = kNaN;
    double shear_modulus_pa = kNaN, shear_modulus_sd_pa = kNaN;
    double viscosity_pa_s = kNaN, viscosity_sd_pa_s = kNaN;
    double chi2_dof = kNaN;
    std::string note;
};
VoigtResult fit_voigt(const std::vector<OvertoneShift>& shifts, const Medium& medium,
                      double film_density_g_cm3, double f0_hz);
// The same, started from `previous` (the film of the row before, in a run's time order): kept
// when that fit converges, fits as well as any and determines the film; otherwise the whole
// search as above.
VoigtResult fit_voigt(const std::vector<OvertoneShift>& shifts, const Medium& medium,
                      double film_density_g_cm3, double f0_hz, const VoigtResult& previous);

// The medium itself after a change of bulk medium, from one overtone, or the mean over the given
// ones (then |G*|ρ is referred to the 3rd overtone by the power law).
struct BulkResult {
    bool ok = false;
    double grho_pa_g_cm3 = kNaN, grho_sd = kNaN;
    double phi_deg = kNaN, phi_sd = kNaN;
    double rho_eta = kNaN, rho_eta_sd = kNaN; // for a Newtonian liquid, ρη = |G*|ρ/ω
    int n = 0;                                // the overtone |G*|ρ is given at
    std::string note;
};
BulkResult bulk_medium(const std::vector<OvertoneShift>& shifts, double f0_hz);

} // namespace films
