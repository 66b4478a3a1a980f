#include "options.h"

#include <cmath>
#include <iostream>

#include "base/numberText.h"
#include "data_report/stepsReport.h"
#include "filmOptions.h"

namespace cli {

namespace {

// A positive number option's `take`.
std::function<Status(const QStringList&)> positive(double& into, const std::string& why) {
    return [&into, why](const QStringList& values) {
        const auto value = number_text::parse(values[0].toStdString());
        if (!value || !(*value > 0) || !std::isfinite(*value))
            return Status::failure(why);
        into = *value;
        return Status::success();
    };
}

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
         positive(settings.hold_s, "--hold needs a positive number of seconds")},
        {"--threshold",
         {"K"},
         "the smallest change, in per-sweep noise SDs of any overtone's shift; default 5",
         positive(settings.threshold, "--threshold needs a positive number of noise SDs")},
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
        for (const std::string& line : steps_report::table_lines(*report))
            std::cout << line << '\n';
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
