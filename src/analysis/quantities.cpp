/*
 * Turns stored resonance readings into the shifts, masses and liquid responses reported for a run,
 * using stateless functions. shifts() reduces a reference and a current reading of one overtone to
 * a Shifts record, and the mass fit and the spread then work over vectors of those records. A NaN
 * reading carries through into its shifts and is skipped where overtones are combined.
 */
#include "analysis/quantities.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace quantities {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kPi = 3.14159265358979323846;
// 1 kg m^-2 is 10^12 ng over 10^4 cm^2.
constexpr double kNgPerCm2PerKgPerM2 = 1e8;
// 1 ng cm^-2 of a film of 1 g cm^-3 is 10^-9 cm thick, that is 0.01 nm.
constexpr double kNmPerNgCm2AtUnitDensity = 0.01;

} // namespace

int overtone_number(int index) {
    return 2 * index + 1;
}

double bandwidth(double legacy_dissipation) {
    return legacy_dissipation * 1e6;
}

double half_bandwidth(double legacy_dissipation) {
    return bandwidth(legacy_dissipation) / 2;
}

double dissipation_ppm(double legacy_dissipation, double frequency) {
    // A stored 1e-4 is a 100 Hz width, which at 5 MHz gives 20 ppm.
    return bandwidth(legacy_dissipation) / frequency * 1e6;
}

Shifts shifts(int n, const ResonanceValues& reference, const ResonanceValues& now) {
    Shifts s;
    s.n = n;
    s.delta_f = now.frequency - reference.frequency;
    s.delta_f_over_n = s.delta_f / n;
    s.delta_gamma =
        half_bandwidth(now.legacy_dissipation) - half_bandwidth(reference.legacy_dissipation);
    // Each width is divided by its own row's frequency, not by a shared one.
    s.delta_d_ppm = dissipation_ppm(now.legacy_dissipation, now.frequency) -
                    dissipation_ppm(reference.legacy_dissipation, reference.frequency);
    return s;
}

double nominal_fundamental(double measured_fundamental) {
    // A tie at 7.5 MHz goes to 5 MHz; NaN fails the comparison and yields 10 MHz.
    return std::abs(measured_fundamental - 5e6) <= std::abs(measured_fundamental - 10e6) ? 5e6
                                                                                         : 10e6;
}

double sauerbrey_constant(double f0) {
    return kQuartzImpedance / (2 * f0 * f0) * kNgPerCm2PerKgPerM2;
}

double sauerbrey_mass(double delta_f_over_n, double f0) {
    return -sauerbrey_constant(f0) * delta_f_over_n;
}

double sauerbrey_mass_fit(const std::vector<Shifts>& overtones, double f0) {
    double nf = 0, nn = 0;
    for (const Shifts& s : overtones) {
        if (std::isnan(s.delta_f))
            continue;
        // Higher overtones weigh more: -10 Hz at n = 1 and -36 Hz at n = 3 give -118 / 10 = -11.8
        // Hz, not the plain mean of -11.
        nf += s.n * s.delta_f;
        nn += double(s.n) * s.n;
    }
    if (nn == 0)
        return kNaN;
    return -sauerbrey_constant(f0) * (nf / nn);
}

double film_thickness_nm(double mass_ng_cm2, double density_g_cm3) {
    return mass_ng_cm2 * kNmPerNgCm2AtUnitDensity / density_g_cm3;
}

double normalised_shift_spread(const std::vector<Shifts>& overtones) {
    // NaN means no value seen yet, so the first usable one seeds both ends; a single overtone
    // gives 0.
    double low = kNaN, high = kNaN;
    for (const Shifts& s : overtones) {
        const double v = s.delta_f_over_n;
        if (std::isnan(v))
            continue;
        low = std::isnan(low) ? v : std::min(low, v);
        high = std::isnan(high) ? v : std::max(high, v);
    }
    return high - low;
}

LiquidShift kanazawa_gordon(int n, double f0, double density, double viscosity) {
    LiquidShift s;
    // Density 1000 and viscosity 0.001 at 5 MHz give about -714 Hz for n = 1.
    s.delta_f = -std::sqrt(double(n)) * std::pow(f0, 1.5) *
                std::sqrt(density * viscosity / (kPi * kQuartzDensity * kQuartzShearModulus));
    s.delta_gamma = -s.delta_f;
    s.delta_d_ppm = -2 * s.delta_f / (n * f0) * 1e6;
    return s;
}

} // namespace quantities
