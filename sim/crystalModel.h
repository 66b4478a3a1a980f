#pragma once

#include <complex>
#include <vector>

#include "films/filmModel.h"

// The quartz sensor and the instrument's analogue front end: what the gain/phase detector
// sees at a given excitation frequency.
namespace sim {

struct CrystalConfig {
    int nominal_mhz = 10;          // 5 or 10
    double fundamental = 0.0;      // Hz; 0 picks a value slightly below the nominal one
    double quality = 8000.0;       // quality factor of the fundamental
    double peak_db = 5.0;          // height of the fundamental above the baseline
    double anharmonic = 2e-4;      // relative upward offset per overtone step
    double tempco_hz_per_k = 0.0;  // fundamental shift per kelvin away from 25 degrees Celsius
    double branch_phase_deg = 0.0; // resonant branch against the feed-through; 0: symmetric peaks
    double highest_frequency = 55e6;
};

struct OvertoneResonance {
    int number;         // 1, 3, 5, ...
    double frequency;   // Hz, the resonance's centre (where the magnitude peaks only at phase 0)
    double width;       // full width at half power of the branch, Hz
    double amplitude;   // resonant branch relative to the feed-through
    double phase = 0.0; // radians, the branch's rotation against the feed-through
};

// What loads the sensor: the steps as changes of the fundamental (Hz), which the model scales
// per overtone, and a film and medium, whose shift of each overtone the films' forward model gives.
struct SensorLoad {
    double mass_shift = 0.0;   // rigid mass (Sauerbrey): overtone n shifts n times this
    double width_change = 0.0; // extra damping: overtone n's full width grows sqrt(n) times this
    double liquid_shift = 0.0; // Newtonian liquid (Kanazawa-Gordon): overtone n shifts sqrt(n)
                               // times this and its full width grows by -2 sqrt(n) times this
    films::Film film;          // dρ = 0: no film
    films::Medium medium;      // ρη = 0: air
};

struct Response {
    double magnitude_db;
    double phase_deg;
};

class CrystalModel {
public:
    explicit CrystalModel(const CrystalConfig& config);

    double fundamental() const { return _f0; }

    // The overtones under a load at a sensor temperature.
    std::vector<OvertoneResonance> overtones(const SensorLoad& load, double temperature) const;

    // Δf*_n (Hz) of the load's medium against air plus its film against the medium, computed
    // with this crystal's fundamental; 0 without either.
    std::complex<double> viscoelastic_shift(int n, const SensorLoad& load) const;

    // The feed-through path (a smooth, slowly falling baseline) with every resonant branch
    // added as a complex Lorentzian (the motional arm of the Butterworth-Van Dyke circuit
    // near its series resonance), rotated by the branch's phase: z = 1 + A e^(j phase)/(1 + jx).
    static Response response(double frequency, const std::vector<OvertoneResonance>& overtones);

    static double baseline_db(double frequency);
    static double baseline_deg(double frequency);

private:
    CrystalConfig _config;
    double _f0;
};

} // namespace sim
