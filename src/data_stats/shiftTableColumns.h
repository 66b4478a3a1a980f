#pragma once

#include <string>
#include <vector>

#include "data_stats/shiftTable.h"

// What the readers of shift_table gather before the shifts are referenced and turned into
// rows: each overtone's values column by column, aligned with the rows' times. No Qt.
namespace shift_table {

// One overtone's values in every row (NaN where the row has none), at its own times: a
// run's sweeps of one cycle are at different times, and their reference is taken by them.
struct OvertoneShiftColumns {
    int n = 0;
    bool absolute = false; // f_n and Γ_n, not yet shifts
    std::vector<double> time_s, df, df_sd, dg, dg_sd;
};

struct ShiftColumns {
    Origin origin = Origin::run;
    bool assumed_sd = false;
    std::vector<double> time_s;                  // the rows'
    std::vector<OvertoneShiftColumns> overtones; // rising n
};

} // namespace shift_table
