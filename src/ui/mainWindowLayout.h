#pragma once

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include "ui/plotArea.h"
#include "ui/temperatureControls.h"

// A status line: a long text wraps within the line's width instead of being cut off.
class StatusLabel : public QLabel {
public:
    using QLabel::QLabel;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }
    // The hint already holds the wrapped height; layouts asking for a height per width would
    // size the fixed line by the width of its column instead.
    bool hasHeightForWidth() const override { return false; }
};

// The control column: scrolls vertically when the window is shorter than its rows, and is
// always as wide as its rows need, so nothing in it is cut off at the side.
class ColumnScrollArea : public QScrollArea {
public:
    explicit ColumnScrollArea(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

// The main window's widget tree, without behaviour. Every member is named like the
// object name of its widget; the controller reaches the widgets only through them. The
// temperature panel's widgets are rows of the control grid, reached here by their names too.
class MainWindowLayout : public TemperatureControls {
public:
    QWidget* centralwidget;
    QGridLayout* gridLayout_2;
    // The left column's rows above the status lines, in a scroll area that keeps the window
    // within a laptop screen: gridLayout_left holds them in the central grid's rows 0 to 6.
    ColumnScrollArea* scrollArea_left;
    QWidget* scrollAreaWidgetContents;
    QGridLayout* gridLayout_left;

    // Control grid: port, source, speed, then the temperature and PID panel's rows.
    QGridLayout* gridLayout;
    QLabel* l1;
    QComboBox* cBox_Port;
    QLabel* info11;
    QComboBox* cBox_Source;
    QLabel* l2;
    QComboBox* cBox_Speed;
    QFrame* line;
    QFrame* line_3;

    // Frequency indicators.
    QGridLayout* gridLayout_F;
    QLabel* label_F_Title;
    QLabel* label_F0;
    QLabel* F0;
    QLabel* label_F3;
    QLabel* F3;
    QLabel* label_F5;
    QLabel* F5;
    QLabel* label_7;
    QLabel* F7;
    QLabel* label_F9;
    QLabel* F9;

    // Dissipation indicators and the overtone toggles.
    QGridLayout* gridLayout_3;
    QLabel* label_D_Title;
    QLabel* label_D0;
    QLabel* D0;
    QLabel* label_D3;
    QLabel* D3;
    QLabel* label_D5;
    QLabel* D5;
    QLabel* label_D7;
    QLabel* D7;
    QLabel* label_D9;
    QLabel* D9;
    QFrame* line_2;
    QHBoxLayout* horizontalLayout_2;
    QRadioButton* radioBtn_F0;
    QRadioButton* radioBtn_F3;
    QRadioButton* radioBtn_F5;
    QRadioButton* radioBtn_F7;
    QRadioButton* radioBtn_F9;

    // Datalog sampling time and elapsed time.
    QGridLayout* gridLayout_5;
    QLabel* sampling_time_lbl;
    QComboBox* cBox_sampling_time;
    QLabel* time_lbl;
    QLabel* time_indicator;

    QLabel* label;
    QPushButton* logData_btn;
    QPushButton* rawData_btn;
    QVBoxLayout* verticalLayout;
    StatusLabel* infobar;
    StatusLabel* infostatus;

    // Plot areas: frequency, dissipation, then sweep and temperature side by side.
    QVBoxLayout* verticalLayout_3;
    PlotArea* pltB;
    PlotArea* pltD;
    PlotArea* plt;

    QHBoxLayout* horizontalLayout;
    QPushButton* pButton_Start;
    QPushButton* pButton_Stop;
    QPushButton* pButton_Reference;
    QPushButton* pButton_Reference_Not;
    QPushButton* pButton_Clear;
    QProgressBar* progressBar;

    // In the menu bar's corner: the marker's text and the button (Ctrl+M) that marks the
    // moment; the window adds its Shifts toggle after them.
    QWidget* markerBar;
    QHBoxLayout* horizontalLayout_Marker;
    QLineEdit* lineEdit_Marker;
    QPushButton* pButton_Mark;

    QMenuBar* menuBar;
    QMenu* mainMenu;
    QAction* actionFirmware;
    QAction* actionSoftware;
    QAction* actionHelp;

    void setupUi(QMainWindow* MainWindow);
    void retranslateUi(QMainWindow* MainWindow);

private:
    void setup_control_grid();
    void setup_indicator_grids();
    void setup_sampling_grid();
    void setup_plot_areas();
    void setup_button_row();
    void setup_marker_bar(QWidget* parent);
    void setup_menu(QMainWindow* MainWindow);
    void retranslate_control_grid();
    void retranslate_indicators();
};
