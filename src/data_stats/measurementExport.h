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

// Writes the table; `reference` holds the reference values of table.overtones, in their
// order (shift_report::reference_means gives them).
void write(std::ostream& out, Format format, const measurement_table::Table& table,
           const std::vector<quantities::ResonanceValues>& reference);

} // namespace measurement_export
