#pragma once

#include <string>
#include <vector>

#include "analysis/quantities.h"
#include "base/result.h"
#include "data_stats/intervalSummary.h"
#include "data_stats/measurementTable.h"
#include "data_stats/resonanceSeries.h"

// What a run did between two intervals, overtone by overtone: each interval's frequency
// statistics, the shifts of the final means against the initial means, and the Sauerbrey
// mass, from the fitted resonances or from the threshold chain's values. No Qt.
namespace shift_report {

// An interval of relative time in decimal seconds, bounds included.
struct Interval {
    double start = 0;
    double end = 0;
};

// The mean over an interval of one overtone's frequency and legacy dissipation, with the
// frequency's statistics.
struct IntervalMeans {
    interval_summary::Summary frequency;
    quantities::ResonanceValues mean; // NaN where the interval holds no value
};
IntervalMeans interval_means(const std::vector<double>& time_s,
                             const measurement_table::OvertoneColumns& overtone,
                             const Interval& interval);

// Each overtone's means over an interval, in the order of table.overtones; an interval that
// holds no row of the table, or no value of one of its overtones, is an error that names it.
Result<std::vector<quantities::ResonanceValues>>
reference_means(const measurement_table::Table& table, const Interval& interval,
                const std::string& what);

// The overtone whose shift gives the reported mass, or the fit over all overtones.
struct MassFrom {
    static constexpr int kFit = 0;
    static constexpr int kDefault = -1; // the 3rd, or a single file's only overtone
    int overtone = kDefault;
};

struct OvertoneReport {
    int n = 1;
    interval_summary::Summary initial, final; // of f_n
    // Final means against initial means. From the threshold chain its ΔΓ and ΔD are half and
    // a fraction of the 0.3-dB width's change, not the resonance's: see delta_width_hz.
    quantities::Shifts shifts;
    double delta_width_hz = 0; // threshold chain: ΔW_n of the 0.3-dB width; fit: NaN
    double sauerbrey_ng_cm2 = 0;
};

struct ShiftReport {
    resonance_series::Source source = resonance_series::Source::kThreshold;
    double f0 = 0; // the nominal fundamental the masses are computed with, Hz
    std::vector<OvertoneReport> overtones;
    double sauerbrey_ng_cm2 = 0;
    int sauerbrey_overtone = 3; // MassFrom::kFit for the fit
};

// The nominal crystal of the data: the nearest nominal to the lowest overtone's mean
// frequency divided by its number. NaN without any value.
double nominal_f0(const measurement_table::Table& table);
double nominal_f0(const resonance_series::Series& series);

// An interval without any row of the table, and a chosen overtone the table does not have,
// are errors.
Result<ShiftReport> report(const resonance_series::Series& series, const Interval& initial,
                           const Interval& final, double f0, MassFrom mass = {});
// The CSV's rows: the threshold chain.
Result<ShiftReport> report(const measurement_table::Table& table, const Interval& initial,
                           const Interval& final, double f0, MassFrom mass = {});

} // namespace shift_report
