#pragma once

#include <istream>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "data_stats/shiftTableColumns.h"

// The text layouts shift_table reads besides a run: our tidy export (one row per time and
// overtone) and the RheoQCM layout (one row per time: t(s), delf{n} and delg{n}, or absolute
// freq{n} and gamma{n}). Neither holds uncertainties. No Qt.
namespace shift_table_text {

enum class TextLayout { tidy, rheoqcm };

// The layout a header line names; nothing for any other header.
std::optional<TextLayout> layout_of(std::string_view header);

// The rows after `header`; errors name the file `path`. The tidy export's rows of one time
// (or one cycle of sweeps: its overtones rising) make one row, whose ΔΓ_n comes from Γ_n and
// the reference it implies: Γ_ref = (D - ΔD)(f - Δf) / 2 · 1e-6.
Result<shift_table::ShiftColumns> read(std::istream& in, std::string_view header, TextLayout layout,
                                       const std::string& path);

} // namespace shift_table_text
