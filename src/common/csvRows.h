#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <string>

// Text of the measurement CSV files: CRLF rows, "," between fields, never quoted.
namespace csv_rows {

inline constexpr const char* kLineEnd = "\r\n";

// The value formatted with `decimals` decimals and read back, as the files round.
double rounded(double value, int decimals);

std::string single_header();
std::string multi_header();

// Date "%Y-%m-%d", time "%H:%M:%S", then relative time and temperature to two decimals,
// frequency to two decimals, dissipation with all its digits.
std::string single_row(const std::tm& local, double relative_time, double temperature,
                       double frequency, double dissipation);

// Relative time to three decimals, temperature to two; then per overtone its frequency
// (two decimals) and its dissipation. A 0 is a value not there yet and leaves its field
// empty, so every field stays under its header; the pairs past the crystal's `overtones`
// that hold no value are left out, so a 10 MHz row ends after its three pairs.
std::string multi_row(const std::tm& local, double relative_time, double temperature,
                      const std::array<double, 5>& frequencies,
                      const std::array<double, 5>& dissipations, std::size_t overtones = 5);

// The run stamp "%Y-%b-%d_%H-%M-%S" with English month abbreviations whatever the locale.
std::string run_stamp(const std::tm& local);

} // namespace csv_rows
