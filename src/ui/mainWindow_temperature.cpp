/*
 * Runs the temperature panel. The button handlers gather the spin boxes into one
 * TemperatureSettings, write it through _temperature_link and, where a command is due, send it to
 * the controller. The port is set again before a send, so a changed selection takes effect. A
 * failed send is reported but does not end the handler. Whether the panel is enabled doubles as
 * the record that control is on, so the ON and OFF handlers must change both together. Status runs
 * the other way, from a code to the label, the reset button and a popup.
 */
#include "ui/mainWindow.h"

#include <cmath>

#include "base/constants.h"
#include "base/numberText.h"
#include "common/logger.h"
#include "ui/popUp.h"

// The temperature and PID panel's widgets; what it sends and writes goes through the
// window's TemperatureLink.

namespace {

const QString LABEL_ON_STYLE = "background-color: rgba(0, 142, 192, 0.4); border: 1px solid "
                               "gray; border-radius: 2px;  padding: 2 px;";
const QString LABEL_OFF_STYLE =
    "background-color: yellow; border: 1px solid gray; border-radius:2px; padding: 2 px;";

// How one status code is shown; reset_enabled is true for the error row alone, so the reset button
// can be pressed only from there.
struct StatusLook {
    int value;
    const char* style;
    const char* text;
    bool reset_enabled;
};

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

// The set point is kept in millidegrees: 25.5 in the spin box becomes 25500. The other values are
// taken over unscaled.
TemperatureSettings panel_settings(const Ui_MainWindow& ui, bool control_on) {
    TemperatureSettings s;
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

void MainWindow::Temperature_Control_ON() {
    ui.label_Temperature_state->setStyleSheet(LABEL_ON_STYLE);
    console("Temperature Control ON");
    _setup_link();
    if (const Status sent = _temperature_link.send_control(true); !sent)
        _report_link_failure(sent.error());
    // Control is passed as true outright because the panel is enabled only on the next line and
    // cannot tell it yet.
    _temperature_link.write_control(true, panel_settings(ui, true));
    _Temperature_PID_Setting_isEnabled(true);
}

void MainWindow::Temperature_Control_OFF() {
    ui.label_Temperature_state->setStyleSheet(LABEL_OFF_STYLE);
    // Must come before panel_settings below, so that the set point written with control off is the
    // default and not the user's last value.
    ui.doubleSpinBox_Temperature->setValue(Constants::Temperature_Set_Value);
    console("Temperature Control OFF ");
    _setup_link();
    if (const Status sent = _temperature_link.send_control(false); !sent)
        _report_link_failure(sent.error());
    _temperature_link.write_control(false, panel_settings(ui, false));
    _Temperature_PID_Setting_isEnabled(false);
}

void MainWindow::temperatureSet() {
    // This call also writes the whole panel, so the new set point is written before it is sent. A
    // result of 23500 is logged as 23.5.
    const double millidegrees = _get_temperature();
    console("Set Temperature =  " + number_text::shortest(millidegrees / 1000));
    _setup_link();
    if (const Status sent = _temperature_link.send_set_point(millidegrees); !sent)
        _report_link_failure(sent.error());
}

void MainWindow::PID_Set() {
    console("Setting PID Parameter");
    // Called for its write. It comes before the check for a running acquisition, so during a run
    // the new values are still written and only the direct send is skipped.
    _get_PID();
    _setup_link();
    if (acquisition_running()) {
        console("the worker is still running ");
        return;
    }
    if (const Status sent = _temperature_link.send_pid(panel_settings(ui, true)); !sent)
        _report_link_failure(sent.error());
}

void MainWindow::_PID_setting_changed(int index) {
    console("PID setting changed ");
    // A combo box reports -1 when nothing is selected. The upper bound comes from
    // PID_default_settings, so the four tables read below must each have at least as many rows as
    // it has.
    if (index < 0 || index >= int(Constants::PID_default_settings.size()))
        return;
    const auto row = std::size_t(index);
    ui.spinBox_Cycling_Time->setValue(Constants::cycling_time_setting[row]);
    ui.spinBox_P_Share->setValue(Constants::P_share_setting[row]);
    ui.spinBox_I_Share->setValue(Constants::I_share_setting[row]);
    ui.spinBox_D_Share->setValue(Constants::D_share_setting[row]);
}

void MainWindow::_datalog_sampling_time_changed(int) {
    console("datalog sampling time changed ");
}

// Off, on, off, two seconds apart, so the controller sees each switch; the plots keep
// updating in the pauses.
void MainWindow::_TEC_Reset_button() {
    // A second press during the sequence is ignored, so two sequences cannot interleave their
    // switches.
    if (_steps.running())
        return;
    // Each step returns the pause in milliseconds before the next one. The sequence ends with
    // control off and the panel disabled, so the user has to switch control on again.
    _run_steps({
        [this] {
            Temperature_Control_OFF();
            return 2000;
        },
        [this] {
            Temperature_Control_ON();
            return 2000;
        },
        [this] {
            Temperature_Control_OFF();
            return 500;
        },
        [this] {
            _set_PID_T_default();
            return 0;
        },
    });
}

void MainWindow::_set_PID_T_default() {
    // The write takes nothing from the panel, so the spin boxes are set separately; the next
    // panel_settings call picks up their new values.
    _temperature_link.write_defaults();
    ui.doubleSpinBox_Temperature->setValue(Constants::Temperature_Set_Value);
    ui.spinBox_Cycling_Time->setValue(Constants::cycling_time_default);
    ui.spinBox_P_Share->setValue(Constants::P_share_default);
    ui.spinBox_I_Share->setValue(Constants::I_share_default);
    ui.spinBox_D_Share->setValue(Constants::D_share_default);
}

// Returns the chosen number of seconds, or -1 for no selection, for the first entry and for text
// that is not a plain integer: "5" gives 5, "5 s" gives -1.
int MainWindow::_get_sampling_time() const {
    const int index = ui.cBox_sampling_time->currentIndex();
    if (index <= 0)
        return -1;
    bool ok = false;
    const int seconds = ui.cBox_sampling_time->itemText(index).toInt(&ok);
    return ok ? seconds : -1;
}

// An empty or unknown status leaves the label and the reset button as they were, but still
// replaces the remembered value.
void MainWindow::_update_TEC_status(std::optional<double> status) {
    const StatusLook* look = nullptr;
    if (status)
        for (const StatusLook& l : STATUS_LOOKS)
            if (*status == l.value)
                look = &l;
    if (look) {
        ui.label_Temperature_state->setStyleSheet(look->style);
        ui.label_Temperature_state->setText(look->text);
        _set_enabled(ui.pButton_TEC_Reset, look->reset_enabled);
    }
    // Only whether the previous value was the error matters, so anything that is not one of
    // the four codes is remembered as "not active".
    const int value = look ? look->value : Constants::STATUS_CONTROL_NOT_ACTIVE;
    // Warns only on entering the error state: error, error gives one popup, while error, active,
    // error gives two. The old value must therefore be updated after this test.
    if (value == Constants::STATUS_CONTROL_ACTIVE_LOW_CURRENT_NULL && _old_value != value)
        PopUp::warning_not_blocking(
            this, "TEC Status Error",
            "TEC status error: please press reset TEC controller button to start the "
            "temperature control again. If heatsink over heating occured, please wait for heat "
            "dissipation before starting the temperature control again");
    _TEC_status = value;
    _old_value = value;
}

void MainWindow::_Temperature_PID_Setting_isEnabled(bool enabled) {
    // _get_temperature reads this state back from pButton_PID_Set, so that button must stay in the
    // list.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui.pButton_PID_Set, ui.pButton_Temperature_Set, ui.spinBox_Cycling_Time,
             ui.spinBox_P_Share, ui.spinBox_I_Share, ui.spinBox_D_Share,
             ui.doubleSpinBox_Temperature, ui.cBox_PID})
        _set_enabled(w, enabled);
}

// Writes every panel value, not only the temperature, and returns the set point in millidegrees.
// isEnabledTo leaves out the window's own state, so a disabled window does not read as control
// off.
double MainWindow::_get_temperature() {
    // Control on is what enables the panel, so the panel tells the flag when the file
    // cannot.
    const TemperatureSettings panel = panel_settings(ui, ui.pButton_PID_Set->isEnabledTo(this));
    _temperature_link.write_pending(panel);
    return panel.set_point;
}

void MainWindow::_get_PID() {
    _get_temperature();
}

void MainWindow::_setup_link() {
    _temperature_link.set_port(ui.cBox_Port->currentText().toStdString());
}

void MainWindow::_report_link_failure(const std::string& command) {
    console("Warning: " + command + " not sent: the port [" + _temperature_link.port() +
            "] cannot be opened or written");
    // The bar shows rich text, so the port name and the command are escaped; a "<" in either would
    // otherwise be taken as markup.
    ui.infobar->setText("<font color=#ff0000 > Port [" +
                        QString::fromStdString(_temperature_link.port()).toHtmlEscaped() +
                        "] not available: " + QString::fromStdString(command).toHtmlEscaped() +
                        " not sent</font>");
}
