#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/quantities.h"
#include "data_stats/measurementTable.h"

// A measurement file in the layouts other analysis tools open: RheoQCM's CSV import, the
// QSense-style semicolon text, and our own tidy long format. Decimal point whatever the
// locale, LF line ends; a missing value is an empty field. No Qt.
namespace measurement_export {

enum class Format { rheoqcm, qsense, tidy };

// "rheoqcm", "qsense", "tidy"; nothing for any other name.
std::optional<Format> format_named(std::string_view name);
// What the default output's name ends in: "_rheoqcm.csv", "_qsense.txt", "_tidy.csv".
std::string file_suffix(Format format);

// Fixed-point text whatever the locale; a missing value is empty and a value that rounds to
// zero has no sign.
std::string fixed(double value, int decimals);

// Decimals kept: a millisecond of time, a hundredth of a degree, a millihertz, and 10^-4 ppm
// of dissipation, finer than the instrument resolves.
inline constexpr int kTimeDecimals = 3;
inline constexpr int kTemperatureDecimals = 2;
inline constexpr int kHzDecimals = 3;
inline constexpr int kPpmDecimals = 4;

// The tidy header, the same whichever estimate the rows hold.
const char* tidy_header();

// Writes the CSV's rows, the threshold chain's values: gamma and D are taken from its 0.3-dB
// width W as W / 2 and W / f, which are not the resonance's (velmora-cli says so); `reference`
// holds the reference values of table.overtones, in their order (shift_report::reference_means
// gives them).
void write(std::ostream& out, Format format, const measurement_table::Table& table,
           const std::vector<quantities::ResonanceValues>& reference);

} // namespace measurement_export
