#pragma once

#include <vector>

// The quartz sensor and the instrument's analogue front end: what the gain/phase detector
// sees at a given excitation frequency.
namespace sim {

struct CrystalConfig {
    int nominal_mhz = 10;         // 5 or 10
    double fundamental = 0.0;     // Hz; 0 picks a value slightly below the nominal one
    double quality = 8000.0;      // quality factor of the fundamental
    double peak_db = 5.0;         // height of the fundamental above the baseline
    double anharmonic = 2e-4;     // relative upward offset per overtone step
    double tempco_hz_per_k = 0.0; // fundamental shift per kelvin away from 25 degrees Celsius
    double highest_frequency = 55e6;
};

struct OvertoneResonance {
    int number;       // 1, 3, 5, ...
    double frequency; // Hz, where the magnitude peaks
    double width;     // full width at half power, Hz
    double amplitude; // resonant branch relative to the feed-through
};

struct Response {
    double magnitude_db;
    double phase_deg;
};

class CrystalModel {
public:
    explicit CrystalModel(const CrystalConfig& config);

    double fundamental() const { return _f0; }

    // The overtones for a given mass-loading shift and bandwidth change of the fundamental
    // and a sensor temperature. Sauerbrey: the shift grows with the overtone number;
    // viscous damping: the bandwidth grows with its square root.
    std::vector<OvertoneResonance> overtones(double shift1, double width_shift1,
                                             double temperature) const;

    // The feed-through path (a smooth, slowly falling baseline) with every resonant branch
    // added as a complex Lorentzian (the motional arm of the Butterworth-Van Dyke circuit
    // near its series resonance).
    static Response response(double frequency, const std::vector<OvertoneResonance>& overtones);

    static double baseline_db(double frequency);
    static double baseline_deg(double frequency);

private:
    CrystalConfig _config;
    double _f0;
};

} // namespace sim
