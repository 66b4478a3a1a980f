#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "base/sweepPlan.h"

// The crystal type of a peak list, decided by its first value (the fundamental) with
// exclusive bounds: 4 to 6 MHz is a 5 MHz crystal, 9 to 11 MHz a 10 MHz crystal.
enum class CrystalType { none, MHz5, MHz10 };
CrystalType crystal_type(double fundamental);
CrystalType crystal_type(const std::vector<double>& peak_frequencies);
// The crystal's nominal fundamental frequency (Hz): 5e6 or 10e6, and 0 for none.
double nominal_frequency_hz(CrystalType type);

// The overtones' names by overtone index, as the tables give them; a single measurement's
// file is named after its overtone.
inline constexpr std::array<const char*, 5> overtone_names = {
    "fundamental", "3th Overtone", "5th Overtone", "7th Overtone", "9th Overtone"};

// The overtone table of a 5 MHz crystal: the fundamental and the 3rd to 9th overtones.
class Overtone_Switcher_5MHz {
public:
    static inline const std::string TAG = "[Switcher]";
    static constexpr int rows = 5;
    explicit Overtone_Switcher_5MHz(std::vector<double> peak_frequencies);
    // The row's window around the overtone's peak, not yet sampled (no step, no grid);
    // nothing for an index without a row in the table or in the peak list.
    std::optional<SweepPlan> overtone5MHz_to_freq_range(int overtone) const;

private:
    std::vector<double> _peak_frequencies;
};

// The overtone table of a 10 MHz crystal: the fundamental, the 3rd and the 5th overtone.
class Overtone_Switcher_10MHz {
public:
    static inline const std::string TAG = "[Switcher]";
    static constexpr int rows = 3;
    explicit Overtone_Switcher_10MHz(std::vector<double> peak_frequencies);
    std::optional<SweepPlan> overtone10MHz_to_freq_range(int overtone) const;

private:
    std::vector<double> _peak_frequencies;
};
