#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include "analysis/peakPosition.h"
#include "base/constants.h"
#include "base/result.h"

class QProcess;

// What an acquisition child needs to know to build and run its process object.
struct AcquisitionConfig {
    SourceType source = SourceType::serial;
    std::string port;
    std::string speed;
    QString channel_server;  // the Worker's channel server the child connects to
    std::string data_folder; // the instrument store's folder; empty: the working directory
    // The run's raw-sweep archive, which the child writes; empty: no archive. The sampling
    // time and the firmware's version go into the archive's attributes.
    std::string archive_path;
    std::optional<int> sampling_time;
    std::string firmware_version;
    // How the child's analysis reads the resonance off each fitted sweep.
    analysis::PeakMethod peak_method = analysis::PeakMethod::grid;

    QStringList to_arguments() const;
    static std::optional<AcquisitionConfig> from_arguments(const QStringList& arguments);
};

// A copy of the velmora executable with this variable set is an acquisition child.
inline constexpr const char* kAcquisitionChildMarker = "VELMORA_ACQUISITION_CHILD";

// Starts, watches and ends the one acquisition child of a run. The child's console lines go
// straight to this process's terminal.
class AcquisitionLauncher : public QObject {
    Q_OBJECT
public:
    // `program` defaults to this very executable.
    explicit AcquisitionLauncher(QString program = QString(), QObject* parent = nullptr);
    ~AcquisitionLauncher() override;

    // Fails with the system's reason when the child could not be started.
    Status start(const AcquisitionConfig& config);
    bool is_alive() const;
    // Ends the child at once, without waiting for it to leave its loop, and waits for the
    // operating system to report it gone.
    void terminate();
    // Ends the child the same way but returns at once; is_alive() turns false once the
    // event loop has seen the child go, or on wait().
    void kill();
    // Waits for the child's end; true when it ended.
    bool wait(int ms);
    int exit_code() const;

private:
    QString _program;
    QProcess* _process;
};
