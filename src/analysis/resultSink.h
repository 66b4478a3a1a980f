#pragma once

#include <array>
#include <vector>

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
};

} // namespace analysis
