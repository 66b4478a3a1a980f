#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

// A table of numbers read from a text file: rows of equally many values.
struct NumberTable {
    std::size_t columns = 0;
    std::vector<double> values; // row after row

    std::size_t rows() const { return columns ? values.size() / columns : 0; }
    double at(std::size_t row, std::size_t column) const { return values[row * columns + column]; }
    std::vector<double> column(std::size_t c) const;
};

namespace number_table_text {

// Reads numbers in any decimal form separated by blanks or tabs; empty lines are skipped
// and everything from "#" to the end of its line is ignored. `name` is the file name
// that error texts give.
Result<NumberTable> parse(std::string_view text, const std::string& name);

// Reads a whole file; a missing, unreadable, empty or malformed file is an error naming it.
Result<NumberTable> read(const std::string& path);

// Rows of values, each value in the exponent form %.18e, separated by one blank, each row
// ended by the system's line break.
std::string exponent_rows(const std::vector<const std::vector<double>*>& columns);

// Replaces the file as a whole: a reader sees the old or the new content, never a part.
Status write_atomically(const std::string& path, const std::string& content);

// The text line break of the running system.
const std::string& line_break();

} // namespace number_table_text
