#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "data_stats/clockColumn.h"

// Reading the multiscan measurement CSV files without any widget, so the viewer, velmora-cli
// and the fuzz target share one reader.
namespace multiscan_csv {

// The header names a multiscan file must carry; the viewer uses the last eleven of them.
const std::array<std::string, 14>& required_columns();

// The numeric columns of a CSV text, by header name, one value per data row, and the date
// and time columns read as one clock reading (a missing field reads empty).
struct Columns {
    std::vector<std::string> names;          // as asked for
    std::vector<std::vector<double>> values; // values[c] is the column names[c]
    clock_column::ClockColumn clock;         // empty unless the layout names a clock
    std::size_t rows = 0;
};

// The columns a reader asks of a file: each name must be in the header.
struct Layout {
    std::vector<std::string> numeric; // read as numbers
    std::vector<std::string> clock;   // the date and the time column, or none
    std::vector<std::string> named;   // present but not read
    // What the file is not when a name is missing, for the error text.
    std::string kind = "a multiscan measurement file";
};

// Comma-separated text whose first line is the header. A row with fewer fields than the
// header reads NaN in the columns it lacks; an empty field reads NaN; blank lines are
// skipped. Text after the last line break is a row still being appended by a running
// measurement and is left out, so a load takes the rows complete at that moment. Every
// name in `wanted` must be in the header, and each of their fields must be a number; the
// names in `named` must be in the header but are not read. `name` is the file name the
// error texts give.
Result<Columns> parse_columns(std::string_view text, const std::vector<std::string>& wanted,
                              const std::string& name, const std::vector<std::string>& named = {});
Result<Columns> parse_columns(std::string_view text, const Layout& layout, const std::string& name);

// A whole file read as parse_columns reads a text, in pieces, with the file errors of load().
// `choose` picks the layout from the header's names.
using LayoutChoice = std::function<Layout(const std::vector<std::string>& header)>;
Result<Columns> load_columns(const std::string& path, const LayoutChoice& choose);

// How far a file that is still being written was read: the header as written and the bytes
// up to the end of the last complete line.
struct ReadMark {
    std::string header;      // the first line, line end included
    std::uint64_t bytes = 0; // 0: nothing read yet
    std::size_t lines = 0;   // the complete lines up to `bytes`, for the error texts
};

// The complete rows after `mark` (the whole file when nothing was read yet), and `mark` moved
// past them; the text after the last line break stays for the next read. A file that is
// shorter than `mark` or whose header changed was replaced, not appended to: an error.
Result<Columns> read_new_columns(const std::string& path, const LayoutChoice& choose,
                                 ReadMark& mark);

// What the viewer keeps of a file: relative time and the shifts of the five overtones.
struct FileShifts {
    std::vector<double> time_relative;    // seconds
    std::array<std::vector<double>, 5> f; // frequency shift, Hz
    std::array<std::vector<double>, 5> d; // dissipation shift, ppm
    std::size_t rows() const { return time_relative.size(); }
};

// Each frequency column minus its reference value; each dissipation column minus its
// reference, times 1 000 000. The reference is the column's first value that is a number:
// averaged files start with nan until an overtone's average has filled, and a nan
// reference would blank the whole series.
FileShifts shifts(Columns columns);

// The whole file read at once; a missing, unreadable or empty file, a header without one of
// the required names (a single-measurement file) or a file without data rows is an error
// in words a user can act on.
Result<FileShifts> load(const std::string& path);
Result<FileShifts> from_text(std::string_view text, const std::string& name);

} // namespace multiscan_csv
