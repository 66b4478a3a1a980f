#pragma once

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>

#include <vector>

// The temperature and PID panel's widgets: rows 4 to 13 of the window's control grid, between
// the port rows and the indicators. Every member is named like the object name of its widget.
// The panel's rows share the control grid's columns with the port rows, so the widgets sit in
// that grid itself rather than in a box of their own.
struct TemperatureControls {
    QLabel* label_Temperature_state;
    QPushButton* pButton_Tswitch_ON;
    QPushButton* pButton_Tswitch_OFF;
    QPushButton* pButton_TEC_Reset;
    QPushButton* pButton_PID_Set;
    QComboBox* cBox_PID;
    QLabel* label_Cycling_Time;
    QSpinBox* spinBox_Cycling_Time;
    QLabel* label_P_Share;
    QSpinBox* spinBox_P_Share;
    QLabel* label_I_Share;
    QSpinBox* spinBox_I_Share;
    QLabel* label_D_Share;
    QSpinBox* spinBox_D_Share;
    QPushButton* pButton_Temperature_Set;
    QDoubleSpinBox* doubleSpinBox_Temperature;
    QLabel* label_Temperature;
    QLabel* indicator_temperature;

    // Makes the widgets under `parent`, at their initial values.
    void setup_controls(QWidget* parent);
    // Puts them in rows 4 to 13 of the control grid.
    void place_controls(QGridLayout* grid);
    void retranslate_controls();

    // The settings the panel sends: disabled while the temperature control is off.
    std::vector<QWidget*> settings() const;
    // Every control that sends something or changes a setting.
    std::vector<QWidget*> actions() const;
};
