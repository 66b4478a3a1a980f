/*
 * Turns one analysed sweep into a CSV line, including the clock text that line carries. row_text
 * calls clock_time for the stamp, and clock_time calls offset_text for the zone suffix. Nothing is
 * kept between calls and no file is opened here: the finished text goes back to the caller.
 */
#include "run_files/sweepsFile.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <cstdlib>
#include <limits>

#include "base/numberText.h"

namespace sweeps_file {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string offset_text(int seconds) {
    // The sign is taken first and only the magnitude is split, so -12600 s gives "-03:30";
    // splitting the signed value would put minus signs into the fields.
    const char sign = seconds < 0 ? '-' : '+';
    const int minutes = std::abs(seconds) / 60;
    return QString::asprintf("%c%02d:%02d", sign, minutes / 60, minutes % 60).toStdString();
}

} // namespace

std::string path_beside(const std::string& csv_path) {
    return sweeps_file_name::path_beside(csv_path);
}

std::string clock_time(double stamp_us) {
    if (!std::isfinite(stamp_us))
        return "nan";
    // The stamp counts the local wall clock as if it were UTC: its UTC fields are the local
    // time's, whose offset the time zone then gives.
    const QDateTime fields =
        QDateTime::fromMSecsSinceEpoch(qint64(std::floor(stamp_us / 1000.0)), Qt::UTC);
    const QDateTime local(fields.date(), fields.time(), Qt::LocalTime);
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")).toStdString() +
           offset_text(local.offsetFromUtc());
}

std::string row_text(const run::SweepFit& fit, double time_s) {
    using number_text::shortest;
    const auto fitted = [&fit](double value) { return shortest(fit.ok ? value : kNaN); };
    // Full width 2Γ over the frequency, in millionths: 50 Hz at 5 MHz gives 20. It is computed for
    // a failed fit too, where fitted() replaces whatever came out with nan.
    const double d_ppm = 2.0 * fit.gamma / fit.frequency * 1e6;
    return shortest(time_s) + ',' + clock_time(fit.stamp) + ',' + std::to_string(fit.overtone) +
           ',' + fitted(fit.frequency) + ',' + fitted(fit.frequency_sd) + ',' + fitted(fit.gamma) +
           ',' + fitted(fit.gamma_sd) + ',' + fitted(d_ppm) + ',' + shortest(fit.temperature) +
           ',' + (fit.ok ? '1' : '0') + ',' + fitted(fit.chi2_dof) + ',' +
           shortest(fit.threshold_frequency) + ',' + shortest(fit.threshold_width) + '\n';
}

} // namespace sweeps_file
