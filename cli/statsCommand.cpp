#include "subcommands.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "control/runMetadata.h"
#include "data_view/intervalStats.h"
#include "data_view/measurementTable.h"
#include "data_view/multiscanCsv.h"
#include "data_view/shiftReport.h"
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
bool seconds(const QString& text, int maximum, int& out) {
    bool ok = false;
    const long long value = text.toLongLong(&ok);
    if (!ok || value < 0 || value > maximum)
        return false;
    out = int(value);
    return true;
}

int json_failure(const std::string& why) {
    std::cerr << "velmora-cli stats: " << why << std::endl;
    return 2;
}

// JSON has no NaN: a value that is not there is null.
QJsonValue json_number(double v) {
    return std::isfinite(v) ? QJsonValue(v) : QJsonValue();
}

QJsonObject json_summary(const interval_summary::Summary& s) {
    return {{"mean_f_hz", json_number(s.mean)},
            {"sd_f_hz", json_number(s.sd)},
            {"drift_hz_per_h", json_number(s.drift_per_hour)},
            {"rows", qint64(s.rows)}};
}

QJsonObject json_report(const shift_report::Report& r, bool f0_from_metadata) {
    QJsonArray overtones;
    for (const auto& o : r.overtones)
        overtones.append(QJsonObject{{"n", o.n},
                                     {"delta_f_hz", json_number(o.shifts.delta_f)},
                                     {"delta_f_over_n_hz", json_number(o.shifts.delta_f_over_n)},
                                     {"delta_gamma_hz", json_number(o.shifts.delta_gamma)},
                                     {"delta_d_ppm", json_number(o.shifts.delta_d_ppm)},
                                     {"sauerbrey_ng_cm2", json_number(o.sauerbrey_ng_cm2)},
                                     {"initial", json_summary(o.initial)},
                                     {"final", json_summary(o.final)}});
    const QJsonValue used = r.sauerbrey_overtone == shift_report::MassFrom::kFit
                                ? QJsonValue("fit")
                                : QJsonValue(r.sauerbrey_overtone);
    return {{"f0_hz", json_number(r.f0)},
            {"f0_source", f0_from_metadata ? "metadata" : "nearest nominal"},
            {"overtones", overtones},
            {"sauerbrey_ng_cm2", json_number(r.sauerbrey_ng_cm2)},
            {"sauerbrey_overtone", used}};
}

// The shifts between two intervals in decimal seconds as one JSON object, for either kind of
// measurement file.
int stats_json(const QStringList& args) {
    QString path;
    std::optional<shift_report::Interval> initial, final;
    shift_report::MassFrom mass;
    for (int a = 0; a < args.size(); ++a) {
        const QString& arg = args[a];
        if (arg == "--json") {
            continue;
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
                mass.overtone = shift_report::MassFrom::kFit;
            else if (number && n >= 1 && n <= 9 && n % 2 == 1)
                mass.overtone = n;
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
    const auto stated = run_metadata::nominal_frequency_hz(path.toStdString());
    const double f0 = stated ? *stated : shift_report::nominal_f0(*table);
    const auto report = shift_report::report(*table, *initial, *final, f0, mass);
    if (!report)
        return json_failure(report.error());
    std::cout << QJsonDocument(json_report(*report, stated.has_value())).toJson().toStdString();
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
            int& start = arg == "--initial" ? times.initial_start : times.final_start;
            int& stop = arg == "--initial" ? times.initial_stop : times.final_stop;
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
