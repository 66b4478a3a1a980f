#include "subcommands.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>

#include <unistd.h>

#include "common/fileManager.h"
#include "common/instrumentFiles.h"
#include "common/logger.h"
#include "common/numberText.h"
#include "common/shutdownSignals.h"
#include "core/worker.h"
#include "processors/directCommands.h"

namespace {

int usage(const char* why) {
    std::fprintf(stderr,
                 "usage: velmora-cli acquire --source calibration|single|multiscan --port PORT "
                 "--speed TEXT [--sampling-time -1|10|30|60] [--duration SECONDS]\n"
                 "velmora-cli acquire: error: %s\n",
                 why);
    return 2;
}

std::string number(double v) {
    return std::isnan(v) ? "nan" : NumberText::shortest(v);
}

// What went wrong in the latest sweep and with the run, as short words after the values;
// the console lines above the status tell the details (which time-out, which register bit).
std::string problems(Worker& worker) {
    if (!worker.is_running())
        return "  [acquisition stopped]";
    if (worker.source() == SourceType::calibration)
        return {};
    const run::MeasurementStatus& status = worker.measurement_status();
    const bool left = status.left_cutoff_missing, right = status.right_cutoff_missing;
    std::string text;
    if (status.read_error)
        text += "  [read error]";
    if (left && right)
        text += "  [no cut-off frequencies]";
    else if (left)
        text += "  [no lower cut-off]";
    else if (right)
        text += "  [no upper cut-off]";
    if (worker.get_TEC_status().value_or(0) == Constants::STATUS_CONTROL_ACTIVE_LOW_CURRENT_NULL)
        text += "  [TEC error: reset the controller]";
    return text;
}

// One line that tells how the run goes: source, counter, latest results.
std::string status_line(Worker& worker) {
    const run::MeasurementStatus& status = worker.measurement_status();
    const double k = status.counter;
    std::string line;
    switch (worker.source()) {
    case SourceType::calibration:
        line = "calibration: section " + std::to_string(worker.calibration_progress().section + 1) +
               "/" + std::to_string(Constants::calib_sections);
        break;
    case SourceType::serial:
        line = "single " + worker.overtone_name() + ": sweep " + number(k) + "  F " +
               number(worker.get_d1_buffer()[0]) + " Hz  D " + number(worker.get_d2_buffer()[0]) +
               "  T " + number(worker.get_d3_buffer()[0]) + " C";
        break;
    case SourceType::multiscan:
        line = "multiscan: cycle " + number(k) + " overtone " +
               number(status.overtone.value_or(0)) + "  F0 " +
               number(worker.get_F_values_buffer(0)[0]) + " Hz  D0 " +
               number(worker.get_D_values_buffer(0)[0]) + "  T " +
               number(worker.get_d3_buffer()[0]) + " C";
        break;
    }
    return line + problems(worker);
}

// What the window's Stop does after the Worker stopped: control off, defaults back.
void restore_idle_state(const std::string& port) {
    if (!DirectCommands::send_control(LinkSettings::for_port(port), false))
        console("Warning: the temperature control could not be switched off");
    if (const Status s = InstrumentFiles::write_config(TemperatureSettings{}); !s)
        console("Warning: " + s.error());
}

} // namespace

namespace Cli {

int acquire(const QStringList& args) {
    std::map<QString, QString> options;
    for (int i = 0; i < args.size(); i += 2) {
        if (!args[i].startsWith("--") || i + 1 >= args.size())
            return usage(("unexpected argument '" + args[i].toStdString() + "'").c_str());
        options[args[i]] = args[i + 1];
    }
    for (const auto& [key, value] : options)
        if (key != "--source" && key != "--port" && key != "--speed" && key != "--sampling-time" &&
            key != "--duration")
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
    InstrumentFiles::write_config(TemperatureSettings{});

    const std::string port = options["--port"].toStdString();
    Worker worker(port, options["--speed"].toStdString(), source->second, sampling);
    if (!worker.start()) {
        if (worker.start_error().empty())
            std::fprintf(stderr, "velmora-cli acquire: port %s is not available\n", port.c_str());
        else
            std::fprintf(stderr, "velmora-cli acquire: %s\n", worker.start_error().c_str());
        Logger::close();
        return 2;
    }

    const bool tty = isatty(STDOUT_FILENO);
    int exit_status = 0;
    bool finished = false;
    QElapsedTimer clock;
    clock.start();
    qint64 last_print = -1000;
    auto finish = [&](int status) {
        if (finished)
            return;
        finished = true;
        exit_status = status;
        if (tty)
            std::cout << std::endl;
        worker.stop();
        if (source->second != SourceType::calibration) {
            restore_idle_state(port);
            std::cout << "velmora-cli acquire: " << worker.results_received()
                      << " results received, " << worker.rows_written() << " rows written"
                      << std::endl;
        }
        QCoreApplication::exit(exit_status);
    };

    QTimer timer;
    timer.setInterval(Constants::plot_update_ms);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        worker.consume_all();
        if (worker.source() == SourceType::calibration) {
            if (const auto& outcome = worker.calibration_outcome()) {
                std::cout << " Calibration result: [" << int(outcome->acquisition_failed) << ", "
                          << int(outcome->peaks_failed) << "]" << std::endl;
                finish(!outcome->acquisition_failed && !outcome->peaks_failed ? 0 : 1);
                return;
            }
            if (!worker.is_running()) {
                console("Warning: the calibration ended without a result");
                finish(1);
                return;
            }
        }
        if (tty) {
            std::cout << "\r" << status_line(worker) << "\033[K" << std::flush;
        } else if (clock.elapsed() - last_print >= 1000) {
            last_print = clock.elapsed();
            std::cout << status_line(worker) << std::endl;
        }
        if (duration > 0 && clock.elapsed() >= duration * 1000)
            finish(0);
    });
    ShutdownSignals signals_;
    QObject::connect(&signals_, &ShutdownSignals::requested, [&] { finish(0); });
    timer.start();
    QCoreApplication::exec();
    Logger::close();
    return exit_status;
}

} // namespace Cli
