#include "subcommands.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>

#include <unistd.h>

#include "base/numberText.h"
#include "common/fileManager.h"
#include "common/instrumentFiles.h"
#include "common/instrumentStore.h"
#include "common/logger.h"
#include "common/shutdownSignals.h"
#include "control/runController.h"
#include "device/directCommands.h"
#include "stdinLines.h"

namespace {

int usage(const char* why) {
    std::fprintf(stderr,
                 "usage: velmora-cli acquire --source calibration|single|multiscan --port PORT "
                 "--speed TEXT [--sampling-time -1|10|30|60] [--duration SECONDS] [--archive] "
                 "[--peak grid|continuous]\n"
                 "velmora-cli acquire: error: %s\n",
                 why);
    return 2;
}

std::string number(double v) {
    return std::isnan(v) ? "nan" : number_text::shortest(v);
}

// One line that tells how the run goes: source, counter, latest results, and what went wrong.
std::string status_line(const RunSnapshot& run, const RunStatusView& view) {
    std::string line;
    switch (run.source) {
    case SourceType::calibration:
        line = "calibration: section " + std::to_string(run.calibration.section + 1) + "/" +
               std::to_string(Constants::calib_sections);
        break;
    case SourceType::serial:
        line = "single " + run.overtone_name + ": sweep " + std::to_string(run.status.counter) +
               "  F " + number(newest(run.single.frequency)) + " Hz  D " +
               number(newest(run.single.dissipation)) + "  T " + number(newest(run.temperature)) +
               " C";
        break;
    case SourceType::multiscan:
        line = "multiscan: cycle " + std::to_string(run.status.counter) + " overtone " +
               std::to_string(run.status.overtone.value_or(0)) + "  F0 " +
               number(newest(run.overtones[0].frequency)) + " Hz  D0 " +
               number(newest(run.overtones[0].dissipation)) + "  T " +
               number(newest(run.temperature)) + " C";
        break;
    }
    return line + view.cli_words;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

} // namespace

namespace cli {

int acquire(const QStringList& arguments) {
    // The one option without a value: keep the raw sweeps in an archive beside the CSV.
    QStringList args = arguments;
    const bool archive = args.removeAll("--archive") > 0;
    std::map<QString, QString> options;
    for (int i = 0; i < args.size(); i += 2) {
        if (!args[i].startsWith("--") || i + 1 >= args.size())
            return usage(("unexpected argument '" + args[i].toStdString() + "'").c_str());
        options[args[i]] = args[i + 1];
    }
    for (const auto& [key, value] : options)
        if (key != "--source" && key != "--port" && key != "--speed" && key != "--sampling-time" &&
            key != "--duration" && key != "--peak")
            return usage(("unknown option " + key.toStdString()).c_str());

    const std::map<QString, SourceType> sources = {{"calibration", SourceType::calibration},
                                                   {"single", SourceType::serial},
                                                   {"multiscan", SourceType::multiscan}};
    const auto source = sources.find(options["--source"]);
    if (source == sources.end())
        return usage("--source must be calibration, single or multiscan");
    if (options["--port"].isEmpty())
        return usage("--port is required");
    std::optional<int> sampling;
    if (options.count("--sampling-time")) {
        bool ok = false;
        sampling = options["--sampling-time"].toInt(&ok);
        if (!ok || (*sampling != -1 && *sampling != 10 && *sampling != 30 && *sampling != 60))
            return usage("--sampling-time must be -1, 10, 30 or 60");
    } else if (source->second == SourceType::multiscan) {
        sampling = -1;
    }
    auto peak_method = analysis::PeakMethod::grid;
    if (options.count("--peak")) {
        const auto method = analysis::peak_method_from_text(options["--peak"].toStdString());
        if (!method)
            return usage("--peak must be grid or continuous");
        peak_method = *method;
    }
    double duration = -1;
    if (options.count("--duration")) {
        bool ok = false;
        duration = options["--duration"].toDouble(&ok);
        if (!ok || duration <= 0)
            return usage("--duration must be a positive number of seconds");
    }

    Logger logger(LoggerLevel::INFO, false);
    for (const std::string& folder :
         {Constants::csv_calibration_export_path, Constants::paths().sweep_data_path})
        FileManager::create_dir(folder);
    InstrumentStore().write_config(TemperatureSettings{});

    const std::string port = options["--port"].toStdString();
    const bool calibration = source->second == SourceType::calibration;
    // A measurement's metadata names the firmware; its answer comes before the child takes
    // the port.
    std::string firmware;
    if (!calibration)
        firmware = direct_commands::query_firmware(LinkSettings::for_port(port)).version;
    RunController run;
    const auto started = run.start({source->second, port, options["--speed"].toStdString(),
                                    sampling, InstrumentStore(), firmware, archive, peak_method});
    if (!started) {
        if (started.error().port_not_listed)
            std::fprintf(stderr, "velmora-cli acquire: port %s is not available\n", port.c_str());
        else
            std::fprintf(stderr, "velmora-cli acquire: %s\n", started.error().reason.c_str());
        Logger::close();
        return 2;
    }

    const bool tty = isatty(STDOUT_FILENO);
    int exit_status = 0;
    bool finished = false;
    QElapsedTimer clock;
    clock.start();
    qint64 last_print = -1000;
    // The run ends once: a calibration's child ends by itself after its result; any other run
    // goes through Stop's steps.
    auto finish = [&](int status) {
        if (finished)
            return;
        finished = true;
        exit_status = status;
        if (tty)
            std::cout << std::endl;
        run.stop(calibration ? RunController::StopSteps{} : RunController::idle_state_steps(port));
    };
    QObject::connect(&run, &RunController::stop_finished, [&] {
        if (!calibration)
            std::cout << "velmora-cli acquire: " << run.worker().rows().results_received()
                      << " results received, " << run.worker().rows().rows_written()
                      << " rows written" << std::endl;
        QCoreApplication::exit(exit_status);
    });
    QObject::connect(&run, &RunController::calibration_finished,
                     [&] { QCoreApplication::exit(exit_status); });
    QObject::connect(
        &run, &RunController::updated, [&](const RunSnapshot& snapshot, const RunStatusView& view) {
            if (finished)
                return;
            if (view.calibration_ends) {
                finished = true;
                if (const auto& outcome = snapshot.calibration_outcome) {
                    std::cout << " Calibration result: [" << int(outcome->acquisition_failed)
                              << ", " << int(outcome->peaks_failed) << "]" << std::endl;
                    exit_status = !outcome->acquisition_failed && !outcome->peaks_failed ? 0 : 1;
                } else {
                    console("Warning: the calibration ended without a result");
                    exit_status = 1;
                }
                return;
            }
            if (tty) {
                std::cout << "\r" << status_line(snapshot, view) << "\033[K" << std::flush;
            } else if (clock.elapsed() - last_print >= 1000) {
                last_print = clock.elapsed();
                std::cout << status_line(snapshot, view) << std::endl;
            }
            if (duration > 0 && clock.elapsed() >= duration * 1000)
                finish(0);
        });
    // Every line typed during a measurement marks that moment of the run.
    StdinLines typed;
    if (!calibration)
        QObject::connect(&typed, &StdinLines::line, [&](const std::string& text) {
            if (finished)
                return;
            const std::string label = trimmed(text);
            if (label.empty())
                return;
            if (const Status marked = run.add_marker(label); marked)
                std::cout << (tty ? "\r\033[K" : "") << "velmora-cli acquire: marker \"" << label
                          << "\"" << std::endl;
            else
                std::cerr << "velmora-cli acquire: " << marked.error() << std::endl;
        });
    ShutdownSignals signals_;
    QObject::connect(&signals_, &ShutdownSignals::requested, [&] { finish(0); });
    QCoreApplication::exec();
    Logger::close();
    return exit_status;
}

} // namespace cli
