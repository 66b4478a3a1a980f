#pragma once

#include <complex>

// The forward model of a loaded crystal in the small-load approximation: the complex shift
// Δf*_n = Δf_n + iΔΓ_n = i f0 Z_L / (π Zq) (time dependence e^{iωt}, ω = 2π n f0) of a
// viscoelastic film under a Newtonian medium. Arguments in users' units unless named _si.
namespace films {

// Users' units against SI: 1 µg/cm² = 1e-5 kg/m², 1 Pa·g/cm³ = 1000 Pa·kg/m³.
inline constexpr double kKgM2PerUgCm2 = 1e-5;
inline constexpr double kSiPerPaGCm3 = 1e3;

// A film whose |G*|ρ follows a power law over the overtones, |G*_n|ρ = |G*_3|ρ (n/3)^{φ/90°},
// with the same phase φ (0° elastic, 90° viscous) at every n.
struct Film {
    double drho_ug_cm2 = 0, grho3_pa_g_cm3 = 0, phi_deg = 0;
};
// A Newtonian medium on top, by its ρη (kg² m⁻⁴ s⁻¹); 0 is air.
struct Medium {
    double rho_eta = 0;
};
// Water at 20 °C: ρ 998.2 kg/m³ times η 1.002 mPa·s.
inline constexpr double kWaterRhoEta = 998.2 * 1.002e-3;

double angular_frequency(int n, double f0_hz);
// Z of the medium at overtone n, √(iωρη), on the branch with Re Z ≥ 0.
std::complex<double> medium_impedance(int n, const Medium& medium, double f0_hz);
// The film's complex G*_n ρ (Pa·kg/m³) by the power law.
std::complex<double> film_grho_si(int n, const Film& film);

// Δf*_n (Hz) of the medium alone against air (Kanazawa–Gordon for a liquid).
std::complex<double> medium_shift(int n, const Medium& medium, double f0_hz);
// Δf*_n of the film under the medium, against the medium alone: what a run referenced before
// the film was laid down sees.
std::complex<double> film_shift(int n, const Film& film, const Medium& medium, double f0_hz);
// The same for any complex G*ρ (SI, Re √(G*ρ) > 0) at overtone n, for models other than the
// power law; dρ in kg/m².
std::complex<double> film_shift_grho(int n, double drho_kg_m2, std::complex<double> grho_si,
                                     const Medium& medium, double f0_hz);

// The film's thickness over the shear wavelength at overtone n: dρ·f_n·cos(φ/2)/√(|G*_n|ρ).
double d_over_lambda(int n, const Film& film, double f0_hz);
// Areal mass (µg/cm²) of a rigid film from the shift at overtone n: −Δf_n/n · Zq/(2 f0²).
double sauerbrey_ug_cm2(int n, double delta_f_hz, double f0_hz);

// film_shift_grho for a medium whose impedance at overtone n is known, and the same with its
// slopes against dρ (per kg/m²) and against ln(G*ρ) (complex; G*ρ holomorphic), from which the
// solvers build their Jacobians without differencing.
std::complex<double> load_shift(int n, double drho_kg_m2, std::complex<double> grho_si,
                                std::complex<double> medium_z, double f0_hz);
// The same from the film's own impedance √(G*ρ) (Re > 0).
std::complex<double> impedance_shift(int n, double drho_kg_m2, std::complex<double> film_z,
                                     std::complex<double> medium_z, double f0_hz);
// Its parts: Z_L of a film of impedance Z_f and tan(k·d) under a medium of impedance Z_m, and
// the shift i f0 Z/(π Zq) of a load impedance Z.
std::complex<double> film_load(std::complex<double> film_z, std::complex<double> tan_kd,
                               std::complex<double> medium_z);
std::complex<double> shift_of_load(std::complex<double> load_z, double f0_hz);
// tan z, accurate for a nearly lossless film and one at its resonance.
std::complex<double> complex_tan(std::complex<double> z);
struct ShiftSlopes {
    std::complex<double> shift, per_drho, per_ln_grho;
};
ShiftSlopes film_shift_slopes(int n, double drho_kg_m2, std::complex<double> grho_si,
                              std::complex<double> medium_z, double f0_hz);

} // namespace films
