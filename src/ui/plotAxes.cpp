/*
 * Turns axis tick values into label text, times of day for DateAxis and whole numbers for
 * NonScientificAxis. Both overrides ignore the locale, format and precision they are given and
 * pass the ticks to a static function that needs no plot. Each result holds one label per tick,
 * blank ones included.
 */
#include "ui/plotAxes.h"

#include <cmath>
#include <cstdint>
#include <optional>

namespace {

// Calendar years 1 to 9999 bound the time stamps a date can be formed from.
constexpr double kFirstSecond = -62135596800.0;
constexpr double kLastSecond = 253402300799.0;
constexpr std::int64_t kSecondsPerDay = 86400;

std::optional<QString> time_of_day(double microseconds) {
    if (!std::isfinite(microseconds))
        return std::nullopt;
    // Round to whole microseconds first (half to even), as a time stamp is stored.
    const double us = std::nearbyint(microseconds);
    // Floor rather than truncation keeps times before the epoch in the right second: -1
    // microsecond falls in second -1. The range check must precede the integer cast, which is
    // undefined for values that do not fit.
    const double seconds = std::floor(us / 1e6);
    if (seconds < kFirstSecond || seconds > kLastSecond)
        return std::nullopt;
    std::int64_t second = static_cast<std::int64_t>(seconds) % kSecondsPerDay;
    // The remainder of a negative number is negative in C++: -1 becomes 86399, shown as 23:59:59.
    if (second < 0)
        second += kSecondsPerDay;
    return QStringLiteral("%1:%2:%3")
        .arg(second / 3600, 2, 10, QLatin1Char('0'))
        .arg(second / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(second % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QVector<QString> DateAxis::labels(const QVector<double>& ticks) {
    QVector<QString> result;
    result.reserve(ticks.size());
    for (double tick : ticks) {
        const auto text = time_of_day(tick);
        if (!text)
            return QVector<QString>(ticks.size());
        result.append(*text);
    }
    return result;
}

QVector<QString> DateAxis::createLabelVector(const QVector<double>& ticks, const QLocale&, QChar,
                                             int) {
    return labels(ticks);
}

// Zoomed in below one hertz, neighbouring ticks can share a label: 10.2 and 10.4 both read 10. A
// value that is not finite blanks its own label only.
QString NonScientificAxis::label(double tick) {
    if (!std::isfinite(tick))
        return QString();
    // Adding 0.0 turns a truncated -0 into 0, so no lone minus sign appears.
    return QString::number(std::trunc(tick) + 0.0, 'f', 0);
}

QVector<QString> NonScientificAxis::labels(const QVector<double>& ticks) {
    QVector<QString> result;
    result.reserve(ticks.size());
    for (double tick : ticks)
        result.append(label(tick));
    return result;
}

QVector<QString> NonScientificAxis::createLabelVector(const QVector<double>& ticks, const QLocale&,
                                                      QChar, int) {
    return labels(ticks);
}
