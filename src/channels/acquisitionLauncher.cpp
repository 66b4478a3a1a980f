/*
 * Carries the settings of a run to a separate process and manages that process. The parent side
 * writes an AcquisitionConfig as key and value arguments, and start() launches the program with
 * them plus a marker in its environment; from_arguments() rebuilds the configuration from such a
 * list. The two conversions must change together, because a key that from_arguments() does not
 * know makes it refuse the whole list. Liveness, killing and waiting all go through one QProcess.
 */
#include "channels/acquisitionLauncher.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>

QStringList AcquisitionConfig::to_arguments() const {
    // An unset sampling time travels as -1, which from_arguments() accepts as a number but does
    // not store, so it arrives unset again.
    QStringList arguments{"--source",        QString::number(int(run.source)),
                          "--port",          QString::fromStdString(run.port),
                          "--speed",         QString::fromStdString(run.speed),
                          "--channels",      channel_server,
                          "--data-folder",   QString::fromStdString(run.data_folder),
                          "--sampling-time", QString::number(run.sampling_time.value_or(-1)),
                          "--firmware",      QString::fromStdString(run.firmware_version)};
    if (!archive_path.empty())
        arguments << "--archive" << QString::fromStdString(archive_path);
    // An analysis setting travels as "--<its key>" only when it is not its default.
    for (const analysis::SettingField& field : analysis::setting_fields())
        if (!field.is_default(run.analysis))
            arguments << QString("--") + field.key
                      << QString::fromStdString(field.text(run.analysis));
    return arguments;
}

namespace {

// Reads the analysis setting that `key` ("--peak_position") names; false for no such setting
// or no value of it.
bool read_analysis_setting(const QString& key, const QString& value, analysis::Settings& settings) {
    for (const analysis::SettingField& field : analysis::setting_fields())
        if (key == QString("--") + field.key)
            return field.read(value.toStdString(), settings);
    return false;
}

} // namespace

std::optional<AcquisitionConfig> AcquisitionConfig::from_arguments(const QStringList& arguments) {
    AcquisitionConfig config;
    run::Description& run = config.run;
    bool have_source = false, have_channels = false;
    // Index 0 is the program name, so pairs start at 1: keys sit at 1, 3, 5 and their values at 2,
    // 4, 6. The bound keeps arguments[i + 1] inside the list.
    for (int i = 1; i + 1 < arguments.size(); i += 2) {
        const QString& key = arguments[i];
        const QString& value = arguments[i + 1];
        if (key == "--source") {
            bool ok = false;
            const int s = value.toInt(&ok);
            // The range is checked before the cast, so "2" is taken while "3" or "x" refuses the
            // whole list.
            if (!ok || s < 0 || s > 2)
                return std::nullopt;
            run.source = SourceType(s);
            have_source = true;
        } else if (key == "--port") {
            run.port = value.toStdString();
        } else if (key == "--speed") {
            run.speed = value.toStdString();
        } else if (key == "--data-folder") {
            run.data_folder = value.toStdString();
        } else if (key == "--archive") {
            config.archive_path = value.toStdString();
            // The flag has no argument of its own; the presence of an archive path switches it on.
            run.archive = true;
        } else if (key == "--sampling-time") {
            bool ok = false;
            const int seconds = value.toInt(&ok);
            if (!ok)
                return std::nullopt;
            if (seconds > 0)
                run.sampling_time = seconds;
        } else if (key == "--firmware") {
            run.firmware_version = value.toStdString();
        } else if (key == "--channels") {
            config.channel_server = value;
            have_channels = true;
        } else if (!read_analysis_setting(key, value, run.analysis)) {
            return std::nullopt;
        }
    }
    // Only these two keys are required. Any other key that is absent leaves its field at the
    // default.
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
    // The QProcess is a QObject child and is deleted after this body, so it can still be used here
    // to end the child.
    terminate();
}

Status AcquisitionLauncher::start(const AcquisitionConfig& config) {
    // The environment set here replaces the inherited one as a whole, so it begins as a copy of
    // the parent's; the marker alone would leave the child without the other variables.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kAcquisitionChildMarker, "1");
    _process->setProcessEnvironment(env);
    // The arguments go to the program as a list, never through a shell.
    _process->start(_program, config.to_arguments());
    // Blocks the caller for up to ten seconds, and covers only the launch, not the child's
    // connection to the channel server.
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
    // waitForFinished() returns false for a process that is not running, so the check in front
    // makes waiting for an already ended child succeed.
    return !is_alive() || _process->waitForFinished(ms);
}

int AcquisitionLauncher::exit_code() const {
    return _process->exitCode();
}
