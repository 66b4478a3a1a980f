/*
 * Builds the shift report of one run between two intervals and writes it as JSON. of_table turns a
 * measurement table into a series and hands it to of_series, which picks f0, has shift_report
 * compute the shifts and adds an Allan curve per overtone on request. json_text reads the finished
 * result and computes nothing new. The overtones and the curves are tied by position alone, so
 * skipping an entry in one list means skipping it in the other.
 */
#include "data_report/fileReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "run_files/runMetadata.h"

namespace file_report {

namespace {

// JSON has no NaN: a value that is not there is null.
QJsonValue json_number(double v) {
    // A default QJsonValue is null, so infinities become null as well as NaN, and the key stays in
    // the object.
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue();
}

QJsonArray json_numbers(const std::vector<double>& values) {
    QJsonArray out;
    for (const double v : values)
        out.append(json_number(v));
    return out;
}

QJsonObject json_summary(const interval_summary::Summary& s) {
    return {{"mean_f_hz", json_number(s.mean)},
            {"sd_f_hz", json_number(s.sd)},
            {"drift_hz_per_h", json_number(s.drift_per_hour)},
            {"rows", qint64(s.rows)}};
}

} // namespace

Result<FileReport> of_table(const measurement_table::Table& table, const std::string& csv_path,
                            const Request& request) {
    return of_series(resonance_series::of_measurements(table), csv_path, request);
}

Result<FileReport> of_series(const resonance_series::Series& series, const std::string& csv_path,
                             const Request& request) {
    const auto stated = run_metadata::nominal_frequency_hz(csv_path);
    // The frequency stated in the metadata wins; nominal_f0 is asked only when there is none.
    const double f0 = stated ? *stated : shift_report::nominal_f0(series);
    auto report = shift_report::report(series, request.initial, request.final, f0, request.mass);
    if (!report)
        return Result<FileReport>::failure(report.error());
    FileReport out;
    out.report = std::move(*report);
    out.f0_from_metadata = stated.has_value();
    // Every overtone of the report gets a curve, with none skipped, so allan[i] stays the curve of
    // overtones[i]. Without the request the list stays empty.
    if (request.allan)
        for (const auto& o : out.report.overtones) {
            const auto* values = series.overtone(o.n);
            out.allan.push_back(allan_deviation::of_interval(
                values->time_s, values->frequency, request.initial.start, request.initial.end));
        }
    return out;
}

std::string json_text(const FileReport& file) {
    const shift_report::ShiftReport& r = file.report;
    QJsonArray overtones;
    for (std::size_t i = 0; i < r.overtones.size(); ++i) {
        const auto& o = r.overtones[i];
        QJsonObject item{{"n", o.n},
                         {"delta_f_hz", json_number(o.shifts.delta_f)},
                         {"delta_f_over_n_hz", json_number(o.shifts.delta_f_over_n)},
                         {"sauerbrey_ng_cm2", json_number(o.sauerbrey_ng_cm2)},
                         {"initial", json_summary(o.initial)},
                         {"final", json_summary(o.final)}};
        // An item has either the two dissipation keys or delta_width_hz, so a reader must look at
        // "source" first.
        if (r.source == resonance_series::Source::kFit) {
            item.insert("delta_gamma_hz", json_number(o.shifts.delta_gamma));
            item.insert("delta_d_ppm", json_number(o.shifts.delta_d_ppm));
        } else {
            item.insert("delta_width_hz", json_number(o.delta_width_hz));
        }
        // False for every i when no curves were asked for: the "allan" key is then absent, not
        // null.
        if (i < file.allan.size()) {
            const auto& curve = file.allan[i];
            // With no tau points tau0_s is null, whatever tau0 holds.
            item.insert("allan",
                        QJsonObject{{"tau_s", json_numbers(curve.tau)},
                                    {"adev_hz", json_numbers(curve.adev)},
                                    {"tau0_s",
                                     curve.tau.empty() ? QJsonValue() : json_number(curve.tau0)}});
        }
        overtones.append(item);
    }
    // This value is a string or a number in the output; both branches are wrapped so that the
    // conditional has one type.
    const QJsonValue used = r.sauerbrey_overtone == shift_report::MassFrom::kFit
                                ? QJsonValue("fit")
                                : QJsonValue(r.sauerbrey_overtone);
    const QJsonObject doc{{"f0_hz", json_number(r.f0)},
                          {"f0_source", file.f0_from_metadata ? "metadata" : "nearest nominal"},
                          {"overtones", overtones},
                          {"sauerbrey_ng_cm2", json_number(r.sauerbrey_ng_cm2)},
                          {"sauerbrey_overtone", used},
                          {"source", resonance_series::source_name(r.source)}};
    return QJsonDocument(doc).toJson().toStdString();
}

} // namespace file_report
