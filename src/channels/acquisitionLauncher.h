#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <string>

#include "base/constants.h"
#include "base/result.h"
#include "run/runDescription.h"

class QProcess;

// What an acquisition child needs to know to build and run its process object: the user's
// choices of the run (the child describes the crystal again from the same store) and where
// to reach the window.
struct AcquisitionConfig {
    run::Description run;
    QString channel_server; // the Worker's channel server the child connects to
    // The run's raw-sweep archive, which the child writes; empty: no archive.
    std::string archive_path;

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
