/*
 * Turns an overtone's stored columns into the series a panel draws. Both public functions go
 * through each_row(), which fixes the reference once, computes all the shifts of a row and lets a
 * small lambda pick the wanted one.
 */
#include "data_view/viewSeries.h"

#include <cmath>

#include "analysis/quantities.h"

namespace view_series {

namespace {

// A column without a number gives nan, so the shifts taken against it are nan as well.
double first_number(const std::vector<double>& column) {
    for (double v : column)
        if (!std::isnan(v))
            return v;
    return std::nan("");
}

// Each column finds its own first number, so the two references may come from different rows.
quantities::OvertoneValues reference(const measurement_table::Overtone& o) {
    return {first_number(o.frequency), first_number(o.legacy_dissipation)};
}

// `pick` gets the computed shifts and the plain difference of the stored dissipation. The
// frequency column sets the row count, so the dissipation column must be at least as long.
template <class Pick>
std::vector<double> each_row(const measurement_table::Overtone& o, Pick pick) {
    const quantities::OvertoneValues ref = reference(o);
    std::vector<double> out(o.frequency.size());
    for (std::size_t r = 0; r < out.size(); ++r)
        out[r] = pick(quantities::shifts(o.n, ref, {o.frequency[r], o.legacy_dissipation[r]}),
                      o.legacy_dissipation[r] - ref.legacy_dissipation);
    return out;
}

} // namespace

std::vector<double> frequency(const measurement_table::Overtone& overtone, FrequencyQuantity what,
                              double f0) {
    return each_row(overtone, [&](const quantities::Shifts& s, double) {
        switch (what) {
        case FrequencyQuantity::shift_over_n:
            return s.delta_f_over_n;
        case FrequencyQuantity::sauerbrey_mass:
            // The one quantity that uses f0; the others ignore it.
            return quantities::sauerbrey_mass(s.delta_f_over_n, f0);
        case FrequencyQuantity::shift:
            break;
        }
        return s.delta_f;
    });
}

std::vector<double> dissipation(const measurement_table::Overtone& overtone,
                                DissipationQuantity what) {
    return each_row(overtone, [&](const quantities::Shifts& s, double legacy_shift) {
        switch (what) {
        case DissipationQuantity::true_shift:
            return s.delta_d_ppm;
        case DissipationQuantity::half_bandwidth_shift:
            return s.delta_gamma;
        case DissipationQuantity::legacy_shift:
            break;
        }
        // Scaled to parts per million: a stored shift of 0.0000025 is drawn as 2.5.
        return legacy_shift * 1000000.0;
    });
}

} // namespace view_series
