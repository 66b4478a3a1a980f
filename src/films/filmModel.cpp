#include "films/filmModel.h"

#include "films/quartz.h"

#include <cmath>

namespace films {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr std::complex<double> kI{0.0, 1.0};

// Δf* per unit of load impedance: i f0 / (π Zq).
std::complex<double> shift_per_impedance(double f0_hz) {
    return kI * f0_hz / (kPi * kZq);
}

} // namespace

// tan(x + iy) = (sin 2x + i sinh 2y) / (cos 2x + cosh 2y), with sinh and cosh from one expm1
// so that a nearly elastic film's tiny loss keeps its digits, and cos 2x + 1 as 2 cos²x so
// that a film at its resonance keeps them too. Deep in a lossy film the tangent is ∓i to far
// below rounding.
std::complex<double> complex_tan(std::complex<double> z) {
    const double y2 = 2.0 * z.imag();
    if (std::abs(y2) > 40.0)
        return {0.0, y2 > 0 ? 1.0 : -1.0};
    const double e = std::expm1(std::abs(y2));
    const double sinh2y = std::copysign(0.5 * (e + e / (e + 1.0)), y2);
    const double cosh2y_less_1 = 0.5 * e * e / (e + 1.0);
    const double c = std::cos(z.real());
    const double den = 2.0 * c * c + cosh2y_less_1;
    return {2.0 * std::sin(z.real()) * c / den, sinh2y / den};
}

double angular_frequency(int n, double f0_hz) {
    return 2.0 * kPi * n * f0_hz;
}

std::complex<double> medium_impedance(int n, const Medium& medium, double f0_hz) {
    // std::sqrt takes the principal root, Re ≥ 0: the medium absorbs the wave it carries away.
    return std::sqrt(kI * angular_frequency(n, f0_hz) * medium.rho_eta);
}

std::complex<double> film_grho_si(int n, const Film& film) {
    const double phi = film.phi_deg * kPi / 180.0;
    const double magnitude =
        film.grho3_pa_g_cm3 * kSiPerPaGCm3 * std::pow(n / 3.0, film.phi_deg / 90.0);
    return std::polar(magnitude, phi);
}

std::complex<double> medium_shift(int n, const Medium& medium, double f0_hz) {
    return shift_per_impedance(f0_hz) * medium_impedance(n, medium, f0_hz);
}

std::complex<double> film_shift(int n, const Film& film, const Medium& medium, double f0_hz) {
    return film_shift_grho(n, film.drho_ug_cm2 * kKgM2PerUgCm2, film_grho_si(n, film), medium,
                           f0_hz);
}

std::complex<double> film_shift_grho(int n, double drho_kg_m2, std::complex<double> grho_si,
                                     const Medium& medium, double f0_hz) {
    return load_shift(n, drho_kg_m2, grho_si, medium_impedance(n, medium, f0_hz), f0_hz);
}

std::complex<double> load_shift(int n, double drho_kg_m2, std::complex<double> grho_si,
                                std::complex<double> medium_z, double f0_hz) {
    return impedance_shift(n, drho_kg_m2, std::sqrt(grho_si), medium_z, f0_hz);
}

std::complex<double> impedance_shift(int n, double drho_kg_m2, std::complex<double> film_z,
                                     std::complex<double> medium_z, double f0_hz) {
    const std::complex<double> t = complex_tan(angular_frequency(n, f0_hz) * drho_kg_m2 / film_z);
    return shift_of_load(film_load(film_z, t, medium_z) - medium_z, f0_hz);
}

std::complex<double> film_load(std::complex<double> film_z, std::complex<double> tan_kd,
                               std::complex<double> medium_z) {
    return film_z * (medium_z + kI * film_z * tan_kd) / (film_z + kI * medium_z * tan_kd);
}

std::complex<double> shift_of_load(std::complex<double> load_z, double f0_hz) {
    return shift_per_impedance(f0_hz) * load_z;
}

ShiftSlopes film_shift_slopes(int n, double drho_kg_m2, std::complex<double> grho_si,
                              std::complex<double> medium_z, double f0_hz) {
    const double omega = angular_frequency(n, f0_hz);
    const std::complex<double> zf = std::sqrt(grho_si); // Re ≥ 0, as for the medium
    const std::complex<double> kd = omega * drho_kg_m2 / zf;
    const std::complex<double> t = complex_tan(kd);
    // Z_L = Z_f (Z_m + i Z_f t) / (Z_f + i Z_m t): the film transforms the medium's impedance.
    const std::complex<double> num = medium_z + kI * zf * t;
    const std::complex<double> den = zf + kI * medium_z * t;
    const std::complex<double> zl = zf * num / den;

    const std::complex<double> dzl_dt = kI * zf * (zf * zf - medium_z * medium_z) / (den * den);
    const std::complex<double> dzl_dkd = dzl_dt * (1.0 + t * t);
    // ∂Z_L/∂Z_f at fixed t, written without dividing by the numerator, which is 0 for a
    // massless film in air.
    const std::complex<double> dzl_dzf = (num * den + kI * t * zf * den - zf * num) / (den * den);
    // ln G*ρ moves Z_f by Z_f/2 and k·d by −k·d/2.
    const std::complex<double> dzl_dln = dzl_dzf * (0.5 * zf) - dzl_dkd * (0.5 * kd);

    const std::complex<double> per_z = shift_per_impedance(f0_hz);
    return {per_z * (zl - medium_z), per_z * dzl_dkd * (omega / zf), per_z * dzl_dln};
}

double d_over_lambda(int n, const Film& film, double f0_hz) {
    const double grho_n = std::abs(film_grho_si(n, film));
    return film.drho_ug_cm2 * kKgM2PerUgCm2 * n * f0_hz * std::cos(film.phi_deg * kPi / 360.0) /
           std::sqrt(grho_n);
}

double sauerbrey_ug_cm2(int n, double delta_f_hz, double f0_hz) {
    return -delta_f_hz / n * kZq / (2.0 * f0_hz * f0_hz) / kKgM2PerUgCm2;
}

} // namespace films
