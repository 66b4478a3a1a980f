#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "base/result.h"
#include "data_stats/clockColumn.h"
#include "data_stats/multiscanCsv.h"

// Either kind of measurement CSV file as absolute values: the multiscan file with all five
// overtones, or a single measurement's file of the one overtone its name gives. No Qt.
namespace measurement_table {

// One overtone's columns, one value per row; NaN where the row has none.
struct OvertoneColumns {
    int n = 1;                              // overtone number: 1, 3, 5, 7, 9
    std::vector<double> frequency;          // resonance frequency f_n, Hz
    std::vector<double> legacy_dissipation; // the stored Dissipation: 0.3-dB width / 10^6
};

struct Table {
    std::vector<double> time_s;      // Relative_time
    clock_column::ClockColumn clock; // Date and Time, as seconds of the wall clock
    std::vector<double> temperature; // °C
    // The overtones with at least one frequency, by rising n: a 10 MHz multiscan run has no
    // 7th and 9th, a single measurement's file has one.
    std::vector<OvertoneColumns> overtones;
    multiscan_csv::ReadMark read; // how far the file was read

    std::size_t rows() const { return time_s.size(); }
    // "Date Time" of a row as written.
    std::string clock_time(std::size_t row) const { return clock.text(row); }
    // Nothing (nullptr) when the file has no values of overtone n.
    const OvertoneColumns* overtone(int n) const;
};

// The overtone a single measurement's file is of, from its name "<stamp>_<overtone>.csv";
// a name that gives none is an error.
Result<int> overtone_of_file_name(const std::string& path);

// The file read whole; the reader's file errors, a single measurement's file whose name gives
// no overtone, and a file without data rows or without any frequency are errors.
Result<Table> load(const std::string& path);

// The rows a running measurement added to the file `table` was loaded from since the last
// load or append, and how many. An overtone that gets its first frequency joins `overtones`
// (NaN in the rows before), which may move the other OvertoneColumns objects. A file that shrank or
// whose header changed is an error and leaves `table` as it was.
Result<std::size_t> append_new_rows(Table& table, const std::string& path);

} // namespace measurement_table
