#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "control/temperatureLink.h"
#include "control/timedSteps.h"
#include "ui/temperatureControls.h"

class HeldControls;
class QComboBox;
class QWidget;

// The temperature and PID panel: its buttons switch the control, send the set point and the
// PID values, and show the controller's status. What it sends and writes goes through its own
// TemperatureLink: straight to the port when idle, through the control file during a run.
class TemperaturePanel : public QObject {
    Q_OBJECT
public:
    // What the panel takes from its window.
    struct PanelWindow {
        QWidget* widget;       // the boxes' parent; the settings count as usable when they
                               // are enabled up to it
        const QComboBox* port; // the port chosen now, which the link follows
        HeldControls* held;    // enabling goes through it while a sequence runs
        std::function<bool()> acquisition_running;
    };

    // Fills the preset list (before any handler is connected) and wires the panel's buttons.
    TemperaturePanel(const TemperatureControls& controls, PanelWindow window);

    // The panel's buttons.
    void switch_on();
    void switch_off();
    void send_set_point();
    void send_pid();
    // A preset's cycling time and P, I, D shares into the spin boxes.
    void apply_preset(int index);
    // The control file and the panel back to the default settings.
    void restore_defaults();

    // The look of one controller status code, and the error box on entering the error.
    void show_controller_status(std::optional<double> status);
    // The newest temperature reading, as indicator text.
    void show_reading(const QString& text);
    // The settings are usable only while the control is on.
    void enable_settings(bool enabled);
    // The reset is offered during a run (and on a controller error).
    void allow_reset(bool allowed);
    // Stop gives the switches back at once, whatever the run did to them.
    void enable_switches();
    // The look before any run, and after Stop has switched the control off.
    void show_idle();
    void reset_after_stop();

    // The TEC reset: off, on, off, two seconds apart so the controller sees each switch, then
    // the defaults. The window runs them as a timed sequence.
    std::vector<TimedSteps::Step> reset_steps();
    // Every control that sends something or changes a setting, for the window to hold.
    std::vector<QWidget*> controls() const { return _ui.actions(); }

signals:
    // The reset button was pressed.
    void reset_requested();
    // A command could not be sent; `message` is the status line's text for it.
    void not_sent(const QString& message);

private:
    // The panel values into the control file, marked pending; returns the set point.
    double _write_pending();
    void _follow_port();
    void _report_not_sent(const std::string& command);

    TemperatureControls _ui;
    PanelWindow _window;
    TemperatureLink _link;
    // Only whether the previous status was the error matters (see show_controller_status).
    int _previous_status = 0;
};
