/*
 * Compares two time intervals of one measurement in one of two forms, which the presence of --json
 * decides. The command describes both forms, and accept parses the arguments against the chosen
 * one, whose option callbacks write straight into the command's local variables. Only then does a
 * report function load the file: the plain form prints text lines as it goes, while the JSON form
 * finishes all its checks before it prints one object. A failure at any stage becomes the exit
 * status that fail returns.
 */
#include "options.h"

#include <iostream>
#include <string>

#include "data_report/fileReport.h"
#include "data_stats/intervalStats.h"
#include "data_stats/multiscanCsv.h"
#include "data_stats/resonanceSeries.h"
#include "data_stats/sweepsTable.h"
#include "decimalInterval.h"

namespace cli {

namespace {

// Both forms attach this same text to --initial and --final, so the wording stays alike whichever
// form is parsed.
constexpr const char* kBoth = "both --initial and --final are required";

void print(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        std::cout << line << '\n';
}

// Whole seconds within the viewer's spin box range.
bool seconds(const QString& text, int maximum, double& out) {
    bool ok = false;
    // A text with a fraction such as "12.5" does not convert, so ok turns false. On any refusal
    // out keeps its former value.
    const long long value = text.toLongLong(&ok);
    if (!ok || value < 0 || value > maximum)
        return false;
    out = double(value);
    return true;
}

// --initial or --final as the viewer's spin boxes take them.
Option whole_seconds(const QString& name, double& start, double& stop) {
    // The callback runs after this function has returned, so it holds its own copy of the name but
    // only references to start and stop. Those variables must outlive the parsing. Dropping the
    // first two characters turns "--initial" into "initial" for the help text.
    return {name,
            {"START", "STOP"},
            "the " + name.mid(2).toStdString() + " interval in whole seconds",
            [name, &start, &stop](const QStringList& values) {
                if (!seconds(values[0], 1000000, start) || !seconds(values[1], 1000000000, stop))
                    return Status::failure(
                        name.toStdString() +
                        ": START is 0 to 1000000 and STOP 0 to 1000000000 whole seconds");
                return Status::success();
            },
            name.toStdString() + " needs START and STOP",
            kBoth};
}

// --initial or --final of the --json form.
Option decimal_seconds(const QString& name, shift_report::Interval& into) {
    // Built once because the same sentence serves two cases: values that are missing and values
    // that do not form an interval.
    const std::string why =
        name.toStdString() + " needs START and STOP in seconds, START not after STOP";
    return {name,
            {"START", "STOP"},
            "with --json: the " + name.mid(2).toStdString() + " interval in decimal seconds",
            [why, &into](const QStringList& values) {
                // Both ends are parsed together and stored only when they form an interval, so a
                // refused pair leaves the target as it was.
                const auto interval = decimal_interval(values[0], values[1]);
                if (!interval)
                    return Status::failure(why);
                into = *interval;
                return Status::success();
            },
            why,
            kBoth};
}

// Only the two explicit choices have a word. The default, kBest, is what remains when the option
// is not given, and an unknown word leaves the source unchanged.
Status take_source(const QString& choice, resonance_series::Choice& source) {
    if (choice == "fit")
        source = resonance_series::Choice::kFit;
    else if (choice == "threshold")
        source = resonance_series::Choice::kThreshold;
    else
        return Status::failure("unknown source '" + choice.toStdString() +
                               "' for --source: give fit or threshold");
    return Status::success();
}

// The overtone becomes either kFit or an odd number from 1 to 9. For example "3" is taken, "4"
// fails the odd test and "11" is above the range; the word "fit" does not convert to a number, so
// it is compared as text.
Status take_mass_overtone(const QString& choice, shift_report::MassFrom& mass) {
    bool number = false;
    const int n = choice.toInt(&number);
    if (choice == "fit")
        mass.overtone = shift_report::MassFrom::kFit;
    else if (number && n >= 1 && n <= 9 && n % 2 == 1)
        mass.overtone = n;
    else
        return Status::failure("unknown overtone '" + choice.toStdString() +
                               "' for --sauerbrey-overtone: give 1, 3, 5, 7, 9 or fit");
    return Status::success();
}

// The viewer's PROCESS without the window: the console report, then the output box lines. It
// reports the measurement CSV's rows, so a per-sweep results file stands for the CSV beside it.
int report(const QString& given, const interval_stats::Times& times) {
    // From here on only the CSV's path is used, so naming either file of the pair gives the same
    // report.
    const std::string path = sweeps_table::is_sweeps_file(given.toStdString())
                                 ? sweeps_table::csv_path_of(given.toStdString())
                                 : given.toStdString();
    const auto series = multiscan_csv::load(path);
    if (!series)
        return fail(kStats, series.error());
    // The opening and the indices go out before the intervals are processed, so they are still
    // shown when the processing refuses them.
    print(interval_stats::console_opening(times));
    print(interval_stats::console_indices(interval_stats::indices(series->time_relative, times)));
    const auto report = interval_stats::process(*series, times);
    if (!report) {
        // Pushes out the lines already printed before the reason for the failure is reported.
        std::cout.flush();
        return fail(kStats, report.error());
    }
    print(interval_stats::console_body(*report));
    print(interval_stats::output_lines(*report));
    std::cout.flush();
    return 0;
}

// The shifts between two intervals in decimal seconds as one JSON object, for either kind of
// measurement file or a per-sweep results file.
int report_json(const QString& path, const file_report::Request& request,
                resonance_series::Choice source) {
    const auto run = resonance_series::load(path.toStdString(), source);
    if (!run)
        return fail(kStats, run.error());
    // Takes the CSV path from the loaded run rather than from the argument, which may have named
    // the per-sweep results file.
    const auto report = file_report::of_series(run->series, run->csv_path, request);
    if (!report)
        return fail(kStats, report.error());
    // The Allan entries run parallel to the report's overtones, so one index serves both and gives
    // the overtone's number for the message. A single refused overtone fails the whole command;
    // with no Allan entries the loop does nothing.
    for (std::size_t i = 0; i < report->allan.size(); ++i)
        if (const std::string& why = report->allan[i].refused; !why.empty())
            return fail(kStats,
                        "overtone " + std::to_string(report->report.overtones[i].n) + ": " + why);
    // Reached only when nothing was refused, so standard output carries either the complete object
    // or nothing from this function.
    std::cout << file_report::json_text(*report);
    std::cout.flush();
    return 0;
}

int stats(const QStringList& args) {
    QString path;
    interval_stats::Times times;
    // Both forms fill the same path, but their intervals go to different places: whole seconds
    // into times, decimal seconds into the request.
    Syntax plain(kStats);
    plain.positionals = {{"FILE.csv", "a measurement file, or the per-sweep results file of one",
                          &path, "a CSV file is required"}};
    plain.options = {whole_seconds("--initial", times.initial_start, times.initial_stop),
                     whole_seconds("--final", times.final_start, times.final_stop)};

    file_report::Request request;
    // Stays at kBest unless --source replaces it.
    auto source = resonance_series::Choice::kBest;
    Syntax json(kStats);
    json.positionals = {{"FILE.csv",
                         "a measurement file, or the per-sweep results file (.sweeps.csv) of one",
                         &path, "a CSV file is required"}};
    json.options = {
        decimal_seconds("--initial", request.initial),
        decimal_seconds("--final", request.final),
        // This form is the one chosen by --json: there is nothing more to take.
        {"--json",
         {},
         "the shifts and the mass as one JSON object",
         [](const QStringList&) { return Status::success(); },
         "",
         "",
         true},
        {"--allan", {}, "also the Allan deviation over the initial interval", set(request.allan)},
        {"--sauerbrey-overtone",
         {"N|fit"},
         "the overtone whose shift gives the mass, or the fit over all of them",
         [&request](const QStringList& values) {
             return take_mass_overtone(values[0], request.mass);
         },
         "unknown overtone '' for --sauerbrey-overtone: give 1, 3, 5, 7, 9 or fit"},
        {"--source",
         {"fit|threshold"},
         "the fitted resonance of every sweep (the default where the run has it) or the "
         "threshold chain's values, which give the 0.3-dB width's change instead of Γ and D",
         [&source](const QStringList& values) { return take_source(values[0], source); },
         "unknown source '' for --source: give fit or threshold"},
    };
    // A script reads one line of reason.
    json.refuse = [](const std::string& why) { return fail(kStats, why); };
    // Each form points at both, itself included, so these two locals must stay in place until
    // accept has returned.
    plain.forms = json.forms = {&plain, &json};

    // The form has to be known before parsing, because --initial and --final follow different
    // rules in each: "0.5" is no whole number for the plain form, while the JSON form reads
    // decimals.
    const bool as_json = args.contains("--json");
    // A value from accept is an exit status and ends the command here. Without one, the callbacks
    // have filled the variables used below.
    if (const auto exit = accept(as_json ? json : plain, args))
        return *exit;
    return as_json ? report_json(path, request, source) : report(path, times);
}

} // namespace

// Defined last because it needs the address of stats, while the functions above already use it
// through its extern declaration. That declaration also gives this constant external linkage,
// which a const at namespace scope would otherwise lack.
const Subcommand kStats{"stats",
                        "compare two time intervals of a measurement CSV file (--json: shifts and "
                        "mass; with --allan also the Allan deviation)",
                        stats};

} // namespace cli
