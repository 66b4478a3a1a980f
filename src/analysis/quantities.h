#pragma once

#include <cstddef>
#include <vector>

// What researchers report from a run, derived from the resonance frequency f_n (Hz) and a
// width. The stored "Dissipation" column of overtone n keeps its legacy meaning, the 0.3-dB
// width W_n (full width 0.3 dB below the smoothed maximum) divided by 10^6. W_n is a fraction
// of the resonance's full width that changes with the peak's height, so the Γ and D taken
// from it below are the threshold chain's stand-ins, not the resonance's: the fitted values
// of every sweep are. Pure arithmetic, no Qt.
namespace quantities {

// AT-cut quartz: density (kg m^-3), shear modulus (Pa), and the acoustic impedance most QCM
// analysis software uses (kg m^-2 s^-1).
inline constexpr double kQuartzDensity = 2648.0;
inline constexpr double kQuartzShearModulus = 2.947e10;
inline constexpr double kQuartzImpedance = 8.84e6;

// Overtone number n (1, 3, 5, 7, 9) of the overtone index 0..4.
int overtone_number(int index);

// The 0.3-dB width W_n (Hz) of a legacy Dissipation value.
double bandwidth(double legacy_dissipation);
// W_n / 2 (Hz) of a legacy Dissipation value: the threshold chain's stand-in for Γ_n.
double half_bandwidth(double legacy_dissipation);
// W_n / f_n, in 10^-6: the threshold chain's stand-in for D_n.
double dissipation_ppm(double legacy_dissipation, double frequency);

// One overtone's values in a row: resonance frequency and legacy Dissipation.
struct ResonanceValues {
    double frequency = 0;
    double legacy_dissipation = 0;
};

// The shifts of overtone n against its reference.
struct Shifts {
    int n = 1;
    double delta_f = 0;        // Δf_n (Hz)
    double delta_f_over_n = 0; // Δf_n / n (Hz)
    double delta_gamma = 0;    // ΔΓ_n, Γ_n = w_n / 2 (Hz)
    double delta_d_ppm = 0;    // ΔD_n (10^-6), not divided by n
};
// From legacy Dissipation values: ΔΓ_n and ΔD_n are then the stand-ins above.
Shifts shifts(int n, const ResonanceValues& reference, const ResonanceValues& now);

// The nominal crystal (5 or 10 MHz, in Hz) nearest a measured fundamental frequency: the f0 of
// the formulas below when the run does not state it.
double nominal_fundamental(double measured_fundamental);

// Sauerbrey constant C = Zq / (2 f0^2) for the nominal fundamental f0 (Hz), in ng cm^-2 Hz^-1
// (17.68 at 5 MHz).
double sauerbrey_constant(double f0);
// Areal mass Δm = -C Δf_n / n, in ng cm^-2.
double sauerbrey_mass(double delta_f_over_n, double f0);
// The same from the least-squares slope of Δf_n against n through the origin, over the
// overtones given (those whose shift is not a number are left out); NaN without any.
double sauerbrey_mass_fit(const std::vector<Shifts>& overtones, double f0);
// Film thickness (nm) of an areal mass (ng cm^-2) at a film density (g cm^-3).
double film_thickness_nm(double mass_ng_cm2, double density_g_cm3);
// Largest minus smallest Δf_n / n over the overtones (values that are not numbers are left
// out); a wide spread means a soft film, whose Sauerbrey mass is too low. NaN without any.
double normalised_shift_spread(const std::vector<Shifts>& overtones);

// What a change to a Newtonian liquid of density rho (kg m^-3) and viscosity eta (Pa s) on
// one side of the crystal gives on overtone n (Kanazawa-Gordon).
struct LiquidShift {
    double delta_f = 0;     // Hz
    double delta_gamma = 0; // Hz, = -Δf_n
    double delta_d_ppm = 0; // 10^-6
};
LiquidShift kanazawa_gordon(int n, double f0, double density, double viscosity);

} // namespace quantities
