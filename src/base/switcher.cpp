/*
 * Classifies a crystal by its fundamental and places fixed overtone windows around measured peaks.
 * Each switcher class owns a peak list and passes it with its own table to the shared lookup,
 * which uses one overtone index for both the table row and the peak. The result is a SweepPlan
 * with a window and fit settings but no grid, which is still to be filled in before a sweep.
 */
#include "base/switcher.h"

#include "base/constants.h"

// Both ranges leave out their bounds, so exactly 4000000 gives none, as does NaN, for which every
// comparison is false.
CrystalType crystal_type(double f0) {
    if (f0 > 4000000.0 && f0 < 6000000.0)
        return CrystalType::MHz5;
    if (f0 > 9000000.0 && f0 < 11000000.0)
        return CrystalType::MHz10;
    return CrystalType::none;
}

// Later peaks have no say, so the fundamental must stand first in the list.
CrystalType crystal_type(const std::vector<double>& peak_frequencies) {
    return peak_frequencies.empty() ? CrystalType::none : crystal_type(peak_frequencies.front());
}

double nominal_frequency_hz(CrystalType type) {
    switch (type) {
    case CrystalType::MHz5:
        return 5e6;
    case CrystalType::MHz10:
        return 10e6;
    // Leaves the switch for the final return, so 0 means no crystal and must not be used as a
    // divisor.
    case CrystalType::none:
        break;
    }
    return 0;
}

namespace {

// left and right are distances from the peak, in the peak's unit, and both are given as positive
// numbers to widen the window; they need not be equal.
struct TableRow {
    const char* name;
    int left;
    int right;
    int sg_window;
    int spline_factor;
};

using C = Constants;

// Rows stand in overtone index order, matching overtone_names. lookup receives a bare pointer, so
// the class's rows constant must change together with the number of rows here.
const TableRow table5[] = {
    {overtone_names[0], C::L5_fundamental, C::R5_fundamental, C::SG_window_size5_fundamental,
     C::Spline_factor5_fundamental},
    {overtone_names[1], C::L5_3th_overtone, C::R5_3th_overtone, C::SG_window_size5_3th_overtone,
     C::Spline_factor5_3th_overtone},
    {overtone_names[2], C::L5_5th_overtone, C::R5_5th_overtone, C::SG_window_size5_5th_overtone,
     C::Spline_factor5_5th_overtone},
    {overtone_names[3], C::L5_7th_overtone, C::R5_7th_overtone, C::SG_window_size5_7th_overtone,
     C::Spline_factor5_7th_overtone},
    {overtone_names[4], C::L5_9th_overtone, C::R5_9th_overtone, C::SG_window_size5_9th_overtone,
     C::Spline_factor5_9th_overtone},
};

// Ends at the 5th overtone, so index 3 yields nothing for this crystal even when the peak list is
// longer.
const TableRow table10[] = {
    {overtone_names[0], C::L10_fundamental, C::R10_fundamental, C::SG_window_size10_fundamental,
     C::Spline_factor10_fundamental},
    {overtone_names[1], C::L10_3th_overtone, C::R10_3th_overtone, C::SG_window_size10_3th_overtone,
     C::Spline_factor10_3th_overtone},
    {overtone_names[2], C::L10_5th_overtone, C::R10_5th_overtone, C::SG_window_size10_5th_overtone,
     C::Spline_factor10_5th_overtone},
};

std::optional<SweepPlan> lookup(const TableRow* table, int rows, const std::vector<double>& peaks,
                                int overtone) {
    // Checked before either array is indexed; a list with only two peaks gives nothing for index 2
    // although the table has that row.
    if (overtone < 0 || overtone >= rows || std::size_t(overtone) >= peaks.size())
        return std::nullopt;
    const TableRow& row = table[overtone];
    const double peak = peaks[std::size_t(overtone)];
    SweepPlan window;
    window.overtone = overtone;
    window.name = row.name;
    window.peak = peak;
    // With a peak at 5000000, a left of 1000 and a right of 500, the window runs from 4999000 to
    // 5000500.
    window.start = peak - row.left;
    window.stop = peak + row.right;
    window.sg_window = row.sg_window;
    window.spline_factor = double(row.spline_factor);
    return window;
}

} // namespace

Overtone_Switcher_5MHz::Overtone_Switcher_5MHz(std::vector<double> peak_frequencies)
    : _peak_frequencies(std::move(peak_frequencies)) {}

// The class alone fixes the table: the peaks are not compared with crystal_type here, so the
// caller picks the class that suits the crystal.
std::optional<SweepPlan> Overtone_Switcher_5MHz::overtone5MHz_to_freq_range(int overtone) const {
    return lookup(table5, rows, _peak_frequencies, overtone);
}

Overtone_Switcher_10MHz::Overtone_Switcher_10MHz(std::vector<double> peak_frequencies)
    : _peak_frequencies(std::move(peak_frequencies)) {}

std::optional<SweepPlan> Overtone_Switcher_10MHz::overtone10MHz_to_freq_range(int overtone) const {
    return lookup(table10, rows, _peak_frequencies, overtone);
}
