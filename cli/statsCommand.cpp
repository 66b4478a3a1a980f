#include "subcommands.h"

#include <cstdio>
#include <iostream>
#include <string>

#include "data_report/fileReport.h"
#include "data_stats/intervalStats.h"
#include "data_stats/measurementTable.h"
#include "data_stats/multiscanCsv.h"
#include "decimalInterval.h"

namespace {

int usage(const std::string& why) {
    std::fprintf(stderr,
                 "usage: velmora-cli stats FILE.csv --initial START STOP --final START STOP\n"
                 "velmora-cli stats: error: %s\n",
                 why.c_str());
    return 2;
}

void print(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        std::cout << line << '\n';
}

// Whole seconds within the viewer's spin box range.
bool seconds(const QString& text, int maximum, double& out) {
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (!ok || value < 0 || value > maximum)
        return false;
    out = double(value);
    return true;
}

int json_failure(const std::string& why) {
    std::cerr << "velmora-cli stats: " << why << std::endl;
    return 2;
}

// The shifts between two intervals in decimal seconds as one JSON object, for either kind of
// measurement file.
int stats_json(const QStringList& args) {
    QString path;
    std::optional<shift_report::Interval> initial, final;
    file_report::Request request;
    for (int a = 0; a < args.size(); ++a) {
        const QString& arg = args[a];
        if (arg == "--json") {
            continue;
        } else if (arg == "--allan") {
            request.allan = true;
        } else if (arg == "--initial" || arg == "--final") {
            const auto interval = cli::decimal_interval(args, a + 1);
            if (!interval)
                return json_failure(arg.toStdString() +
                                    " needs START and STOP in seconds, START not after STOP");
            (arg == "--initial" ? initial : final) = interval;
            a += 2;
        } else if (arg == "--sauerbrey-overtone") {
            const QString choice = a + 1 < args.size() ? args[++a] : QString();
            bool number = false;
            const int n = choice.toInt(&number);
            if (choice == "fit")
                request.mass.overtone = shift_report::MassFrom::kFit;
            else if (number && n >= 1 && n <= 9 && n % 2 == 1)
                request.mass.overtone = n;
            else
                return json_failure("unknown overtone '" + choice.toStdString() +
                                    "' for --sauerbrey-overtone: give 1, 3, 5, 7, 9 or fit");
        } else if (!arg.startsWith("--") && path.isEmpty()) {
            path = arg;
        } else {
            return json_failure("unexpected argument '" + arg.toStdString() + "'");
        }
    }
    if (path.isEmpty())
        return json_failure("a CSV file is required");
    if (!initial || !final)
        return json_failure("both --initial and --final are required");

    const auto table = measurement_table::load(path.toStdString());
    if (!table)
        return json_failure(table.error());
    request.initial = *initial;
    request.final = *final;
    const auto report = file_report::of_table(*table, path.toStdString(), request);
    if (!report)
        return json_failure(report.error());
    std::cout << file_report::json_text(*report);
    std::cout.flush();
    return 0;
}

} // namespace

namespace cli {

// The viewer's PROCESS without the window: the console report, then the output box lines.
int stats(const QStringList& args) {
    if (args.contains("--json"))
        return stats_json(args);
    QString path;
    interval_stats::Times times;
    bool initial = false, final = false;
    for (int a = 0; a < args.size(); ++a) {
        const QString& arg = args[a];
        if (arg == "--initial" || arg == "--final") {
            if (a + 2 >= args.size())
                return usage(arg.toStdString() + " needs START and STOP");
            double& start = arg == "--initial" ? times.initial_start : times.final_start;
            double& stop = arg == "--initial" ? times.initial_stop : times.final_stop;
            if (!seconds(args[a + 1], 1000000, start) || !seconds(args[a + 2], 1000000000, stop))
                return usage(arg.toStdString() +
                             ": START is 0 to 1000000 and STOP 0 to 1000000000 whole seconds");
            (arg == "--initial" ? initial : final) = true;
            a += 2;
        } else if (!arg.startsWith("--") && path.isEmpty()) {
            path = arg;
        } else {
            return usage("unexpected argument '" + arg.toStdString() + "'");
        }
    }
    if (path.isEmpty())
        return usage("a CSV file is required");
    if (!initial || !final)
        return usage("both --initial and --final are required");

    const auto series = multiscan_csv::load(path.toStdString());
    if (!series) {
        std::cerr << "velmora-cli stats: " << series.error() << std::endl;
        return 2;
    }
    print(interval_stats::console_opening(times));
    print(interval_stats::console_indices(interval_stats::indices(series->time_relative, times)));
    const auto report = interval_stats::process(*series, times);
    if (!report) {
        std::cout.flush();
        std::cerr << "velmora-cli stats: " << report.error() << std::endl;
        return 2;
    }
    print(interval_stats::console_body(*report));
    print(interval_stats::output_lines(*report));
    std::cout.flush();
    return 0;
}

} // namespace cli
