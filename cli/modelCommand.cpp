/*
 * Solves a film or a bulk medium from each row of frequency shifts, writes the solutions as a CSV
 * and, on request, prints their averages as JSON. The shared state is a ModelRequest: the option
 * closures fill it, then the default output and the chosen f0 complete it. Conflicting options,
 * the output's name and missing overtones are checked before a row is solved. One pass over the
 * rows then feeds both the CSV text and the summary. The CSV is saved first; after that notes go
 * to stderr, and the path or the JSON object to stdout.
 */
#include "options.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <optional>
#include <string>

#include "base/numberText.h"
#include "base/printableText.h"
#include "common/numberTable.h"
#include "data_report/modelRun.h"
#include "data_report/modelSolutions.h"
#include "data_stats/shiftTable.h"
#include "data_stats/sweepsTable.h"
#include "decimalInterval.h"
#include "filmOptions.h"
#include "modelSummary.h"
#include "runFileGuard.h"

namespace cli {

using namespace model_solutions;

namespace {

// What the command line asked for. The two given flags are needed because the settings alone
// cannot tell a default from an explicit choice. An empty f0_hz or reference leaves the choice to
// the code that reads the table, and an empty interval takes in all rows.
struct ModelRequest {
    QString path, out;
    ModelSettings settings;
    bool solve_given = false, model_given = false, json = false;
    std::string medium_name = "air";
    std::optional<double> f0_hz;
    std::optional<shift_report::Interval> reference, interval;
};

// The match is exact and case-sensitive, so Fit is refused. ModelKind::solve has no name in the
// table and cannot be chosen through --model.
Status take_model(const QString& name, ModelRequest& request) {
    static const std::pair<const char*, ModelKind> kinds[] = {
        {"fit", ModelKind::fit}, {"voigt", ModelKind::voigt}, {"bulk", ModelKind::bulk}};
    for (const auto& [text, kind] : kinds)
        if (name == text) {
            request.settings.kind = kind;
            request.model_given = true;
            return Status::success();
        }
    return Status::failure("--model is fit, voigt or bulk");
}

// A positive finite number.
std::function<Status(const QStringList&)> positive(double& into, const std::string& why) {
    // The reason is copied into the closure but the target is a reference, so the target must
    // still exist when the option is parsed.
    return [&into, why](const QStringList& values) {
        const auto value = number_text::parse(values[0].toStdString());
        // isfinite is needed beside the sign test: NaN <= 0 is false, so a NaN would pass that
        // test alone.
        if (!value || !std::isfinite(*value) || *value <= 0)
            return Status::failure(why);
        into = *value;
        return Status::success();
    };
}

// Shared by --reference and --interval, which differ in name, help and target. The reason is built
// once from the name and serves both a bad pair and a missing value.
Option interval_option(const QString& name, const std::string& help,
                       std::optional<shift_report::Interval>& into) {
    const std::string why =
        name.toStdString() + " needs START and STOP in seconds, START not after STOP";
    return {name,
            {"START", "STOP"},
            help,
            [why, &into](const QStringList& values) {
                // Assigned before it is tested, so a bad pair also clears an interval taken
                // earlier; the failure returned then ends the parsing.
                into = decimal_interval(values[0], values[1]);
                return into ? Status::success() : Status::failure(why);
            },
            why};
}

// "<input without .csv>_model.csv"; a run's per-sweep results file stands for its CSV.
QString default_output(const QString& input) {
    QString stem = sweeps_table::is_sweeps_file(input.toStdString())
                       ? QString::fromStdString(sweeps_table::csv_path_of(input.toStdString()))
                       : input;
    // Both run.csv and run.CSV give run_model.csv. A name without that ending is kept whole:
    // run.txt gives run.txt_model.csv.
    if (stem.endsWith(".csv", Qt::CaseInsensitive))
        stem.chop(4);
    return stem + "_model.csv";
}

std::string overtone_list(const std::vector<int>& overtones) {
    std::string text;
    // The separator goes before each number but the first, so 3, 5 and 7 read "3, 5, 7" and an
    // empty list gives an empty text.
    for (int n : overtones)
        text += (text.empty() ? "" : ", ") + std::to_string(n);
    return text;
}

// The overtones the solution names that the file lacks; empty when it has them all.
std::string missing_overtones(const ModelRequest& request, const std::vector<int>& overtones) {
    const std::vector<int> missing = model_run::missing_overtones(request.settings, overtones);
    if (missing.empty())
        return {};
    return "the solution " + films::solve_name(request.settings.solve) + " needs overtone " +
           overtone_list(missing) + ", which the file has no shifts of (it has " +
           overtone_list(overtones) + "); choose others with --solve N1:N2,N3";
}

// Where f0 came from, for the user.
std::string choose_f0(ModelRequest& request, const shift_table::ShiftTable& table) {
    // Also stores the chosen frequency in the settings, so this must run before the rows are
    // solved. The hint to give --f0 is added only when the value was assumed.
    const model_run::F0 f0 = model_run::choose_f0(table, request.f0_hz);
    request.settings.f0_hz = f0.hz;
    return f0.assumed ? f0.from + " (give --f0 HZ)" : f0.from;
}

QJsonValue interval_json(const std::optional<shift_report::Interval>& interval) {
    // No interval becomes JSON null, while 0 to 60 s becomes [0, 60].
    if (!interval)
        return QJsonValue();
    return QJsonArray{interval->start, interval->end};
}

int model(const QStringList& args) {
    ModelRequest request;
    Syntax syntax(kModel);
    syntax.positionals = {{"FILE",
                           "a run's measurement CSV with its per-sweep results file beside it, "
                           "that file itself, a tidy export, or a file in the RheoQCM layout",
                           &request.path, "a file is required"}};
    syntax.options = {
        solve_option("the film from Δf at N1 and N2 and ΔΓ at N3 (default 3:5,3)",
                     request.settings.solve, &request.solve_given),
        {"--model",
         {"fit|voigt|bulk"},
         "instead: the film fitted over all overtones, a Kelvin-Voigt film, or the bulk medium",
         [&](const QStringList& values) { return take_model(values[0], request); },
         "--model is fit, voigt or bulk"},
        medium_option(request.settings.medium, request.medium_name),
        interval_option("--reference",
                        "the interval whose means the shifts are taken against; default: a "
                        "run's 0 to 60 s, a file's own reference",
                        request.reference),
        {"--density",
         {"G_CM3"},
         "the Voigt film's density in g/cm³ (default 1.0)",
         positive(request.settings.density_g_cm3, "--density needs a positive number"),
         "--density needs the film's density in g/cm³"},
        {"--f0",
         {"HZ"},
         "the fundamental frequency; default: the run's nominal crystal frequency, else 5 MHz",
         [&](const QStringList& values) {
             // Parsed into a plain double first, because positive cannot write into an optional. A
             // refused value leaves f0_hz untouched.
             double f0 = 0;
             const Status taken = positive(f0, "--f0 needs a positive frequency in Hz")(values);
             if (taken)
                 request.f0_hz = f0;
             return taken;
         },
         "--f0 needs a frequency in Hz"},
        {"-o",
         {"OUT"},
         "the output CSV; default: <FILE without .csv>_model.csv",
         keep(request.out),
         "-o needs the output file"},
        {"--json",
         {},
         "also the solutions' means over --interval as one JSON object",
         set(request.json)},
        interval_option("--interval", "with --json: the interval to average; default: all rows",
                        request.interval),
    };
    // With this set, accept reports a bad argument through fail, giving the reason without the
    // usage line.
    syntax.refuse = [](const std::string& why) { return fail(kModel, why); };
    if (const auto exit = accept(syntax, args))
        return *exit;
    // Options may come in any order, so those that exclude or need one another can be judged only
    // once all are read.
    if (request.solve_given && request.model_given)
        return fail(kModel, "give either --solve or --model, not both");
    if (request.interval && !request.json)
        return fail(kModel, "--interval goes with --json");

    if (request.out.isEmpty())
        request.out = default_output(request.path);
    // Never over the file read or a file of its run, however the paths name them.
    const std::string read = request.path.toStdString();
    // The guard is asked about the run's CSV, so the path of a per-sweep file is first mapped back
    // to it.
    auto run_files = run_file_guard::files_of_run(
        sweeps_table::is_sweeps_file(read) ? QString::fromStdString(sweeps_table::csv_path_of(read))
                                           : request.path);
    // The input may also be a tidy export or a RheoQCM file, so it is protected by its own path
    // too.
    run_files.push_back({request.path, "the file read"});
    if (const auto refused = run_file_guard::refusal(request.out, run_files))
        return fail(kModel, "the output would overwrite a file of the run: " + *refused);

    const auto table = shift_table::load(request.path.toStdString(), request.reference);
    if (!table) {
        // The hint hangs on the words "reference interval" in the loader's error. Rewording that
        // message would drop the hint without any build error.
        const bool reference = table.error().find("reference interval") != std::string::npos;
        return fail(kModel, table.error() +
                                (reference ? " Choose another with --reference START STOP." : ""));
    }
    if (const std::string missing = missing_overtones(request, table->overtones); !missing.empty())
        return fail(kModel, missing);
    const std::string f0_from = choose_f0(request, *table);

    const ModelSettings& settings = request.settings;
    ModelSummary summary(settings.kind);
    std::string text = model_header(settings.kind) + '\n';
    // Reserves 96 characters a row to spare repeated growth. It is no limit: longer lines only
    // make the string grow again.
    text.reserve(table->rows.size() * 96);
    // Each solved row goes into the CSV, but the summary takes just those inside --interval, both
    // ends included. With 10 to 20, the rows at 10 and 20 s count and one at 20.5 s does not.
    model_run::solve_rows(*table, settings, [&](double time_s, const ModelRow& solved) {
        append_model_line(text, settings.kind, time_s, solved);
        if (!request.interval ||
            (time_s >= request.interval->start && time_s <= request.interval->end))
            summary.add(solved);
    });
    // The whole CSV is in memory by now. Nothing is printed before it is saved, so a path or JSON
    // object on stdout means that the file was written.
    if (const Status saved = number_table_text::write_atomically(request.out.toStdString(), text);
        !saved)
        return fail(kModel, saved.error());

    const auto note = [](const std::string& line) {
        // The reference's text comes from the run's own files.
        std::cerr << "velmora-cli model: " << printable_text(line) << '\n';
    };
    // Ten significant digits keep a frequency readable: 5000000 prints in full, where Qt's default
    // of six would give 5e+06.
    note("f0 = " + QString::number(settings.f0_hz, 'g', 10).toStdString() + " Hz, " + f0_from);
    note(std::string("shifts of the ") + shift_table::origin_name(table->origin) + " " +
         table->reference);
    if (table->assumed_sd)
        note("the file holds no uncertainties: every Δf and ΔΓ is taken as ±" +
             number_text::shortest(films::kAssumedShiftSdHz) + " Hz");
    for (const std::string& warning : table->warnings)
        note(warning);

    // Without --json the path is all of stdout; with it the path moves into the document's
    // "output" entry.
    if (!request.json) {
        std::cout << request.out.toStdString() << std::endl;
        return 0;
    }
    // Starts from the summary's counts and quantities and adds the settings behind them. insert
    // replaces an entry of the same name, so the keys used below must differ from the names of the
    // quantities.
    QJsonObject doc = summary.json();
    doc.insert("input", request.path);
    doc.insert("layout", shift_table::origin_name(table->origin));
    doc.insert("output", request.out);
    // Just one of "solve" and "model" appears, so a reader can tell the kind of solution by which
    // key is there.
    if (settings.kind == ModelKind::solve)
        doc.insert("solve", QString::fromStdString(films::solve_name(settings.solve)));
    else
        doc.insert("model", settings.kind == ModelKind::fit     ? "fit"
                            : settings.kind == ModelKind::voigt ? "voigt"
                                                                : "bulk");
    doc.insert("medium", QString::fromStdString(request.medium_name));
    doc.insert("rho_eta", settings.medium.rho_eta);
    if (settings.kind == ModelKind::voigt)
        doc.insert("density_g_cm3", settings.density_g_cm3);
    doc.insert("f0_hz", settings.f0_hz);
    doc.insert("f0_from", QString::fromStdString(f0_from));
    doc.insert("reference", QString::fromStdString(table->reference));
    // The key is present only when the uncertainties were assumed; its absence means the file held
    // its own.
    if (table->assumed_sd)
        doc.insert("assumed_sd_hz", films::kAssumedShiftSdHz);
    // Null here says that all rows were averaged.
    doc.insert("interval", interval_json(request.interval));
    QJsonArray warnings;
    for (const std::string& warning : table->warnings)
        warnings.append(QString::fromStdString(warning));
    // Inserted even when empty, so a reader can rely on finding an array.
    doc.insert("warnings", warnings);
    // toJson ends its indented text with a line break, so none is added. Its temporary byte array
    // lives to the end of this statement, which is as long as constData is used.
    std::cout << QJsonDocument(doc).toJson().constData();
    std::cout.flush();
    return 0;
}

} // namespace

const Subcommand kModel{"model",
                        "the film (dρ, |G*|ρ, φ), a Kelvin-Voigt film or the bulk medium from the "
                        "shifts of several overtones, row by row",
                        model};

} // namespace cli
