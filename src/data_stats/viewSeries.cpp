/*
 * Picks a reference and a scale for one overtone's column and wraps both in a view of it. Only the
 * true dissipation shift combines two columns, so it alone fills a vector, returned with its view.
 */
#include "data_stats/viewSeries.h"

#include <cmath>

#include "analysis/quantities.h"

namespace view_series {

namespace {

// An empty or all-NaN column gives NaN, which leaves its shifts NaN too.
double first_number(const std::vector<double>& column) {
    for (double v : column)
        if (!std::isnan(v))
            return v;
    return std::nan("");
}

} // namespace

QuantityColumn frequency(const measurement_table::OvertoneColumns& o, FrequencyQuantity what,
                         double f0) {
    const double reference = first_number(o.frequency);
    switch (what) {
    case FrequencyQuantity::shift_over_n:
        // For n = 3, a shift of -30 Hz becomes -10 Hz.
        return {ShiftColumn(&o.frequency, reference, 1.0 / o.n), nullptr};
    case FrequencyQuantity::sauerbrey_mass:
        // The minus sign makes a falling frequency a mass gain.
        return {ShiftColumn(&o.frequency, reference, -quantities::sauerbrey_constant(f0) / o.n),
                nullptr};
    case FrequencyQuantity::shift:
        break;
    }
    return {ShiftColumn(&o.frequency, reference), nullptr};
}

QuantityColumn dissipation(const measurement_table::OvertoneColumns& o, DissipationQuantity what) {
    const double reference = first_number(o.legacy_dissipation);
    switch (what) {
    case DissipationQuantity::true_shift: {
        // D_n = bandwidth / f_n reads both columns, so it is computed row by row.
        const double f_reference = first_number(o.frequency);
        // Each reference skips its own column's NaNs, so the two may come from different rows.
        const double d_reference = quantities::dissipation_ppm(reference, f_reference);
        // Both columns are indexed by this row count, so they must be equally long.
        auto values = std::make_shared<std::vector<double>>(o.frequency.size());
        for (std::size_t r = 0; r < values->size(); ++r)
            (*values)[r] =
                quantities::dissipation_ppm(o.legacy_dissipation[r], o.frequency[r]) - d_reference;
        // The reference is already subtracted; sharing the vector keeps the view's pointer valid
        // after return.
        return {ShiftColumn(values.get()), values};
    }
    case DissipationQuantity::half_bandwidth_shift:
        // Γ_n is half the bandwidth, and the bandwidth is the stored value times 10^6.
        return {ShiftColumn(&o.legacy_dissipation, reference, quantities::half_bandwidth(1.0)),
                nullptr};
    case DissipationQuantity::legacy_shift:
        break;
    }
    // A stored rise of 0.000002 reads as 2.
    return {ShiftColumn(&o.legacy_dissipation, reference, 1000000.0), nullptr};
}

} // namespace view_series
