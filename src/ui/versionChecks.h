#pragma once

#include <QObject>

#include <functional>
#include <string>

class QComboBox;
class QWidget;
class VersionChecker;
struct SoftwareCheck;

// The firmware and software version checks, at start-up and from the Info menu. The firmware
// check is a short exchange on the chosen port; the software check runs in a VersionChecker
// and reports when it has ended. Both answer with console lines and boxes.
class VersionChecks : public QObject {
    Q_OBJECT
public:
    // What the checks take from their window.
    struct ChecksWindow {
        QWidget* widget;       // the boxes' parent
        const QComboBox* port; // the port the firmware is asked on
        std::function<bool()> acquisition_running;
    };

    explicit VersionChecks(ChecksWindow window);

    // `autoMode`: the start-up check, which stays quiet where all is well.
    void check_firmware(bool autoMode);
    // Starts the software check; its outcome comes later.
    void check_software(bool autoMode);

    // The firmware's last answer to its version query; empty: not asked yet.
    const std::string& firmware_version() const { return _firmware_version; }
    VersionChecker* checker() const { return _checker; }

private:
    void _run_firmware_updater();
    void _show_software_check(const SoftwareCheck& check);

    ChecksWindow _window;
    VersionChecker* _checker;
    std::string _firmware_version;
};
