#pragma once

#include "films/filmSolve.h"

#include <complex>
#include <optional>
#include <string>
#include <vector>

// The measured quantities a film fit matches, one real equation each, and what they give alone.
namespace films {

struct ShiftEquation {
    int n = 0;
    bool gamma = false; // ΔΓ_n, else Δf_n
    double value = 0, sd = kAssumedShiftSdHz;
};

// Of `shift`, Δf (or ΔΓ) at overtone n with its SD (the assumed one where it is missing);
// nothing where the overtone or its value is missing.
std::optional<ShiftEquation> equation_at(const std::vector<OvertoneShift>& shifts, int n,
                                         bool gamma);
// Every finite Δf and ΔΓ of `shifts`, in rising order of overtone.
std::vector<ShiftEquation> all_equations(const std::vector<OvertoneShift>& shifts);

// Areal mass (µg/cm²) and its SD of a rigid film from the Δf equations among `equations`,
// weighted by their SDs; NaN without one.
struct SauerbreyMass {
    double drho = kNaN, sd = kNaN;
};
SauerbreyMass sauerbrey_mass(const std::vector<ShiftEquation>& equations, double f0_hz);

// The distinct overtones of `equations` with the medium's impedance at each, for the models.
struct OvertoneMedium {
    int n = 0;
    std::complex<double> medium_z;
};
std::vector<OvertoneMedium> overtone_media(const std::vector<ShiftEquation>& equations,
                                           const Medium& medium, double f0_hz);

} // namespace films
