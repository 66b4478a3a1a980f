/*
 * Writes a run's description, results and events as a JSON file beside its CSV, and reads back the
 * few values later work needs. write goes through to_json and replaces the file; read_notes finds
 * the same file through path_for and takes the nominal frequency and the events. Unknown values
 * are mostly written as null, which the reader treats like a missing key. The key names read_notes
 * looks up must therefore stay the same as those written by to_json and events_array.
 */
#include "run_files/runMetadata.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "analysis/quantities.h"
#include "base/numberText.h"
#include "base/sweepLimits.h"
#include "common/atomicFile.h"

namespace run_metadata {
namespace {

// A default QJsonValue is null, so an unknown text stays distinct from a real one and the key is
// still present.
QJsonValue text_or_null(const std::string& text) {
    return text.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(text));
}

// JSON has no notation for NaN or infinity, so both become null.
QJsonValue number_or_null(double value) {
    return std::isfinite(value) ? QJsonValue(value) : QJsonValue();
}

QJsonObject sweep_object(const SweepPlan& plan) {
    return {{"n", quantities::overtone_number(plan.overtone)},
            {"name", QString::fromStdString(plan.name)},
            {"peak_hz", plan.peak},
            {"start_hz", plan.start},
            {"stop_hz", plan.stop},
            {"step_hz", plan.step},
            {"points", int(plan.grid.size())},
            {"savitzky_golay_window", plan.sg_window},
            {"spline_factor", plan.spline_factor}};
}

// Null means that no reference was set. A reference whose frequencies are all NaN still gives an
// object, with an empty overtone list.
QJsonValue reference_value(const Record& r) {
    if (!r.reference)
        return QJsonValue();
    QJsonArray overtones;
    for (std::size_t i = 0; i < r.reference->frequency.size(); ++i) {
        const double f = r.reference->frequency[i];
        // NaN marks a slot without a reference. It is left out, so readers must go by "n" and not
        // by the position in the list.
        if (std::isnan(f))
            continue;
        // Shares the index with frequency, so the two must cover the same slots.
        const double legacy = r.reference->legacy_dissipation[i];
        overtones.append(
            QJsonObject{{"n", quantities::overtone_number(int(i))},
                        {"frequency_hz", f},
                        {"dissipation", number_or_null(legacy)},
                        {"d_ppm", number_or_null(quantities::dissipation_ppm(legacy, f))}});
    }
    return QJsonObject{{"kind", "set by the user"},
                       {"set_at", text_or_null(r.reference_set_at)},
                       {"overtones", overtones}};
}

// An event with an unknown time is kept here with a null time, but read_notes passes over it when
// the file is read back.
QJsonArray events_array(const std::vector<Event>& events) {
    QJsonArray out;
    for (const Event& e : events)
        out.append(QJsonObject{{"time_s", number_or_null(e.time_s)},
                               {"clock_time", text_or_null(e.clock_time)},
                               {"label", QString::fromStdString(e.label)}});
    return out;
}

} // namespace

std::string now_iso8601() {
    const QDateTime now = QDateTime::currentDateTime();
    // Qt writes local time in ISO format without its offset. Converting to a fixed offset from UTC
    // adds it, for example +02:00, so the instant stays clear on a machine in another time zone.
    return now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs).toStdString();
}

std::string to_json(const Record& r) {
    QJsonArray peaks, overtones, sweeps;
    const run::Description& run = r.run;
    for (double p : run.calibrated_peaks)
        peaks.append(p);
    // Both lists are filled in the same pass, so entry i of "overtones" belongs to entry i of the
    // analysis "sweeps".
    for (const SweepPlan& plan : run.sweeps) {
        overtones.append(quantities::overtone_number(plan.overtone));
        sweeps.append(sweep_object(plan));
    }
    const bool multiscan = run.multiscan();
    // Empty for a single measurement and for a multiscan that is not averaged; the interval is
    // then null, and the rows text below tells the two cases apart.
    const std::optional<int> interval = run.averaging_interval();
    const QJsonObject sampling{
        {"mode", multiscan ? "multiscan" : "single"},
        {"interval_s", interval ? QJsonValue(*interval) : QJsonValue()},
        {"rows", !multiscan ? "one per result"
                 : interval ? "the mean of each overtone's results over the interval"
                            : "one per fundamental result"}};
    QJsonObject analysis_object{{"peak_threshold_db", r.threshold_db},
                                {"savitzky_golay_order", Constants::SG_order},
                                {"warm_up_results", Constants::environment},
                                {"sweeps", sweeps}};
    // The settings are written as text under their own keys. insert replaces an existing key, so a
    // setting named like one of the entries above would overwrite it.
    for (const analysis::SettingField& field : analysis::setting_fields())
        analysis_object.insert(field.key, QString::fromStdString(field.text(run.analysis)));
    // QJsonObject keeps its keys sorted, so the order of the entries here does not show in the
    // file.
    QJsonObject doc{
        {"program", QJsonObject{{"name", QString::fromStdString(Constants::app_title)},
                                {"version", QString::fromStdString(Constants::app_version)}}},
        {"firmware_version", text_or_null(run.firmware_version)},
        {"source", QString::fromStdString(Constants::app_sources[std::size_t(run.source)])},
        {"port", QString::fromStdString(run.port)},
        {"data_file", QString::fromStdString(r.data_file)},
        {"columns",
         QJsonObject{{"Frequency", "resonance frequency, Hz"},
                     {"Dissipation", "0.3-dB width / 10^6: the full width 0.3 dB below the "
                                     "smoothed maximum, a load-dependent fraction of the "
                                     "resonance's width; the fitted half-bandwidth and D of "
                                     "every sweep are in the sweeps file"},
                     {"Relative_time", "seconds since the first temperature"},
                     {"Temperature", "degrees Celsius"}}},
        {"crystal", QJsonObject{{"nominal_frequency_hz", run.nominal_frequency_hz > 0
                                                             ? QJsonValue(run.nominal_frequency_hz)
                                                             : QJsonValue()},
                                {"calibrated_peaks_hz", peaks}}},
        {"overtones", overtones},
        {"sampling", sampling},
        {"analysis", analysis_object},
        {"start_time", text_or_null(r.start_time)},
        {"stop_time", text_or_null(r.stop_time)},
        {"results_received", double(r.results_received)},
        {"rows_written", double(r.rows_written)},
        {"reference", reference_value(r)},
        {"events", events_array(r.events)},
    };
    // Unlike the unknown values above, an empty file name leaves its key out altogether, so a
    // reader has to allow for its absence.
    if (!r.archive_file.empty())
        doc.insert("archive_file", QString::fromStdString(r.archive_file));
    if (!r.sweeps_file.empty())
        doc.insert("sweeps_file", QString::fromStdString(r.sweeps_file));
    return QJsonDocument(doc).toJson(QJsonDocument::Indented).toStdString();
}

Status write(const std::string& path, const Record& record) {
    const QString file_path = QString::fromStdString(path);
    // Creates the folder and any missing parents first, since the file is to be placed in it. The
    // status returned is that of the replacement.
    QDir().mkpath(QFileInfo(file_path).absolutePath());
    return atomic_file::replace(path, to_json(record));
}

std::string path_for(const std::string& csv_path) {
    const std::string csv = ".csv";
    // The length is checked first because the subtraction would wrap for a path shorter than
    // ".csv". "a.csv" gives "a.json"; any other ending is kept, so "a.txt" gives "a.txt.json", and
    // the comparison is case-sensitive, so "a.CSV" gives "a.CSV.json".
    if (csv_path.size() >= csv.size() &&
        csv_path.compare(csv_path.size() - csv.size(), csv.size(), csv) == 0)
        return csv_path.substr(0, csv_path.size() - csv.size()) + ".json";
    return csv_path + ".json";
}

Notes read_notes(const std::string& csv_path) {
    Notes notes;
    QFile file(QString::fromStdString(path_for(csv_path)));
    // A missing or unreadable file gives empty notes and no error, so a CSV without metadata can
    // still be used.
    if (!file.open(QIODevice::ReadOnly))
        return notes;
    // Text that is not valid JSON gives an empty object. The lookups below then find nothing and
    // the notes stay empty, the same as for a missing file.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    // to_json writes null for an unknown frequency. That is not a number, so neither the value nor
    // the refusal is set; a refusal means that a number was there but out of range.
    const QJsonValue f0 = root.value("crystal").toObject().value("nominal_frequency_hz");
    // Every shift and mass derived from the run scales with it: an absurd one is not used.
    if (f0.isDouble() && sweep_limits::nominal_fits(f0.toDouble()))
        notes.nominal_frequency_hz = f0.toDouble();
    else if (f0.isDouble())
        notes.refused = "the metadata's nominal_frequency_hz " +
                        number_text::shortest(f0.toDouble()) +
                        " lies outside the 1-100 MHz of this instrument's crystals: not used";
    for (const QJsonValue& item : root.value("events").toArray()) {
        const QJsonObject event = item.toObject();
        const QJsonValue time = event.value("time_s");
        // An event without a numeric time has no place on the time axis and is skipped. A null or
        // missing clock time or label becomes an empty string.
        if (time.isDouble())
            notes.events.push_back({time.toDouble(),
                                    event.value("clock_time").toString().toStdString(),
                                    event.value("label").toString().toStdString()});
    }
    return notes;
}

// Reads and parses the file on each call. An empty result covers both an unknown and a refused
// frequency; a caller that needs the reason must use read_notes.
std::optional<double> nominal_frequency_hz(const std::string& csv_path) {
    return read_notes(csv_path).nominal_frequency_hz;
}

} // namespace run_metadata
