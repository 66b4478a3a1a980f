#include "channels/acquisitionLauncher.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

QStringList AcquisitionConfig::to_arguments() const {
    QStringList arguments{"--source",      QString::number(int(source)),
                          "--port",        QString::fromStdString(port),
                          "--speed",       QString::fromStdString(speed),
                          "--channels",    channel_server,
                          "--data-folder", QString::fromStdString(data_folder)};
    if (!archive_path.empty())
        arguments << "--archive" << QString::fromStdString(archive_path) << "--sampling-time"
                  << QString::number(sampling_time.value_or(-1)) << "--firmware"
                  << QString::fromStdString(firmware_version);
    // Named only when it is not the grid, so a default run's arguments stay as they were.
    if (peak_method != analysis::PeakMethod::grid)
        arguments << "--peak" << analysis::peak_method_name(peak_method);
    return arguments;
}

std::optional<AcquisitionConfig> AcquisitionConfig::from_arguments(const QStringList& arguments) {
    AcquisitionConfig config;
    bool have_source = false, have_channels = false;
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& key = arguments[i];
        const QString& value = arguments[i + 1];
        if (key == "--source") {
            bool ok = false;
            const int s = value.toInt(&ok);
            if (!ok || s < 0 || s > 2)
                return std::nullopt;
            config.source = SourceType(s);
            have_source = true;
        } else if (key == "--port") {
            config.port = value.toStdString();
        } else if (key == "--speed") {
            config.speed = value.toStdString();
        } else if (key == "--data-folder") {
            config.data_folder = value.toStdString();
        } else if (key == "--archive") {
            config.archive_path = value.toStdString();
        } else if (key == "--sampling-time") {
            bool ok = false;
            const int seconds = value.toInt(&ok);
            if (!ok)
                return std::nullopt;
            if (seconds > 0)
                config.sampling_time = seconds;
        } else if (key == "--peak") {
            const auto method = analysis::peak_method_from_text(value.toStdString());
            if (!method)
                return std::nullopt;
            config.peak_method = *method;
        } else if (key == "--firmware") {
            config.firmware_version = value.toStdString();
        } else if (key == "--channels") {
            config.channel_server = value;
            have_channels = true;
        } else {
            return std::nullopt;
        }
    }
    if (!have_source || !have_channels)
        return std::nullopt;
    return config;
}

AcquisitionLauncher::AcquisitionLauncher(QString program, QObject* parent)
    : QObject(parent), _program(std::move(program)), _process(new QProcess(this)) {
    if (_program.isEmpty())
        _program = QCoreApplication::applicationFilePath();
    _process->setProcessChannelMode(QProcess::ForwardedChannels);
}

AcquisitionLauncher::~AcquisitionLauncher() {
    terminate();
}

Status AcquisitionLauncher::start(const AcquisitionConfig& config) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kAcquisitionChildMarker, "1");
    _process->setProcessEnvironment(env);
    // The arguments go to the program as a list, never through a shell.
    _process->start(_program, config.to_arguments());
    if (_process->waitForStarted(10000))
        return Status::success();
    return Status::failure(_process->errorString().toStdString());
}

bool AcquisitionLauncher::is_alive() const {
    return _process->state() != QProcess::NotRunning;
}

void AcquisitionLauncher::terminate() {
    kill();
    wait(5000);
}

void AcquisitionLauncher::kill() {
    if (is_alive())
        _process->kill();
}

bool AcquisitionLauncher::wait(int ms) {
    return !is_alive() || _process->waitForFinished(ms);
}

int AcquisitionLauncher::exit_code() const {
    return _process->exitCode();
}
