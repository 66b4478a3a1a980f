#pragma once

#include <QStringList>

#include <cmath>
#include <optional>

#include "base/numberText.h"
#include "data_stats/shiftReport.h"

namespace cli {

// START and STOP in decimal seconds: finite, START not after STOP; nothing otherwise.
inline std::optional<shift_report::Interval> decimal_interval(const QString& start_text,
                                                              const QString& stop_text) {
    const auto start = number_text::parse(start_text.toStdString());
    const auto end = number_text::parse(stop_text.toStdString());
    if (!start || !end || !std::isfinite(*start) || !std::isfinite(*end) || *start > *end)
        return std::nullopt;
    return shift_report::Interval{*start, *end};
}

} // namespace cli
