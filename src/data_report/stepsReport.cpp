/*
 * Finds the plateaus and changes of a run and reports them as JSON or as lines of text. of_file
 * does the computing: it loads the series, settles f0, passes the metadata's events to step_finder
 * as markers and, for a fitted source, solves a film for each plateau after the first. json_text
 * and table_lines format the finished report. films[k] belongs to plateaus[k]; the first plateau
 * is the reference, so its entry stays default. The source also decides the name under which
 * dissipation appears.
 */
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

// Used when neither the metadata nor the data gives a finite f0.
constexpr double kFallbackF0 = 5e6;

QJsonValue json_number(double v) {
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue();
}

// The standard error of a plateau's mean.
double mean_sd(double sd, std::size_t sweeps) {
    // An SD of 0.4 Hz over 16 sweeps gives 0.1 Hz. With no sweeps the error is unknown, hence NaN.
    return sweeps > 0 ? sd / std::sqrt(double(sweeps)) : NAN;
}

// Searches by overtone number, so it assumes nothing about the order of the list. Returns null
// when the plateau lacks n; the pointer is into p and must not outlive it.
const step_finder::OvertoneLevel* level_of(const step_finder::Plateau& p, int n) {
    for (const auto& o : p.overtones)
        if (o.n == n)
            return &o;
    return nullptr;
}

QJsonObject json_film(const films::FilmResult& f) {
    return {{"drho_ug_cm2", json_number(f.drho)},
            {"drho_sd_ug_cm2", json_number(f.drho_sd)},
            {"grho3_pa_g_cm3", json_number(f.grho3)},
            {"grho3_sd_pa_g_cm3", json_number(f.grho3_sd)},
            {"phi_deg", json_number(f.phi)},
            {"phi_sd_deg", json_number(f.phi_sd)},
            {"d_over_lambda3", json_number(f.d_over_lambda3)},
            {"ok", f.ok},
            {"note", QString::fromStdString(f.note)}};
}

// Reads steps.source, so in of_file it means something only once the steps have been moved into
// the report.
bool fitted(const StepsReport& r) {
    return r.steps.source == resonance_series::Source::kFit;
}

// The dissipation's name in keys and headings: D_n from the fit; the threshold chain's
// 0.3-dB width over f_n, which is not D, otherwise.
QString d_key(const StepsReport& r, const char* prefix, const char* suffix) {
    // With "delta_" and "_ppm" this gives delta_d_ppm for the fit and delta_w_over_f_ppm for the
    // threshold chain. Readers of the JSON must therefore expect either key.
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
    QJsonObject plateau{{"start_s", p.start_s},
                        {"end_s", p.end_s},
                        {"sauerbrey_ng_cm2", json_number(p.sauerbrey_ng_cm2)},
                        {"spread_f_over_n_hz", json_number(p.spread_hz)},
                        {"overtones", overtones}};
    // The index comes from the address of p, so p must be an element of r.steps.plateaus itself; a
    // copy would give a meaningless k.
    const auto k = std::size_t(&p - r.steps.plateaus.data());
    // The first plateau has no film of its own, and an empty films list, as from the threshold
    // chain, leaves the key out everywhere.
    if (k > 0 && k < r.films.size())
        plateau.insert("film", json_film(r.films[k]));
    return plateau;
}

QJsonObject json_change(const StepsReport& r, const step_finder::Change& c) {
    QJsonArray overtones;
    for (const auto& o : c.overtones)
        overtones.append(QJsonObject{{"n", o.n},
                                     {"delta_f_over_n_hz", json_number(o.delta_f_over_n_hz)},
                                     {d_key(r, "delta_", "_ppm"), json_number(o.delta_d_ppm)}});
    // A change without a label gets null, not an empty string.
    return {{"time_s", c.time_s},
            {"from_s", c.from_s},
            {"to_s", c.to_s},
            {"label", c.label.empty() ? QJsonValue() : QJsonValue(QString::fromStdString(c.label))},
            {"overtones", overtones}};
}

// pattern must hold exactly one conversion, and that for a double. A value that is not finite
// prints as a dash, which keeps its column filled.
std::string format(const char* pattern, double value) {
    if (!std::isfinite(value))
        return "-";
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    // A value that rounds to zero reads 0, whatever its sign.
    const std::string s = text;
    // With %.3f, -0.0002 prints as -0.000 and is returned as 0.000, while -0.001 has a digit other
    // than zero and keeps its sign.
    if (s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos)
        return s.substr(1);
    return s;
}

// Right-aligns the text: "12.5" in a width of 10 gets six spaces in front. Text that already fills
// the width gets one space, so it stays apart from its neighbour and the line grows instead of
// losing digits.
std::string cell(const std::string& text, int width) {
    return text.size() >= std::size_t(width)
               ? " " + text
               : std::string(std::size_t(width) - text.size(), ' ') + text;
}

// "film: dρ … µg/cm², |G*3|ρ … Pa·g/cm³, φ …°", the Sauerbrey dρ of a thin film, or why there
// is none.
std::string film_line(const films::FilmResult& f) {
    if (!f.ok)
        return "no film: " + f.note;
    std::string line = "dρ " + format("%.3f", f.drho) + "±" + format("%.3f", f.drho_sd) + " µg/cm²";
    // Without a determined modulus the line stops at the mass and gives the note as the reason;
    // grho3 and phi are not printed.
    if (!f.modulus_determined)
        return line + " (" + f.note + ")";
    return line + ", |G*3|ρ " + format("%.4g", f.grho3) + "±" + format("%.2g", f.grho3_sd) +
           " Pa·g/cm³, φ " + format("%.2f", f.phi) + "±" + format("%.2f", f.phi_sd) + "°, d/λ3 " +
           format("%.3f", f.d_over_lambda3);
}

} // namespace

// Converts the levels of plateau k into shifts per overtone and solves a film from them. There
// must be at least one plateau, since front() is taken first; a k past the end throws from at().
films::FilmResult plateau_film(const step_finder::Steps& steps, std::size_t k,
                               const FilmChoice& choice) {
    const step_finder::Plateau& first = steps.plateaus.front();
    const step_finder::Plateau& p = steps.plateaus.at(k);
    std::vector<films::OvertoneShift> shifts;
    for (const auto& o : p.overtones) {
        const step_finder::OvertoneLevel* ref = level_of(first, o.n);
        // An overtone missing from the first plateau has no reference, and one without both shifts
        // cannot be used. Each is dropped by itself, so the film is solved from those that remain.
        if (!ref || !std::isfinite(o.delta_f_over_n_hz) || !std::isfinite(o.delta_d_ppm))
            continue;
        const double n = o.n;
        // D_n is 2Γ_n / (n f0), so Γ_n is D_n n f0 / 2, with 1e-6 to take D out of ppm. For n = 3
        // and f0 = 5 MHz, 1 ppm is 7.5 Hz.
        const double gamma_per_ppm = n * steps.f0_hz / 2 * 1e-6;
        // The levels are per overtone number, so n brings back the full frequency shift. A shift
        // is the difference of two plateau means, so their standard errors add in squares: 0.03
        // and 0.04 Hz give 0.05 Hz, or 0.15 Hz at n = 3. A plateau with no sweeps makes the SD
        // NaN.
        shifts.push_back(
            {o.n, n * o.delta_f_over_n_hz,
             n * std::hypot(mean_sd(o.f_sd_hz, o.sweeps), mean_sd(ref->f_sd_hz, ref->sweeps)),
             gamma_per_ppm * o.delta_d_ppm,
             gamma_per_ppm *
                 std::hypot(mean_sd(o.d_sd_ppm, o.sweeps), mean_sd(ref->d_sd_ppm, ref->sweeps))});
    }
    return films::solve_film(shifts, choice.solve, choice.medium, steps.f0_hz);
}

// Fails when the run cannot be loaded or when the steps cannot be found; the second error gets the
// path in front. The metadata is read beside the CSV the loader found, which need not be the path
// given.
Result<StepsReport> of_file(const std::string& path, const step_finder::StepSettings& settings,
                            const FilmChoice& film) {
    const auto run = resonance_series::load(path, resonance_series::Choice::kBest);
    if (!run)
        return Result<StepsReport>::failure(run.error());
    const auto notes = run_metadata::read_notes(run->csv_path);
    StepsReport report;
    report.f0_from_metadata = notes.nominal_frequency_hz.has_value();
    double f0 = report.f0_from_metadata ? *notes.nominal_frequency_hz
                                        : shift_report::nominal_f0(run->series);
    // Must come before find, which takes f0, so that a NaN does not spread into the steps.
    if (!std::isfinite(f0))
        f0 = kFallbackF0;
    std::vector<step_finder::LabelledTime> markers;
    // An event without a finite time cannot be placed on the time axis and is left out of the
    // markers.
    for (const auto& event : notes.events)
        if (std::isfinite(event.time_s))
            markers.push_back({event.time_s, event.label});
    auto steps = step_finder::find(run->series, f0, markers, settings);
    if (!steps)
        return Result<StepsReport>::failure(path + ": " + steps.error());
    // Has to precede the calls of fitted and plateau_film below, which read the steps from the
    // report.
    report.steps = std::move(*steps);
    report.film_choice = film;
    // The threshold chain's width is not the resonance's: no film is solved from it.
    if (fitted(report)) {
        // Sized for all plateaus, the first included, so that the same k indexes both lists.
        report.films.resize(report.steps.plateaus.size());
        for (std::size_t k = 1; k < report.steps.plateaus.size(); ++k)
            report.films[k] = plateau_film(report.steps, k, film);
    }
    // The note goes into both outputs and tells the reader what the w_over_f names stand for.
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
    // The hold, the threshold, the film solution and the medium are written beside the results
    // they shaped. The last two appear even when no plateau has a film.
    QJsonObject doc{{"source", resonance_series::source_name(s.source)},
                    {"f0_hz", s.f0_hz},
                    {"f0_source", r.f0_from_metadata ? "metadata" : "nearest nominal"},
                    {"sauerbrey_overtone", s.mass_overtone},
                    {"hold_s", s.hold_s},
                    {"threshold_noise_sds", s.threshold},
                    {"noise", noise},
                    {"plateaus", plateaus},
                    {"changes", changes},
                    {"film_solve", QString::fromStdString(films::solve_name(r.film_choice.solve))},
                    {"medium", QString::fromStdString(r.film_choice.medium_name)},
                    {"rho_eta", r.film_choice.medium.rho_eta}};
    // The key is present only when there is something to say, as for the threshold chain.
    if (!r.note.empty())
        doc.insert("note", QString::fromStdString(r.note));
    return QJsonDocument(doc).toJson().toStdString();
}

std::vector<std::string> table_lines(const StepsReport& r) {
    const step_finder::Steps& s = r.steps;
    std::vector<std::string> lines;
    char text[256];
    // snprintf cuts the line at 255 characters instead of running past the buffer. The plural s is
    // dropped for a count of one: "2 plateaus and 1 change".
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
    // The 12 spaces stand over the row names below, and the widths must match those of the plateau
    // and change rows.
    std::string heading = "            " + cell("start_s", kNarrow) + cell("end_s", kNarrow) +
                          cell("mass_ng/cm2", 12) + cell("spread_Hz", kNarrow);
    // The overtone columns are headed in the order of s.noise, while the rows follow their own
    // overtone lists, so the columns line up when these list the same overtones in the same order.
    // For n = 3 the fit's headings are df3/3_Hz and dD3_ppm.
    for (const auto& o : s.noise) {
        const std::string n = std::to_string(o.n);
        heading += cell("df" + n + "/" + n + "_Hz", kWide) + cell("d" + d_name + n + "_ppm", kWide);
    }
    lines.push_back(heading + "  label");

    for (std::size_t k = 0; k < s.plateaus.size(); ++k) {
        const auto& p = s.plateaus[k];
        std::string line = "plateau " + std::to_string(k + 1);
        // Pads the name to the 12 characters left free in the heading. Plateaus and changes are
        // counted from 1 in the text, though k starts at 0.
        line.resize(12, ' ');
        line += cell(format("%.1f", p.start_s), kNarrow) + cell(format("%.1f", p.end_s), kNarrow) +
                cell(format("%.1f", p.sauerbrey_ng_cm2), 12) +
                cell(format("%.3f", p.spread_hz), kNarrow);
        // The ± here is the plateau's own SD, not the standard error of its mean that plateau_film
        // works with.
        for (const auto& o : p.overtones)
            line +=
                cell(format("%.3f", o.delta_f_over_n_hz) + "±" + format("%.3f", o.f_sd_hz), kWide) +
                cell(format("%.4f", o.delta_d_ppm) + "±" + format("%.4f", o.d_sd_ppm), kWide);
        lines.push_back(line);
        // Same test as in json_plateau: no film line for the first plateau, and none at all when
        // films is empty.
        if (k > 0 && k < r.films.size())
            lines.push_back("            film (" + films::solve_name(r.film_choice.solve) + ", " +
                            r.film_choice.medium_name + "): " + film_line(r.films[k]));
        // Change k is printed right after plateau k, which gives plateau 1, change 1, plateau 2
        // and so on. A plateau with no change at its index, such as the last, ends its turn here.
        if (k >= s.changes.size())
            continue;
        const auto& c = s.changes[k];
        line = "change " + std::to_string(k + 1);
        line.resize(12, ' ');
        // A change has no mass or spread; the blank cells hold those columns so that the shifts
        // stay under their headings.
        line += cell(format("%.1f", c.from_s), kNarrow) + cell(format("%.1f", c.to_s), kNarrow) +
                cell("", 12) + cell("", kNarrow);
        for (const auto& o : c.overtones)
            line += cell(format("%.3f", o.delta_f_over_n_hz), kWide) +
                    cell(format("%.4f", o.delta_d_ppm), kWide);
        // The label comes last and without a width, so its length cannot push any column aside.
        lines.push_back(line + "  " + c.label);
    }
    return lines;
}

} // namespace steps_report
