#pragma once

#include <cmath>
#include <string>

// A moment of a run the user marked (or the run itself: the instrument lost and back). The
// live plots draw it at its stamp, the metadata file keeps its relative and clock times.
struct RunMarker {
    double stamp = 0;             // local-epoch microseconds, the live plots' time axis
    double time_s = std::nan(""); // the CSV's Relative_time; NaN until the run clock starts
    std::string clock_time;       // ISO 8601 with the UTC offset
    std::string label;
};
