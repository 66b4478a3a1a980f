#pragma once

#include <array>
#include <vector>

#include "analysis/resonanceFit.h"

namespace analysis {

constexpr std::size_t overtone_slots = 5; // overtone indexes 0..4

// [stamp, value]: a local-epoch microsecond stamp carried in a double, and a value.
using StampValuePair = std::array<double, 2>;

// [five stamps, five values], one slot per overtone index.
struct MultiValues {
    std::array<double, overtone_slots> stamps{};
    std::array<double, overtone_slots> values{};
};

// [five frequency axes, five curves], one slot per overtone index.
struct MultiCurves {
    std::array<std::vector<double>, overtone_slots> axes;
    std::array<std::vector<double>, overtone_slots> curves;
};

// One analysed sweep's fitted resonance beside the threshold chain's values, not averaged.
struct SweepFitResult {
    int overtone = -1;      // overtone index 0..4; -1: not known to the analysis
    double stamp = 0;       // local-epoch microseconds, the clock of add3's stamps
    double temperature = 0; // the sweep's own, °C
    ResonanceFit fit;
    double threshold_frequency = 0; // Hz
    double threshold_width = 0;     // Hz
};

// Where the per-sweep analysis puts its results; the acquisition connects it to the data
// channels of the same names. Every put receives the values as they are at that moment and
// must copy what it keeps.
class ResultSink {
public:
    virtual ~ResultSink() = default;
    virtual void add1(const std::vector<double>& filtered_amplitude) = 0;
    virtual void add2(const std::vector<double>& phase) = 0;
    virtual void add3(const StampValuePair& frequency) = 0;
    virtual void add4(const StampValuePair& dissipation) = 0;
    virtual void add5(const StampValuePair& temperature) = 0;
    virtual void add_F_multi(const MultiValues& frequencies) = 0;
    virtual void add_D_multi(const MultiValues& dissipations) = 0;
    virtual void add_A_multi(const MultiCurves& amplitudes) = 0;
    virtual void add_P_multi(const MultiCurves& phases) = 0;
    // Every analysed sweep's fit, warm-up sweeps and failed fits included.
    virtual void add_fit(const SweepFitResult& fit) = 0;
};

} // namespace analysis
