#pragma once

#include <memory>
#include <vector>

#include "data_stats/measurementTable.h"
#include "data_stats/shiftColumn.h"

// The values each panel of the viewer draws for one overtone of a loaded file, against the
// column's first value that is a number: averaged files start with nan until an overtone's
// average has filled, and a nan reference would blank the whole series. The quantities that
// are a shift times a constant read the table's column in place, so a day of every-sample
// rows is not copied for drawing. No Qt.
namespace view_series {

enum class FrequencyQuantity { shift, shift_over_n, sauerbrey_mass };
enum class DissipationQuantity { legacy_shift, true_shift, half_bandwidth_shift };

// A quantity's values: a view of the overtone's column, or of `owned` where the quantity is
// computed row by row. It reads the table (or `owned`) and must not outlive it.
struct QuantityColumn {
    ShiftColumn values;
    std::shared_ptr<const std::vector<double>> owned;
};

// Δf_n (Hz), Δf_n / n (Hz) or the Sauerbrey areal mass (ng/cm²) for the fundamental f0 (Hz).
QuantityColumn frequency(const measurement_table::OvertoneColumns& overtone, FrequencyQuantity what,
                         double f0);
// The stored Dissipation's shift times 10^6, ΔD_n (10^-6) or ΔΓ_n (Hz).
QuantityColumn dissipation(const measurement_table::OvertoneColumns& overtone,
                           DissipationQuantity what);

} // namespace view_series
