#pragma once

#include <QStringList>

#include <cmath>
#include <optional>

#include "base/numberText.h"
#include "data_stats/shiftReport.h"

namespace cli {

// START and STOP in decimal seconds at args[at] and args[at + 1]: finite, START not after
// STOP; nothing otherwise.
inline std::optional<shift_report::Interval> decimal_interval(const QStringList& args, int at) {
    if (at + 1 >= args.size())
        return std::nullopt;
    const auto start = number_text::parse(args[at].toStdString());
    const auto end = number_text::parse(args[at + 1].toStdString());
    if (!start || !end || !std::isfinite(*start) || !std::isfinite(*end) || *start > *end)
        return std::nullopt;
    return shift_report::Interval{*start, *end};
}

} // namespace cli
