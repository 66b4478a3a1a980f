/*
 * Creates, arranges and labels the temperature widgets, and hands them out as two lists.
 * setup_controls() has to run first, since it fills the member pointers that all the other methods
 * use. Placing and labelling are separate steps: the grid is filled from those pointers, and the
 * texts can be set again later without making new widgets. No button or value change is connected
 * to an action here.
 */
#include "ui/temperatureControls.h"

#include "ui/namedWidgets.h"

using namespace named_widgets;

// Each widget is given its member's name as a string; keep the two alike when adding or renaming
// one.
void TemperatureControls::setup_controls(QWidget* p) {
    label_Temperature_state = make_compact<QLabel>(p, "label_Temperature_state");
    pButton_Tswitch_ON = make_compact<QPushButton>(p, "pButton_Tswitch_ON");
    pButton_Tswitch_OFF = make_compact<QPushButton>(p, "pButton_Tswitch_OFF");
    pButton_TEC_Reset = make<QPushButton>(p, "pButton_TEC_Reset");
    pButton_PID_Set = make_compact<QPushButton>(p, "pButton_PID_Set");
    cBox_PID = make_combo(p, "cBox_PID", false);
    label_Cycling_Time = make_compact<QLabel>(p, "label_Cycling_Time");
    spinBox_Cycling_Time = make_spin(p, "spinBox_Cycling_Time", 1, 1000, 50);
    label_P_Share = make_compact<QLabel>(p, "label_P_Share");
    spinBox_P_Share = make_spin(p, "spinBox_P_Share", 0, 100000, 1000);
    label_I_Share = make_compact<QLabel>(p, "label_I_Share");
    spinBox_I_Share = make_spin(p, "spinBox_I_Share", 0, 100000, 200);
    label_D_Share = make_compact<QLabel>(p, "label_D_Share");
    spinBox_D_Share = make_spin(p, "spinBox_D_Share", 0, 100000, 100);
    pButton_Temperature_Set = make_compact<QPushButton>(p, "pButton_Temperature_Set");
    doubleSpinBox_Temperature = make_compact<QDoubleSpinBox>(p, "doubleSpinBox_Temperature");
    // Whole degrees from 5 to 45, starting at 25: with no decimals, setting 21.4 gives 21, and
    // setting 50 gives 45.
    doubleSpinBox_Temperature->setDecimals(0);
    doubleSpinBox_Temperature->setMinimum(5.0);
    doubleSpinBox_Temperature->setMaximum(45.0);
    doubleSpinBox_Temperature->setSingleStep(1.0);
    doubleSpinBox_Temperature->setValue(25.0);
    label_Temperature = make_compact<QLabel>(p, "label_Temperature");
    indicator_temperature = make_compact<QLabel>(p, "indicator_temperature");
}

// Takes rows 4 to 13 of columns 0 and 1, so other content of the same grid must keep off those
// cells. The heading and the reset button span both columns; the other rows pair two widgets.
void TemperatureControls::place_controls(QGridLayout* grid) {
    grid->addWidget(label_Temperature_state, 4, 0, 1, 2);
    grid->addWidget(pButton_Tswitch_ON, 5, 0);
    grid->addWidget(pButton_Tswitch_OFF, 5, 1);
    grid->addWidget(pButton_TEC_Reset, 6, 0, 1, 2);
    grid->addWidget(pButton_PID_Set, 7, 0);
    grid->addWidget(cBox_PID, 7, 1);
    grid->addWidget(label_Cycling_Time, 8, 0);
    grid->addWidget(spinBox_Cycling_Time, 8, 1);
    grid->addWidget(label_P_Share, 9, 0);
    grid->addWidget(spinBox_P_Share, 9, 1);
    grid->addWidget(label_I_Share, 10, 0);
    grid->addWidget(spinBox_I_Share, 10, 1);
    grid->addWidget(label_D_Share, 11, 0);
    grid->addWidget(spinBox_D_Share, 11, 1);
    grid->addWidget(pButton_Temperature_Set, 12, 0);
    grid->addWidget(doubleSpinBox_Temperature, 12, 1);
    grid->addWidget(label_Temperature, 13, 0);
    grid->addWidget(indicator_temperature, 13, 1);
}

// Sets only the text of existing widgets, so it can be repeated after a change of language.
void TemperatureControls::retranslate_controls() {
    label_Temperature_state->setText(tr("Temperature Control"));
    pButton_Tswitch_ON->setText(tr("Temperature Ctrl ON"));
    pButton_Tswitch_OFF->setText(tr("Temperature Crtl OFF"));
    pButton_TEC_Reset->setText(tr("TEC Controller RESET"));
    pButton_PID_Set->setText(tr("PID Set"));
    label_Cycling_Time->setText(tr("Cycling Time [msec]"));
    label_P_Share->setText(tr("P Share [mA/K]"));
    label_I_Share->setText(tr("I Share [mA/(K+sec)]"));
    label_D_Share->setText(tr("D Share [(mA*s)/K]"));
    pButton_Temperature_Set->setText(tr("Temperature Set"));
    label_Temperature->setText(tr("Temperature (\u00b0 C)"));
    // A start value rather than a caption: each call puts the reading back to 0 until it is
    // written again.
    indicator_temperature->setText(tr("0"));
}

// The inputs and the two buttons named for setting them; labels and the temperature reading are
// left out. The pointers are lent, not owned by the list.
std::vector<QWidget*> TemperatureControls::settings() const {
    return {pButton_PID_Set, pButton_Temperature_Set, spinBox_Cycling_Time,      spinBox_P_Share,
            spinBox_I_Share, spinBox_D_Share,         doubleSpinBox_Temperature, cBox_PID};
}

// Builds on settings(), so a widget added there appears here too: three buttons plus eight
// settings give eleven entries.
std::vector<QWidget*> TemperatureControls::actions() const {
    std::vector<QWidget*> all{pButton_TEC_Reset, pButton_Tswitch_ON, pButton_Tswitch_OFF};
    for (QWidget* w : settings())
        all.push_back(w);
    return all;
}
