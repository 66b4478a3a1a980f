/*
 * Turns clicks on the panel into commands and control file entries, and turns status codes and
 * readings back into labels. A handler that sends first copies the chosen port into the link with
 * _follow_port, then sends, and hands a failure to _report_not_sent. The two switches send before
 * they write the file, while send_set_point and send_pid write the pending values first. The spin
 * boxes hold the settings, and panel_settings reads them anew for each command.
 */
#include "ui/temperaturePanel.h"

#include <QComboBox>

#include <utility>

#include "base/constants.h"
#include "base/numberText.h"
#include "common/logger.h"
#include "ui/heldControls.h"
#include "ui/popUp.h"
#include "ui/setIfChanged.h"

namespace {

const QString LABEL_ON_STYLE = "background-color: rgba(0, 142, 192, 0.4); border: 1px solid "
                               "gray; border-radius: 2px;  padding: 2 px;";
const QString LABEL_OFF_STYLE =
    "background-color: yellow; border: 1px solid gray; border-radius:2px; padding: 2 px;";

// One row of the table below: the code it matches, the label's look for it, and whether the TEC
// reset button is enabled.
struct StatusLook {
    int value;
    const char* style;
    const char* text;
    bool reset_enabled;
};

// show_controller_status searches these rows. Only the error row enables the reset button; the
// other three disable it.
const StatusLook STATUS_LOOKS[] = {
    {Constants::STATUS_CONTROL_ACTIVE_LOW_CURRENT_NULL,
     "background-color: red; color: white; border: 1px solid gray; border-radius: 2px;  "
     "padding: 2 px;",
     "Temperature Control: Error, please reset the TEC controller ", true},
    {Constants::STATUS_CONTROL_NOT_ACTIVE,
     "background-color: white; color: black; border: 1px solid gray; border-radius:2px; "
     "padding: 2 px;",
     "Temperature Control: Not active ", false},
    {Constants::STATUS_CONTROL_ACTIVE_LOW_CURRENT_NOT_NULL,
     "background-color: yellow; color: black; border: 1px solid gray; border-radius:2px; "
     "padding: 2 px;",
     "Temperature Control: Active getting setpoint ", false},
    {Constants::STATUS_CONTROL_ACTIVE_HIGH,
     "background-color: rgba(0, 142, 192, 0.4); color: black; border: 1px solid gray; "
     "border-radius: 2px;  padding: 2 px;",
     "Temperature Control: Status in range ", false},
};

const char* const kStoppedStyle = "background-color: white; color: black; border: 1px solid "
                                  "gray; border-radius:2px; padding: 2 px;";

TemperatureSettings panel_settings(const TemperatureControls& ui, bool control_on) {
    TemperatureSettings s;
    // The box is in degrees and the settings are in thousandths of a degree: 25.5 becomes 25500.
    s.set_point = ui.doubleSpinBox_Temperature->value() * 1000;
    s.cycling_time = ui.spinBox_Cycling_Time->value();
    s.p_share = ui.spinBox_P_Share->value();
    s.i_share = ui.spinBox_I_Share->value();
    s.d_share = ui.spinBox_D_Share->value();
    s.pid_pending = 0;
    s.control = control_on ? 1 : 0;
    return s;
}

} // namespace

// The members are initialised in the order of their declaration, so _window must stay declared
// before _link, which takes its acquisition_running. The base class reads window.widget before the
// struct is moved from.
TemperaturePanel::TemperaturePanel(const TemperatureControls& controls, PanelWindow window)
    : QObject(window.widget), _ui(controls), _window(std::move(window)),
      _link(_window.acquisition_running) {
    for (const std::string& name : Constants::PID_default_settings)
        _ui.cBox_PID->addItem(QString::fromStdString(name));
    // Chosen before currentIndexChanged is connected, so apply_preset does not run here and the
    // spin boxes keep the values they came with.
    _ui.cBox_PID->setCurrentIndex(Constants::PID_Setting_default_index);

    connect(_ui.pButton_Temperature_Set, &QPushButton::clicked, this,
            &TemperaturePanel::send_set_point);
    connect(_ui.pButton_PID_Set, &QPushButton::clicked, this, &TemperaturePanel::send_pid);
    // The signal also fires when code changes the index, as reset_after_stop may do, not only on a
    // user's choice.
    connect(_ui.cBox_PID, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &TemperaturePanel::apply_preset);
    connect(_ui.pButton_Tswitch_ON, &QPushButton::clicked, this, &TemperaturePanel::switch_on);
    connect(_ui.pButton_Tswitch_OFF, &QPushButton::clicked, this, &TemperaturePanel::switch_off);
    connect(_ui.pButton_TEC_Reset, &QPushButton::clicked, this, &TemperaturePanel::reset_requested);
}

// A failed send is reported but does not end the switch: the control file is still written and the
// settings are still enabled. That enabled state is what _write_pending later reads as "control
// on".
void TemperaturePanel::switch_on() {
    _ui.label_Temperature_state->setStyleSheet(LABEL_ON_STYLE);
    console("Temperature Control ON");
    _follow_port();
    if (const Status sent = _link.send_control(true); !sent)
        _report_not_sent(sent.error());
    _link.write_control(true, panel_settings(_ui, true));
    enable_settings(true);
}

void TemperaturePanel::switch_off() {
    _ui.label_Temperature_state->setStyleSheet(LABEL_OFF_STYLE);
    // Must come before panel_settings reads the box below, so that the file gets the default set
    // point together with control 0. The PID boxes keep their values.
    _ui.doubleSpinBox_Temperature->setValue(Constants::Temperature_Set_Value);
    console("Temperature Control OFF ");
    _follow_port();
    if (const Status sent = _link.send_control(false); !sent)
        _report_not_sent(sent.error());
    _link.write_control(false, panel_settings(_ui, false));
    enable_settings(false);
}

void TemperaturePanel::send_set_point() {
    // The number written to the file is the one sent and shown: 25500 goes to the link and the
    // console prints 25.5.
    const double millidegrees = _write_pending();
    console("Set Temperature =  " + number_text::shortest(millidegrees / 1000));
    _follow_port();
    if (const Status sent = _link.send_set_point(millidegrees); !sent)
        _report_not_sent(sent.error());
}

void TemperaturePanel::send_pid() {
    console("Setting PID Parameter");
    _write_pending();
    _follow_port();
    // During a run the pending entry written above carries the values, and nothing goes out
    // through send_pid.
    if (_window.acquisition_running()) {
        console("the worker is still running ");
        return;
    }
    // Control is given as on here whatever the panel's state, unlike in _write_pending, which
    // derives it from the button.
    if (const Status sent = _link.send_pid(panel_settings(_ui, true)); !sent)
        _report_not_sent(sent.error());
}

void TemperaturePanel::apply_preset(int index) {
    console("PID setting changed ");
    // A combo box reports -1 when nothing is selected, and that must not become an index.
    if (index < 0 || index >= int(Constants::PID_default_settings.size()))
        return;
    // One row number indexes all four tables, but it was checked only against the list of names,
    // so each table needs an entry for every preset name.
    const auto row = std::size_t(index);
    _ui.spinBox_Cycling_Time->setValue(Constants::cycling_time_setting[row]);
    _ui.spinBox_P_Share->setValue(Constants::P_share_setting[row]);
    _ui.spinBox_I_Share->setValue(Constants::I_share_setting[row]);
    _ui.spinBox_D_Share->setValue(Constants::D_share_setting[row]);
}

// Writes the file and fills the boxes without sending a command. The preset list stays where it
// was, so its name need not match the restored values.
void TemperaturePanel::restore_defaults() {
    _link.write_defaults();
    _ui.doubleSpinBox_Temperature->setValue(Constants::Temperature_Set_Value);
    _ui.spinBox_Cycling_Time->setValue(Constants::cycling_time_default);
    _ui.spinBox_P_Share->setValue(Constants::P_share_default);
    _ui.spinBox_I_Share->setValue(Constants::I_share_default);
    _ui.spinBox_D_Share->setValue(Constants::D_share_default);
}

// Each step returns the milliseconds to wait before the next one. The steps capture this, so the
// panel must outlive the sequence that runs them.
std::vector<TimedSteps::Step> TemperaturePanel::reset_steps() {
    return {
        [this] {
            switch_off();
            return 2000;
        },
        [this] {
            // The step before has put the default set point into the box, so the control comes
            // back on with that and not with the user's last value.
            switch_on();
            return 2000;
        },
        [this] {
            switch_off();
            return 500;
        },
        [this] {
            restore_defaults();
            return 0;
        },
    };
}

void TemperaturePanel::show_controller_status(std::optional<double> status) {
    const StatusLook* look = nullptr;
    // The comparison is exact, so a fractional status matches no row.
    if (status)
        for (const StatusLook& l : STATUS_LOOKS)
            if (*status == l.value)
                look = &l;
    // An empty status or an unlisted code leaves the label and the reset button as they were.
    if (look) {
        _ui.label_Temperature_state->setStyleSheet(look->style);
        _ui.label_Temperature_state->setText(look->text);
        _window.held->set_enabled(_ui.pButton_TEC_Reset, look->reset_enabled);
    }
    // Only whether the previous value was the error matters, so anything that is not one of
    // the four codes is remembered as "not active".
    const int value = look ? look->value : Constants::STATUS_CONTROL_NOT_ACTIVE;
    // The box opens on entering the error, not on each report of it: error, error, error opens one
    // box, while error, no status, error opens two, because the missing status is remembered as
    // "not active".
    if (value == Constants::STATUS_CONTROL_ACTIVE_LOW_CURRENT_NULL && _previous_status != value)
        PopUp::warning_not_blocking(
            _window.widget, "TEC Status Error",
            "TEC status error: please press reset TEC controller button to start the "
            "temperature control again. If heatsink over heating occured, please wait for heat "
            "dissipation before starting the temperature control again");
    _previous_status = value;
}

void TemperaturePanel::show_reading(const QString& text) {
    set_if_changed(_ui.indicator_temperature, text);
}

void TemperaturePanel::enable_settings(bool enabled) {
    for (QWidget* w : _ui.settings())
        _window.held->set_enabled(w, enabled);
}

void TemperaturePanel::allow_reset(bool allowed) {
    _window.held->set_enabled(_ui.pButton_TEC_Reset, allowed);
}

void TemperaturePanel::enable_switches() {
    _window.held->set_enabled(_ui.pButton_Tswitch_ON, true);
    _window.held->set_enabled(_ui.pButton_Tswitch_OFF, true);
}

// Changes the colour only; the label's text stays.
void TemperaturePanel::show_idle() {
    _ui.label_Temperature_state->setStyleSheet(LABEL_OFF_STYLE);
}

void TemperaturePanel::reset_after_stop() {
    restore_defaults();
    // If this changes the index, apply_preset runs and puts that preset's row over the values just
    // restored. If the index is already the default, no signal comes and the restored values
    // stand.
    _ui.cBox_PID->setCurrentIndex(Constants::PID_Setting_default_index);
    _ui.label_Temperature_state->setStyleSheet(kStoppedStyle);
    _ui.label_Temperature_state->setText(QStringLiteral("Temperature Control"));
}

// isEnabledTo leaves the window's own state out of the answer, so a window disabled as a whole
// does not make the control look switched off.
double TemperaturePanel::_write_pending() {
    // Control on is what enables the panel, so the panel tells the flag when the file
    // cannot.
    const TemperatureSettings panel =
        panel_settings(_ui, _ui.pButton_PID_Set->isEnabledTo(_window.widget));
    _link.write_pending(panel);
    return panel.set_point;
}

// The port is read at the moment of each command, so a new choice in the combo box needs no
// handler of its own.
void TemperaturePanel::_follow_port() {
    _link.set_port(_window.port->currentText().toStdString());
}

void TemperaturePanel::_report_not_sent(const std::string& command) {
    console("Warning: " + command + " not sent: the port [" + _link.port() +
            "] cannot be opened or written");
    // This message is markup, so the port name and the command are escaped; the console line above
    // takes them as they are.
    emit not_sent(
        "<font color=#ff0000 > Port [" + QString::fromStdString(_link.port()).toHtmlEscaped() +
        "] not available: " + QString::fromStdString(command).toHtmlEscaped() + " not sent</font>");
}
