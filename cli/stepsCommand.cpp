#include "options.h"

#include <iostream>

#include "base/numberText.h"
#include "base/printableText.h"
#include "data_report/stepsReport.h"
#include "filmOptions.h"

namespace cli {

namespace {

// A number option's `take`: above 0 and at most `most`, so that a huge value is refused with
// the allowed range instead of overflowing what it is used for.
std::function<Status(const QStringList&)> up_to(double most, double& into, const char* name,
                                                const char* unit) {
    const std::string why = std::string(name) + " needs a positive number of " + unit +
                            ", at most " + QString::number(most, 'g', 16).toStdString();
    return [&into, most, why](const QStringList& values) {
        const auto value = number_text::parse(values[0].toStdString());
        if (!value || !(*value > 0) || !(*value <= most))
            return Status::failure(why);
        into = *value;
        return Status::success();
    };
}

// The longest hold: some four months of a run, far more than a plateau needs.
constexpr double kLongestHoldS = 1e7;
// A change this many noise SDs above the noise is beyond any run's.
constexpr double kLargestThreshold = 1000;

int steps(const QStringList& args) {
    QString path;
    bool as_json = false;
    step_finder::StepSettings settings;
    steps_report::FilmChoice film;
    Syntax syntax(kSteps);
    syntax.positionals = {{"FILE.csv",
                           "a measurement file (its per-sweep results file beside it), or the "
                           "per-sweep results file (.sweeps.csv) of one",
                           &path, "a CSV file is required"}};
    syntax.options = {
        {"--json", {}, "the plateaus and changes as one JSON object", set(as_json)},
        {"--hold",
         {"S"},
         "the shortest time in seconds a level must hold to be a plateau; default: 12 sweeps "
         "of each overtone. Changes that settle more slowly read as drift",
         up_to(kLongestHoldS, settings.hold_s, "--hold", "seconds")},
        {"--threshold",
         {"K"},
         "the smallest change, in per-sweep noise SDs of any overtone's shift; default 5",
         up_to(kLargestThreshold, settings.threshold, "--threshold", "noise SDs")},
        solve_option("each plateau's film from Δf at N1 and N2 and ΔΓ at N3 against the first "
                     "plateau (default 3:5,3)",
                     film.solve),
        medium_option(film.medium, film.medium_name),
    };
    if (const auto exit = accept(syntax, args))
        return *exit;

    const auto report = steps_report::of_file(path.toStdString(), settings, film);
    if (!report)
        return fail(kSteps, report.error());
    if (as_json) {
        std::cout << steps_report::json_text(*report);
    } else {
        // The lines carry the run's marker labels, which may hold anything.
        for (const std::string& line : steps_report::table_lines(*report))
            std::cout << printable_text(line) << '\n';
    }
    std::cout.flush();
    return 0;
}

} // namespace

const Subcommand kSteps{"steps",
                        "find the plateaus of a run and the changes between them from its "
                        "shifts, with each plateau's shifts, mass and film against the first",
                        steps};

} // namespace cli
