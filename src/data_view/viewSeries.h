#pragma once

#include <vector>

#include "data_view/measurementTable.h"

// The values each panel of the viewer draws for one overtone of a loaded file, against the
// column's first value that is a number: averaged files start with nan until an overtone's
// average has filled, and a nan reference would blank the whole series. No Qt.
namespace view_series {

enum class FrequencyQuantity { shift, shift_over_n, sauerbrey_mass };
enum class DissipationQuantity { legacy_shift, true_shift, half_bandwidth_shift };

// Δf_n (Hz), Δf_n / n (Hz) or the Sauerbrey areal mass (ng/cm²) for the fundamental f0 (Hz).
std::vector<double> frequency(const measurement_table::Overtone& overtone, FrequencyQuantity what,
                              double f0);
// The stored Dissipation's shift times 10^6, ΔD_n (10^-6) or ΔΓ_n (Hz).
std::vector<double> dissipation(const measurement_table::Overtone& overtone,
                                DissipationQuantity what);

} // namespace view_series
