#include "data_report/stepsReport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>

#include "data_stats/resonanceSeries.h"
#include "data_stats/shiftReport.h"
#include "run_files/runMetadata.h"

namespace steps_report {

namespace {

constexpr double kFallbackF0 = 5e6;

QJsonValue json_number(double v) {
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue();
}

bool fitted(const StepsReport& r) {
    return r.steps.source == resonance_series::Source::kFit;
}

// The dissipation's name in keys and headings: D_n from the fit; the threshold chain's
// 0.3-dB width over f_n, which is not D, otherwise.
QString d_key(const StepsReport& r, const char* prefix, const char* suffix) {
    return QString(prefix) + (fitted(r) ? "d" : "w_over_f") + suffix;
}

QJsonObject json_plateau(const StepsReport& r, const step_finder::Plateau& p) {
    QJsonArray overtones;
    for (const auto& o : p.overtones)
        overtones.append(QJsonObject{{"n", o.n},
                                     {"delta_f_over_n_hz", json_number(o.delta_f_over_n_hz)},
                                     {"sd_f_over_n_hz", json_number(o.f_sd_hz)},
                                     {d_key(r, "delta_", "_ppm"), json_number(o.delta_d_ppm)},
                                     {d_key(r, "sd_", "_ppm"), json_number(o.d_sd_ppm)},
                                     {"sweeps", qint64(o.sweeps)}});
    // Film properties of the plateau join these keys once the film models solve them.
    return {{"start_s", p.start_s},
            {"end_s", p.end_s},
            {"sauerbrey_ng_cm2", json_number(p.sauerbrey_ng_cm2)},
            {"spread_f_over_n_hz", json_number(p.spread_hz)},
            {"overtones", overtones}};
}

QJsonObject json_change(const StepsReport& r, const step_finder::Change& c) {
    QJsonArray overtones;
    for (const auto& o : c.overtones)
        overtones.append(QJsonObject{{"n", o.n},
                                     {"delta_f_over_n_hz", json_number(o.delta_f_over_n_hz)},
                                     {d_key(r, "delta_", "_ppm"), json_number(o.delta_d_ppm)}});
    return {{"time_s", c.time_s},
            {"from_s", c.from_s},
            {"to_s", c.to_s},
            {"label", c.label.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(c.label))},
            {"overtones", overtones}};
}

std::string format(const char* pattern, double value) {
    if (!std::isfinite(value))
        return "-";
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    // A value that rounds to zero reads 0, whatever its sign.
    const std::string s = text;
    if (s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos)
        return s.substr(1);
    return s;
}

std::string cell(const std::string& text, int width) {
    return text.size() >= std::size_t(width)
               ? " " + text
               : std::string(std::size_t(width) - text.size(), ' ') + text;
}

} // namespace

Result<StepsReport> of_file(const std::string& path, const step_finder::StepSettings& settings) {
    const auto run = resonance_series::load(path, resonance_series::Choice::kBest);
    if (!run)
        return Result<StepsReport>::failure(run.error());
    const auto notes = run_metadata::read_notes(run->csv_path);
    StepsReport report;
    report.f0_from_metadata = notes.nominal_frequency_hz.has_value();
    double f0 = report.f0_from_metadata ? *notes.nominal_frequency_hz
                                        : shift_report::nominal_f0(run->series);
    if (!std::isfinite(f0))
        f0 = kFallbackF0;
    std::vector<step_finder::LabelledTime> markers;
    for (const auto& event : notes.events)
        if (std::isfinite(event.time_s))
            markers.push_back({event.time_s, event.label});
    auto steps = step_finder::find(run->series, f0, markers, settings);
    if (!steps)
        return Result<StepsReport>::failure(path + ": " + steps.error());
    report.steps = std::move(*steps);
    if (!fitted(report))
        report.note = "the run has no per-sweep results file, so its steps are of the threshold "
                      "chain's values: w_over_f is its 0.3-dB width over f_n, not D_n";
    return report;
}

std::string json_text(const StepsReport& r) {
    const step_finder::Steps& s = r.steps;
    QJsonArray noise, plateaus, changes;
    for (const auto& n : s.noise)
        noise.append(QJsonObject{{"n", n.n},
                                 {"f_over_n_hz", json_number(n.f_over_n_hz)},
                                 {d_key(r, "", "_ppm"), json_number(n.d_ppm)}});
    for (const auto& p : s.plateaus)
        plateaus.append(json_plateau(r, p));
    for (const auto& c : s.changes)
        changes.append(json_change(r, c));
    QJsonObject doc{{"source", resonance_series::source_name(s.source)},
                    {"f0_hz", s.f0_hz},
                    {"f0_source", r.f0_from_metadata ? "metadata" : "nearest nominal"},
                    {"sauerbrey_overtone", s.mass_overtone},
                    {"hold_s", s.hold_s},
                    {"threshold_noise_sds", s.threshold},
                    {"noise", noise},
                    {"plateaus", plateaus},
                    {"changes", changes}};
    if (!r.note.empty())
        doc.insert("note", QString::fromStdString(r.note));
    return QJsonDocument(doc).toJson().toStdString();
}

std::vector<std::string> table_lines(const StepsReport& r) {
    const step_finder::Steps& s = r.steps;
    std::vector<std::string> lines;
    char text[256];
    std::snprintf(text, sizeof text,
                  "%zu plateau%s and %zu change%s from the %s; f0 %.0f Hz (%s), hold %.0f s, "
                  "threshold %g noise SDs",
                  s.plateaus.size(), s.plateaus.size() == 1 ? "" : "s", s.changes.size(),
                  s.changes.size() == 1 ? "" : "s",
                  fitted(r) ? "fitted resonance of every sweep" : "threshold chain's values",
                  s.f0_hz, r.f0_from_metadata ? "metadata" : "nearest nominal", s.hold_s,
                  s.threshold);
    lines.push_back(text);
    if (!r.note.empty())
        lines.push_back("note: " + r.note);
    const std::string d_name = fitted(r) ? "D" : "W/f";
    std::string noise = "noise per sweep:";
    for (const auto& n : s.noise)
        noise += "  n=" + std::to_string(n.n) + " " + format("%.3f", n.f_over_n_hz) + " Hz " +
                 format("%.4f", n.d_ppm) + " ppm";
    lines.push_back(noise);

    constexpr int kWide = 18, kNarrow = 10;
    std::string heading = "            " + cell("start_s", kNarrow) + cell("end_s", kNarrow) +
                          cell("mass_ng/cm2", 12) + cell("spread_Hz", kNarrow);
    for (const auto& o : s.noise) {
        const std::string n = std::to_string(o.n);
        heading += cell("df" + n + "/" + n + "_Hz", kWide) + cell("d" + d_name + n + "_ppm", kWide);
    }
    lines.push_back(heading + "  label");

    for (std::size_t k = 0; k < s.plateaus.size(); ++k) {
        const auto& p = s.plateaus[k];
        std::string line = "plateau " + std::to_string(k + 1);
        line.resize(12, ' ');
        line += cell(format("%.1f", p.start_s), kNarrow) + cell(format("%.1f", p.end_s), kNarrow) +
                cell(format("%.1f", p.sauerbrey_ng_cm2), 12) +
                cell(format("%.3f", p.spread_hz), kNarrow);
        for (const auto& o : p.overtones)
            line +=
                cell(format("%.3f", o.delta_f_over_n_hz) + "±" + format("%.3f", o.f_sd_hz), kWide) +
                cell(format("%.4f", o.delta_d_ppm) + "±" + format("%.4f", o.d_sd_ppm), kWide);
        lines.push_back(line);
        if (k >= s.changes.size())
            continue;
        const auto& c = s.changes[k];
        line = "change " + std::to_string(k + 1);
        line.resize(12, ' ');
        line += cell(format("%.1f", c.from_s), kNarrow) + cell(format("%.1f", c.to_s), kNarrow) +
                cell("", 12) + cell("", kNarrow);
        for (const auto& o : c.overtones)
            line += cell(format("%.3f", o.delta_f_over_n_hz), kWide) +
                    cell(format("%.4f", o.delta_d_ppm), kWide);
        lines.push_back(line + "  " + c.label);
    }
    return lines;
}

} // namespace steps_report
