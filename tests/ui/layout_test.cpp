/*
 * Pins down the main window's layout: names, texts, ranges, grid cells, size policies and how it
 * behaves on a small screen. Most tests use a fixture that runs only setupUi on a bare window and
 * compare tables of expected values with the widgets. Others build the full window, because sizes,
 * wrapping and images have to be judged with the controller's content in place. Where a size is
 * measured after a change, the event queue is run first, since Qt may apply layout changes only
 * then. Two small helpers turn grid positions into comparable values and switch the working
 * directory for the image tests.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include "ui/mainWindow.h"

namespace {

// Where a widget or nested layout sits in a grid: row, column, row span, column span.
struct Cell {
    // The order matters: the tables fill these fields by position, as in {3, 0, 1, 2} for a rule
    // in row 3 that spans two columns.
    int row, column, rowSpan, columnSpan;
    bool operator==(const Cell& o) const {
        return row == o.row && column == o.column && rowSpan == o.rowSpan &&
               columnSpan == o.columnSpan;
    }
};

// Lets a failed comparison print the cells readably, as "(3,0 span 1x2)", instead of as raw bytes.
// It has to stay in the namespace of Cell for the test library to find it.
std::ostream& operator<<(std::ostream& os, const Cell& c) {
    return os << "(" << c.row << "," << c.column << " span " << c.rowSpan << "x" << c.columnSpan
              << ")";
}

// Searches the grid's direct entries for the item, which may be a widget or a nested layout; an
// item deeper inside a nested layout is not found. The item must not be null, because an entry
// that holds a layout has a null widget and would match.
Cell cell_of(QGridLayout* grid, QObject* item) {
    for (int i = 0; i < grid->count(); ++i) {
        QLayoutItem* entry = grid->itemAt(i);
        if (entry->widget() == item || entry->layout() == item) {
            Cell c{};
            // The position is kept by entry index, not by widget, hence the search by index.
            grid->getItemPosition(i, &c.row, &c.column, &c.rowSpan, &c.columnSpan);
            return c;
        }
    }
    // No real cell has a negative row or an empty span, so an item that is absent fails every
    // comparison and shows up clearly in the message.
    return {-1, -1, 0, 0};
}

// The layout alone, in a bare main window: the controller fills, enables and styles
// widgets after the layout is built, which these tests must not see.
class LayoutTest : public ::testing::Test {
protected:
    // The test library builds a new fixture for each test, so clicks and typed values in one
    // cannot reach the next.
    LayoutTest() { ui.setupUi(&window); }
    QMainWindow window;
    MainWindowLayout ui;
};

// Ties three things together for each row: the member pointer, the object name that lookups use
// and the widget's class. A member pointing at the wrong widget, or a renamed object, fails here
// under its own name.
TEST_F(LayoutTest, EveryMemberIsTheWidgetOfItsObjectName) {
    const struct {
        const char* name;
        QObject* member;
        const char* type;
    } rows[] = {
        {"centralwidget", ui.centralwidget, "QWidget"},
        {"gridLayout_2", ui.gridLayout_2, "QGridLayout"},
        {"scrollArea_left", ui.scrollArea_left, "QScrollArea"},
        {"scrollAreaWidgetContents", ui.scrollAreaWidgetContents, "QWidget"},
        {"gridLayout_left", ui.gridLayout_left, "QGridLayout"},
        {"gridLayout", ui.gridLayout, "QGridLayout"},
        {"l1", ui.l1, "QLabel"},
        {"cBox_Port", ui.cBox_Port, "QComboBox"},
        {"info11", ui.info11, "QLabel"},
        {"cBox_Source", ui.cBox_Source, "QComboBox"},
        {"l2", ui.l2, "QLabel"},
        {"cBox_Speed", ui.cBox_Speed, "QComboBox"},
        {"line", ui.line, "QFrame"},
        {"label_Temperature_state", ui.label_Temperature_state, "QLabel"},
        {"pButton_Tswitch_ON", ui.pButton_Tswitch_ON, "QPushButton"},
        {"pButton_Tswitch_OFF", ui.pButton_Tswitch_OFF, "QPushButton"},
        {"pButton_TEC_Reset", ui.pButton_TEC_Reset, "QPushButton"},
        {"pButton_PID_Set", ui.pButton_PID_Set, "QPushButton"},
        {"cBox_PID", ui.cBox_PID, "QComboBox"},
        {"label_Cycling_Time", ui.label_Cycling_Time, "QLabel"},
        {"spinBox_Cycling_Time", ui.spinBox_Cycling_Time, "QSpinBox"},
        {"label_P_Share", ui.label_P_Share, "QLabel"},
        {"spinBox_P_Share", ui.spinBox_P_Share, "QSpinBox"},
        {"label_I_Share", ui.label_I_Share, "QLabel"},
        {"spinBox_I_Share", ui.spinBox_I_Share, "QSpinBox"},
        {"label_D_Share", ui.label_D_Share, "QLabel"},
        {"spinBox_D_Share", ui.spinBox_D_Share, "QSpinBox"},
        {"pButton_Temperature_Set", ui.pButton_Temperature_Set, "QPushButton"},
        {"doubleSpinBox_Temperature", ui.doubleSpinBox_Temperature, "QDoubleSpinBox"},
        {"label_Temperature", ui.label_Temperature, "QLabel"},
        {"indicator_temperature", ui.indicator_temperature, "QLabel"},
        {"line_3", ui.line_3, "QFrame"},
        {"gridLayout_F", ui.gridLayout_F, "QGridLayout"},
        {"label_F_Title", ui.label_F_Title, "QLabel"},
        {"label_F0", ui.label_F0, "QLabel"},
        {"F0", ui.F0, "QLabel"},
        {"label_F3", ui.label_F3, "QLabel"},
        {"F3", ui.F3, "QLabel"},
        {"label_F5", ui.label_F5, "QLabel"},
        {"F5", ui.F5, "QLabel"},
        {"label_7", ui.label_7, "QLabel"},
        {"F7", ui.F7, "QLabel"},
        {"label_F9", ui.label_F9, "QLabel"},
        {"F9", ui.F9, "QLabel"},
        {"gridLayout_3", ui.gridLayout_3, "QGridLayout"},
        {"label_D_Title", ui.label_D_Title, "QLabel"},
        {"label_D0", ui.label_D0, "QLabel"},
        {"D0", ui.D0, "QLabel"},
        {"label_D3", ui.label_D3, "QLabel"},
        {"D3", ui.D3, "QLabel"},
        {"label_D5", ui.label_D5, "QLabel"},
        {"D5", ui.D5, "QLabel"},
        {"label_D7", ui.label_D7, "QLabel"},
        {"D7", ui.D7, "QLabel"},
        {"label_D9", ui.label_D9, "QLabel"},
        {"D9", ui.D9, "QLabel"},
        {"line_2", ui.line_2, "QFrame"},
        {"horizontalLayout_2", ui.horizontalLayout_2, "QHBoxLayout"},
        {"radioBtn_F0", ui.radioBtn_F0, "QRadioButton"},
        {"radioBtn_F3", ui.radioBtn_F3, "QRadioButton"},
        {"radioBtn_F5", ui.radioBtn_F5, "QRadioButton"},
        {"radioBtn_F7", ui.radioBtn_F7, "QRadioButton"},
        {"radioBtn_F9", ui.radioBtn_F9, "QRadioButton"},
        {"gridLayout_5", ui.gridLayout_5, "QGridLayout"},
        {"sampling_time_lbl", ui.sampling_time_lbl, "QLabel"},
        {"cBox_sampling_time", ui.cBox_sampling_time, "QComboBox"},
        {"time_lbl", ui.time_lbl, "QLabel"},
        {"time_indicator", ui.time_indicator, "QLabel"},
        {"label", ui.label, "QLabel"},
        {"logData_btn", ui.logData_btn, "QPushButton"},
        {"rawData_btn", ui.rawData_btn, "QPushButton"},
        {"verticalLayout", ui.verticalLayout, "QVBoxLayout"},
        {"infobar", ui.infobar, "QLabel"},
        {"infostatus", ui.infostatus, "QLabel"},
        {"verticalLayout_3", ui.verticalLayout_3, "QVBoxLayout"},
        {"pltB", ui.pltB, "QCustomPlot"},
        {"pltD", ui.pltD, "QCustomPlot"},
        {"plt", ui.plt, "QCustomPlot"},
        {"horizontalLayout", ui.horizontalLayout, "QHBoxLayout"},
        {"pButton_Start", ui.pButton_Start, "QPushButton"},
        {"pButton_Stop", ui.pButton_Stop, "QPushButton"},
        {"pButton_Reference", ui.pButton_Reference, "QPushButton"},
        {"pButton_Reference_Not", ui.pButton_Reference_Not, "QPushButton"},
        {"pButton_Clear", ui.pButton_Clear, "QPushButton"},
        {"progressBar", ui.progressBar, "QProgressBar"},
        {"menuBar", ui.menuBar, "QMenuBar"},
        {"mainMenu", ui.mainMenu, "QMenu"},
        {"actionFirmware", ui.actionFirmware, "QAction"},
        {"actionSoftware", ui.actionSoftware, "QAction"},
        {"actionHelp", ui.actionHelp, "QAction"},
    };
    EXPECT_EQ(window.objectName(), "MainWindow");
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Stops the test here, since the next lines dereference the member.
        ASSERT_NE(row.member, nullptr);
        EXPECT_EQ(row.member->objectName(), row.name);
        // Accepts subclasses too: the plots are PlotArea objects and still pass as QCustomPlot.
        EXPECT_TRUE(row.member->inherits(row.type)) << row.member->metaObject()->className();
        // The search goes through the whole object tree, so exactly one hit means that the object
        // belongs to the window and that no other shares its name.
        EXPECT_EQ(window.findChildren<QObject*>(row.name).size(), 1);
        // Layouts and actions are not widgets; the cast gives null for them and the check of the
        // parent is skipped.
        if (auto* widget = qobject_cast<QWidget*>(row.member)) {
            // Every widget lives under the central widget (the menu bar and menu aside).
            if (!widget->inherits("QMenuBar") && !widget->inherits("QMenu") &&
                widget != ui.centralwidget) {
                EXPECT_TRUE(ui.centralwidget->isAncestorOf(widget));
            }
        }
    }
    EXPECT_EQ(window.centralWidget(), ui.centralwidget);
    // QMainWindow makes an empty menu bar when asked for one it lacks, so the pointers are
    // compared, not just tested for null.
    EXPECT_EQ(window.menuBar(), ui.menuBar);
}

// Texts are compared character for character, so the trailing spaces of "Program status " and
// "Reset Reference " count as part of them.
TEST_F(LayoutTest, TextsAndInitialValues) {
    const struct {
        QObject* widget;
        const char* text;
    } rows[] = {
        {ui.l1, "Serial COM Port"},
        {ui.info11, "Operation mode"},
        {ui.l2, "Frequency - Quartz Sensors"},
        {ui.label_Temperature_state, "Temperature Control"},
        {ui.pButton_Tswitch_ON, "Temperature Ctrl ON"},
        {ui.pButton_Tswitch_OFF, "Temperature Crtl OFF"},
        {ui.pButton_TEC_Reset, "TEC Controller RESET"},
        {ui.pButton_PID_Set, "PID Set"},
        {ui.label_Cycling_Time, "Cycling Time [msec]"},
        {ui.label_P_Share, "P Share [mA/K]"},
        {ui.label_I_Share, "I Share [mA/(K+sec)]"},
        {ui.label_D_Share, "D Share [(mA*s)/K]"},
        {ui.pButton_Temperature_Set, "Temperature Set"},
        {ui.label_Temperature, "Temperature (\u00b0 C)"},
        {ui.indicator_temperature, "0"},
        {ui.label_F_Title, "Frequency (Hz)"},
        {ui.label_D_Title, "Dissipation (ppm)"},
        {ui.F0, "0"},
        {ui.F3, "0"},
        {ui.F5, "0"},
        {ui.F7, "0"},
        {ui.F9, "0"},
        {ui.D0, "0"},
        {ui.D3, "0"},
        {ui.D5, "0"},
        {ui.D7, "0"},
        {ui.D9, "0"},
        {ui.radioBtn_F0, "0th"},
        {ui.radioBtn_F3, "3rd"},
        {ui.radioBtn_F5, "5th"},
        {ui.radioBtn_F7, "7th"},
        {ui.radioBtn_F9, "9th"},
        {ui.sampling_time_lbl, "Datalog Sampling Time (sec) "},
        {ui.time_lbl, "Time elapsed (sec)"},
        {ui.time_indicator, "0"},
        {ui.label, "ADD-ON FEATURES (BETA)"},
        {ui.logData_btn, "LOG DATA VIEW (BETA)"},
        {ui.rawData_btn, "RAW DATA VIEW (BETA)"},
        {ui.infobar, "Infobar"},
        {ui.infostatus, "Program status "},
        {ui.pButton_Start, "Start"},
        {ui.pButton_Stop, "Stop"},
        {ui.pButton_Reference, "Set Reference"},
        {ui.pButton_Reference_Not, "Reset Reference "},
        {ui.pButton_Clear, "Clear Plots"},
        {ui.actionFirmware, "Firmware Info"},
        {ui.actionSoftware, "Software Info"},
        {ui.actionHelp, "Help"},
        {ui.mainMenu, "Info"},
    };
    for (const auto& row : rows) {
        // A menu keeps its caption in "title" and has no "text" property; reading a property that
        // does not exist would give an empty string.
        const char* property = row.widget->inherits("QMenu") ? "title" : "text";
        EXPECT_EQ(row.widget->property(property).toString(), QString::fromUtf8(row.text))
            << row.widget->objectName().toStdString();
    }
    EXPECT_EQ(window.windowTitle(), "Velmora - version 0.1.5");
    // The list comparison also fixes the order in which the entries appear in the menu.
    EXPECT_EQ(ui.mainMenu->actions(),
              (QList<QAction*>{ui.actionFirmware, ui.actionSoftware, ui.actionHelp}));
    EXPECT_EQ(ui.menuBar->actions(), QList<QAction*>{ui.mainMenu->menuAction()});

    EXPECT_EQ(ui.progressBar->minimum(), 0);
    EXPECT_EQ(ui.progressBar->maximum(), 100);
    EXPECT_EQ(ui.progressBar->value(), 0);
    // The alignment holds horizontal and vertical flags together; the mask leaves only the
    // horizontal one to compare.
    EXPECT_EQ(ui.progressBar->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    EXPECT_TRUE(ui.progressBar->isTextVisible());
}

// The start values matter as much as the limits: they are what the boxes hold before anything sets
// them.
TEST_F(LayoutTest, SpinBoxRangesStepsAndValues) {
    const struct {
        QSpinBox* box;
        int minimum, maximum, step, value;
    } rows[] = {
        {ui.spinBox_Cycling_Time, 1, 1000, 1, 50},
        {ui.spinBox_P_Share, 0, 100000, 1, 1000},
        {ui.spinBox_I_Share, 0, 100000, 1, 200},
        {ui.spinBox_D_Share, 0, 100000, 1, 100},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.box->objectName().toStdString());
        EXPECT_EQ(row.box->minimum(), row.minimum);
        EXPECT_EQ(row.box->maximum(), row.maximum);
        EXPECT_EQ(row.box->singleStep(), row.step);
        EXPECT_EQ(row.box->value(), row.value);
    }
    QDoubleSpinBox* t = ui.doubleSpinBox_Temperature;
    EXPECT_EQ(t->minimum(), 5.0);
    EXPECT_EQ(t->maximum(), 45.0);
    EXPECT_EQ(t->singleStep(), 1.0);
    // With no decimals the box shows "25", not "25.0", and rounds what it is given to whole
    // degrees.
    EXPECT_EQ(t->decimals(), 0);
    EXPECT_EQ(t->value(), 25.0);
    EXPECT_EQ(t->text(), "25");
}

// Types text into a spin box the way a user does and returns the value it settles on.
template <typename Box> double typeInto(Box* box, const QString& text) {
    box->selectAll();
    // The box's editor is an internal child without a member of its own, so it is found by type.
    QLineEdit* edit = box->template findChild<QLineEdit*>();
    edit->selectAll();
    // Empties the editor first; otherwise the digits could be added to the old value and be
    // refused for a reason the test does not mean.
    edit->del();
    QTest::keyClicks(box, text);
    // Commits the text as leaving the field would: text that is incomplete or below the minimum is
    // corrected now, before the value is read.
    box->interpretText();
    // A double holds every value of the integer boxes exactly, so one helper serves both kinds.
    return box->value();
}

TEST_F(LayoutTest, SpinBoxesRejectValuesOutsideTheirRange) {
    window.show();
    // Five digits inside the range must arrive unchanged, which shows that the helper really types
    // before the refusals below rely on it.
    EXPECT_EQ(typeInto(ui.spinBox_I_Share, "73456"), 73456);
    EXPECT_EQ(typeInto(ui.spinBox_Cycling_Time, "1000"), 1000);
    // Out-of-range digits are refused while typing; the box keeps a value inside its range.
    EXPECT_LE(typeInto(ui.spinBox_Cycling_Time, "1001"), 1000);
    // A 0 or a 4 cannot be refused while typing, as a number below the minimum may still grow, as
    // 4 does to 40. The commit has to bring it into range, and only the bound is checked, not
    // which value it picks.
    EXPECT_GE(typeInto(ui.spinBox_Cycling_Time, "0"), 1);
    EXPECT_LE(typeInto(ui.doubleSpinBox_Temperature, "46"), 45.0);
    EXPECT_GE(typeInto(ui.doubleSpinBox_Temperature, "4"), 5.0);

    // Whole degrees only: a fraction is rounded away.
    ui.doubleSpinBox_Temperature->setValue(30.4);
    EXPECT_EQ(ui.doubleSpinBox_Temperature->value(), 30.0);
    ui.doubleSpinBox_Temperature->setValue(100.0);
    // A value set from code is not refused but moved to the nearest limit: 100 becomes 45 here,
    // and 0 becomes 1 below.
    EXPECT_EQ(ui.doubleSpinBox_Temperature->value(), 45.0);
    ui.spinBox_Cycling_Time->setValue(0);
    EXPECT_EQ(ui.spinBox_Cycling_Time->value(), 1);
}

// Radio buttons with the same parent exclude each other by default. Here several overtones can be
// on at once, so that behaviour has to stay switched off.
TEST_F(LayoutTest, OvertoneTogglesAreIndependent) {
    QRadioButton* toggles[] = {ui.radioBtn_F0, ui.radioBtn_F3, ui.radioBtn_F5, ui.radioBtn_F7,
                               ui.radioBtn_F9};
    for (QRadioButton* toggle : toggles)
        EXPECT_FALSE(toggle->isChecked());
    ui.radioBtn_F3->click();
    ui.radioBtn_F7->click();
    ui.radioBtn_F9->click();
    // The second click turns the 9th off again, which an exclusive radio button would not allow.
    ui.radioBtn_F9->click();
    const bool expected[] = {false, true, false, true, false};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(toggles[i]->isChecked(), expected[i]) << i;
}

// An editable box takes text that is not in its list; the others can hold only what the program
// has put there.
TEST_F(LayoutTest, CombosStartEmptyAndOnlyPortAndSpeedTakeTypedText) {
    const struct {
        QComboBox* box;
        bool editable;
    } rows[] = {{ui.cBox_Port, true},
                {ui.cBox_Source, false},
                {ui.cBox_Speed, true},
                {ui.cBox_PID, false},
                {ui.cBox_sampling_time, false}};
    for (const auto& row : rows) {
        EXPECT_EQ(row.box->isEditable(), row.editable) << row.box->objectName().toStdString();
        EXPECT_EQ(row.box->count(), 0) << row.box->objectName().toStdString();
    }
}

// Each row names the grid that directly holds the item, so a widget moved to another grid fails
// even if its row and column stay the same.
TEST_F(LayoutTest, GridPositions) {
    const struct {
        QGridLayout* grid;
        QObject* item;
        Cell cell;
    } rows[] = {
        // Rows 0 to 6 of the left column scroll together beside the plots.
        {ui.gridLayout_2, ui.scrollArea_left, {0, 0, 7, 1}},
        {ui.gridLayout_left, ui.gridLayout, {0, 0, 1, 1}},
        {ui.gridLayout_left, ui.gridLayout_F, {1, 0, 1, 1}},
        {ui.gridLayout_left, ui.gridLayout_3, {2, 0, 1, 1}},
        {ui.gridLayout_left, ui.gridLayout_5, {3, 0, 1, 1}},
        {ui.gridLayout_left, ui.label, {4, 0, 1, 1}},
        {ui.gridLayout_left, ui.logData_btn, {5, 0, 1, 1}},
        {ui.gridLayout_left, ui.rawData_btn, {6, 0, 1, 1}},
        {ui.gridLayout_2, ui.verticalLayout, {7, 0, 1, 1}},
        {ui.gridLayout_2, ui.verticalLayout_3, {0, 1, 7, 1}},
        {ui.gridLayout_2, ui.horizontalLayout, {7, 1, 1, 1}},
        {ui.gridLayout, ui.cBox_Port, {0, 1, 1, 1}},
        {ui.gridLayout, ui.cBox_Source, {1, 1, 1, 1}},
        {ui.gridLayout, ui.cBox_Speed, {2, 1, 1, 1}},
        {ui.gridLayout, ui.line, {3, 0, 1, 2}},
        {ui.gridLayout, ui.label_Temperature_state, {4, 0, 1, 2}},
        {ui.gridLayout, ui.pButton_Tswitch_OFF, {5, 1, 1, 1}},
        {ui.gridLayout, ui.pButton_TEC_Reset, {6, 0, 1, 2}},
        {ui.gridLayout, ui.cBox_PID, {7, 1, 1, 1}},
        {ui.gridLayout, ui.spinBox_I_Share, {10, 1, 1, 1}},
        {ui.gridLayout, ui.pButton_Temperature_Set, {12, 0, 1, 1}},
        {ui.gridLayout, ui.indicator_temperature, {13, 1, 1, 1}},
        {ui.gridLayout, ui.line_3, {14, 0, 1, 2}},
        {ui.gridLayout_F, ui.label_F_Title, {0, 0, 1, 2}},
        {ui.gridLayout_F, ui.label_F0, {1, 0, 1, 1}},
        {ui.gridLayout_F, ui.label_7, {4, 0, 1, 1}},
        {ui.gridLayout_F, ui.F7, {4, 1, 1, 1}},
        {ui.gridLayout_F, ui.F9, {5, 1, 1, 1}},
        {ui.gridLayout_3, ui.label_D_Title, {3, 0, 1, 2}},
        {ui.gridLayout_3, ui.label_D0, {4, 0, 1, 1}},
        {ui.gridLayout_3, ui.D9, {8, 1, 1, 1}},
        {ui.gridLayout_3, ui.line_2, {9, 0, 1, 2}},
        {ui.gridLayout_3, ui.horizontalLayout_2, {10, 0, 1, 2}},
        {ui.gridLayout_5, ui.cBox_sampling_time, {0, 1, 1, 1}},
        {ui.gridLayout_5, ui.time_indicator, {1, 1, 1, 1}},
    };
    // A cell printed as (-1,-1 span 0x0) means that the item is not in that grid at all.
    for (const auto& row : rows)
        EXPECT_EQ(cell_of(row.grid, row.item), row.cell) << row.item->objectName().toStdString();

    // Lists the widgets of a box layout from first to last. A spacer or nested layout would appear
    // as a null entry, so an extra one makes the comparison fail as well.
    auto order = [](QBoxLayout* box) {
        QList<QWidget*> widgets;
        for (int i = 0; i < box->count(); ++i)
            widgets.append(box->itemAt(i)->widget());
        return widgets;
    };
    EXPECT_EQ(order(ui.verticalLayout_3), (QList<QWidget*>{ui.pltB, ui.pltD, ui.plt}));
    EXPECT_EQ(ui.verticalLayout_3->spacing(), 6);
    EXPECT_EQ(order(ui.verticalLayout), (QList<QWidget*>{ui.infobar, ui.infostatus}));
    EXPECT_EQ(order(ui.horizontalLayout),
              (QList<QWidget*>{ui.pButton_Start, ui.pButton_Stop, ui.pButton_Reference,
                               ui.pButton_Reference_Not, ui.pButton_Clear, ui.progressBar}));
    // The marker field and its button sit in the corner of the menu bar, not in a grid, so they
    // take no height from the plots.
    EXPECT_EQ(ui.menuBar->cornerWidget(Qt::TopRightCorner), ui.markerBar);
    EXPECT_EQ(order(ui.horizontalLayout_Marker),
              (QList<QWidget*>{ui.lineEdit_Marker, ui.pButton_Mark}));
    EXPECT_EQ(order(ui.horizontalLayout_2),
              (QList<QWidget*>{ui.radioBtn_F0, ui.radioBtn_F3, ui.radioBtn_F5, ui.radioBtn_F7,
                               ui.radioBtn_F9}));
    // The scroll area shows one widget, and that widget's layout holds the whole left column. If
    // either link breaks, the column no longer scrolls as one.
    EXPECT_EQ(ui.scrollArea_left->widget(), ui.scrollAreaWidgetContents);
    EXPECT_EQ(ui.scrollAreaWidgetContents->layout(), ui.gridLayout_left);
    // The outer grid may stretch between its minimum and maximum, while the two grids of readings
    // are held at their preferred size.
    EXPECT_EQ(ui.gridLayout->sizeConstraint(), QLayout::SetMinAndMaxSize);
    EXPECT_EQ(ui.gridLayout_F->sizeConstraint(), QLayout::SetFixedSize);
    EXPECT_EQ(ui.gridLayout_3->sizeConstraint(), QLayout::SetFixedSize);
}

TEST_F(LayoutTest, SizePoliciesFramesAndStatusLabels) {
    using P = QSizePolicy;
    // Pairs both directions so that one comparison covers them, horizontal first.
    auto policy = [](QWidget* w) {
        return std::make_pair(w->sizePolicy().horizontalPolicy(), w->sizePolicy().verticalPolicy());
    };
    // The element type is spelled out because the list mixes widget classes, from which the
    // compiler could not deduce one pointer type.
    for (QWidget* w : std::initializer_list<QWidget*>{
             ui.cBox_Port, ui.l1, ui.pButton_Tswitch_ON, ui.spinBox_D_Share,
             ui.doubleSpinBox_Temperature, ui.indicator_temperature, ui.label_F3, ui.F3, ui.D9,
             ui.radioBtn_F5})
        EXPECT_EQ(policy(w), std::make_pair(P::Minimum, P::Fixed)) << w->objectName().toStdString();
    EXPECT_EQ(policy(ui.pButton_TEC_Reset), std::make_pair(P::Minimum, P::Fixed));
    // The row under the plots takes the spare width, unlike the controls on the left.
    for (QWidget* w :
         std::initializer_list<QWidget*>{ui.pButton_Start, ui.pButton_Clear, ui.progressBar})
        EXPECT_EQ(policy(w), std::make_pair(P::MinimumExpanding, P::Fixed))
            << w->objectName().toStdString();
    for (QLabel* status : {ui.infobar, ui.infostatus}) {
        EXPECT_EQ(policy(status), std::make_pair(P::Fixed, P::Fixed));
        // With a fixed policy the labels do not grow to suit the window; the minimum width keeps
        // room for the messages.
        EXPECT_EQ(status->minimumWidth(), 300);
    }
    EXPECT_EQ(policy(ui.plt), std::make_pair(P::Expanding, P::Expanding));
    EXPECT_EQ(policy(&window), std::make_pair(P::Expanding, P::Expanding));

    for (PlotArea* area : {ui.plt, ui.pltB, ui.pltD})
        EXPECT_EQ(area->frameShape(), QFrame::Box);
    EXPECT_EQ(ui.plt->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(ui.plt->lineWidth(), 1);
    // The plot shows no context menu of its own; Qt leaves the request to the parent widget.
    EXPECT_EQ(ui.pltB->contextMenuPolicy(), Qt::NoContextMenu);
    for (QFrame* rule : {ui.line, ui.line_2, ui.line_3}) {
        EXPECT_EQ(rule->frameShape(), QFrame::HLine);
        EXPECT_EQ(rule->frameShadow(), QFrame::Sunken);
    }
}

TEST_F(LayoutTest, NothingStartsDisabledOrStyled) {
    // Goes through the whole tree instead of a table, so a widget added later is covered as soon
    // as it has a name.
    for (QWidget* w : window.findChildren<QWidget*>()) {
        // Qt's own inner parts, such as a spin box's editor, have no name or one starting with
        // "qt_", and their state is not the layout's to set.
        if (w->objectName().isEmpty() || w->objectName().startsWith("qt_"))
            continue;
        EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(w->styleSheet().isEmpty()) << w->objectName().toStdString();
    }
}

TEST_F(LayoutTest, WindowCannotBeNarrowerThan1200) {
    EXPECT_EQ(window.minimumWidth(), 1200);
    EXPECT_EQ(ui.centralwidget->minimumWidth(), 1200);
    window.show();
    // Asks for less than the minimum on purpose; Qt must raise the width back to 1200.
    window.resize(700, 819);
    QCoreApplication::processEvents();
    EXPECT_GE(window.width(), 1200);
}

// A long port path, as a simulator's link has, leaves the left column narrow enough for the
// button row under the plots to show every text whole.
TEST_F(LayoutTest, LongPortPathLeavesTheButtonRowReadable) {
    // A combo box may ask for the width of its longest entry, so this path could widen the left
    // column and squeeze the plots' side.
    ui.cBox_Port->addItem("/tmp/velmora-sim-a-rather-long-folder-name/dev/ttyACM0");
    window.show();
    // 1200 is the minimum width, so the buttons have the least room here.
    window.resize(1200, 819);
    QCoreApplication::processEvents();
    // The size hint is the width a button needs for its whole text; anything less would cut it.
    for (QPushButton* b : {ui.pButton_Start, ui.pButton_Stop, ui.pButton_Reference,
                           ui.pButton_Reference_Not, ui.pButton_Clear})
        EXPECT_GE(b->width(), b->sizeHint().width()) << b->text().toStdString();
}

// The whole window, with the controller's lists filled, on a 1366 x 768 laptop screen: it can
// be made short enough, the left column scrolls instead of being cut off at the side, and the
// plots stay tall enough for their vertical axis labels.
TEST(LayoutOnALaptop, TheWindowFitsAndNothingIsCutOff) {
    // The full window is needed here: lists that are still empty would make the left column
    // narrower than it is in use.
    MainWindow window;
    MainWindowLayout& ui = window.ui;
    window.show();
    // 700 of the 768 pixels leaves 68 for whatever the screen shows outside the window's own area.
    // The hint is what the content needs and the minimum height is what was set explicitly; either
    // could keep the window too tall.
    EXPECT_LE(window.minimumSizeHint().height(), 700);
    EXPECT_LE(window.minimumHeight(), 700);
    window.resize(1366, 700);
    QCoreApplication::processEvents();
    // Qt would have raised the height had the minimum been larger, so an exact 700 shows that the
    // window really fits.
    EXPECT_EQ(window.height(), 700);

    // The column is measured in multiscan mode; running the events lets any change this brings
    // settle first.
    ui.cBox_Source->setCurrentIndex(int(SourceType::multiscan));
    QCoreApplication::processEvents();
    QWidget* rows = ui.scrollAreaWidgetContents;
    EXPECT_GE(rows->width(), rows->minimumSizeHint().width()) << "cut off at the side";
    // The visible part must be as wide as the content needs, or part of each row would be hidden
    // at the side.
    EXPECT_GE(ui.scrollArea_left->viewport()->width(), rows->minimumSizeHint().width());
    // The content must stay taller than the visible part. If they were equal, the rows would have
    // been squeezed to fit instead of scrolling.
    EXPECT_GT(rows->height(), ui.scrollArea_left->viewport()->height()) << "the column scrolls";
    // This button is in the last row of the column, so being able to reach it means scrolling gets
    // to the bottom.
    ui.scrollArea_left->ensureWidgetVisible(ui.rawData_btn);
    QCoreApplication::processEvents();
    // Only the bottom right corner is tested, the one that would be cut off first below or at the
    // right. It is converted to the viewport's coordinates, which take the scrolling into account.
    EXPECT_TRUE(ui.scrollArea_left->viewport()->rect().contains(ui.rawData_btn->mapTo(
        ui.scrollArea_left->viewport(), ui.rawData_btn->rect().bottomRight())));
    for (QWidget* shown :
         std::initializer_list<QWidget*>{ui.infobar, ui.infostatus, ui.pButton_Start,
                                         ui.progressBar, ui.lineEdit_Marker, ui.pButton_Mark}) {
        // Positions are relative to each widget's parent, so the origin is mapped to the window
        // before the rectangles are compared.
        EXPECT_TRUE(window.rect().contains(QRect(shown->mapTo(&window, QPoint()), shown->size())))
            << shown->objectName().toStdString();
    }

    // Even at the smallest height, each vertical label, centred on its plot, stays inside its
    // area: nothing of "Resonance Frequency (Hz)" is cut.
    window.resize(1366, window.minimumSizeHint().height());
    // The new height has to reach the plots before they are redrawn and measured.
    QCoreApplication::processEvents();
    for (PlotArea* area : {ui.plt, ui.pltB, ui.pltD}) {
        // QCustomPlot works out the places of its axis rectangles when it replots; without this
        // the old ones could be read.
        area->replot();
        for (QCPAxisRect* rect : area->axisRects())
            for (QCPAxis* axis : rect->axes(QCPAxis::atLeft | QCPAxis::atRight)) {
                // Axes that are hidden or have no label draw no text that could be cut.
                if (!axis->visible() || axis->label().isEmpty())
                    continue;
                // A vertical label is turned by 90 degrees, so the width of its text is the height
                // it takes up.
                const int length = QFontMetrics(axis->labelFont()).horizontalAdvance(axis->label());
                // The label is centred on its axis rectangle, not on the whole area. A label of
                // 160 pixels centred at y = 100 reaches from 20 to 180, so the area must be at
                // least 180 high.
                const double centre = rect->rect().center().y();
                EXPECT_GE(centre - length / 2.0, 0) << axis->label().toStdString();
                EXPECT_LE(centre + length / 2.0, area->height()) << axis->label().toStdString();
            }
    }
}

// The longest warnings of the status line wrap within it: every word is on screen.
TEST(LayoutOnALaptop, LongWarningsWrapInTheInfobar) {
    MainWindow window;
    MainWindowLayout& ui = window.ui;
    window.show();
    window.resize(1366, 700);
    // The font tags are markup and take no room on screen; only the words between them have to
    // fit.
    const QString longest =
        "<font color=#0000ff> Infobar </font><font color=#ff0000>Calibration Warning: empty "
        "buffer/ValueError! Please, repeat the Calibration after disconnecting/reconnecting "
        "Device!</font>";
    ui.infobar->setText(longest);
    QCoreApplication::processEvents();
    // Shortening the message to fit would pass the size checks below, so the text itself is
    // compared too.
    EXPECT_EQ(ui.infobar->text(), longest) << "the full text stays";
    EXPECT_TRUE(ui.infobar->wordWrap());
    const int line = ui.infobar->fontMetrics().lineSpacing();
    // A wrapped label needs more height the narrower it is. Comparing with the height for its
    // present width shows that the last line is not cut.
    EXPECT_GE(ui.infobar->height(), ui.infobar->heightForWidth(ui.infobar->width()));
    // Two line heights rule out that the message merely ran on in a single line.
    EXPECT_GE(ui.infobar->height(), 2 * line) << "wrapped onto several lines";
    EXPECT_GE(ui.infobar->width(), 300);
    EXPECT_TRUE(
        window.rect().contains(QRect(ui.infobar->mapTo(&window, QPoint()), ui.infobar->size())));
    // The taller label must not push the window's minimum past what the laptop screen allows.
    EXPECT_LE(window.minimumSizeHint().height(), 700);
}

// Replaces every source text of the "MainWindow" context, so a test sees which texts
// go through the translation function.
class MarkingTranslator : public QTranslator {
public:
    // Marks a text with "~" in place of a translation. For another context it returns a null
    // string, which Qt takes as "no translation here", so texts of other classes stay as they are.
    QString translate(const char* context, const char* source, const char*, int) const override {
        return QString(context) == "MainWindow" ? "~" + QString::fromUtf8(source) : QString();
    }
};

TEST_F(LayoutTest, RetranslateRunsEveryVisibleTextThroughTheTranslator) {
    MarkingTranslator translator;
    QCoreApplication::installTranslator(&translator);
    // The texts were first set before the translator was installed, so they have to be set again
    // to pass through it.
    ui.retranslateUi(&window);
    // Removed before the checks, so that a failing one cannot leave it installed for later tests.
    // The widgets keep the marked texts they were given.
    QCoreApplication::removeTranslator(&translator);
    EXPECT_EQ(window.windowTitle(), "~Velmora - version 0.1.5");
    EXPECT_EQ(ui.mainMenu->title(), "~Info");
    EXPECT_EQ(ui.actionHelp->text(), "~Help");
    EXPECT_EQ(ui.label_Temperature->text(), QString::fromUtf8("~Temperature (\u00b0 C)"));
    // Searches the window instead of using a table, so a new label with a fixed text fails too.
    // The "0" of the readings counts as text and must be marked as well; empty labels have nothing
    // to translate.
    for (QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) {
            EXPECT_TRUE(label->text().startsWith('~')) << label->objectName().toStdString();
        }
    }
    // The common base class covers push buttons and radio buttons in one search.
    for (QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        if (!button->text().isEmpty()) {
            EXPECT_TRUE(button->text().startsWith('~')) << button->objectName().toStdString();
        }
    }
}

// Runs `body` with the working directory switched to `dir`.
template <typename F> void inDirectory(const QString& dir, F body) {
    const QString previous = QDir::currentPath();
    // A failed assertion returns from this function, which is why it returns void; the body then
    // does not run in the wrong directory.
    ASSERT_TRUE(QDir::setCurrent(dir));
    // An assertion that fails inside the body returns only from the body, so the directory is
    // still switched back afterwards.
    body();
    QDir::setCurrent(previous);
}

TEST(LayoutImages, ImagesComeFromTheWorkingDirectory) {
    // The window has to be built inside the body, because its images are looked up relative to the
    // directory current at that time.
    inDirectory(VELMORA_SOURCE_DIR, [] {
        MainWindow window;
        // An icon made from a file name may load it only when needed, so a pixmap is requested to
        // see whether the file was found.
        EXPECT_FALSE(window.windowIcon().pixmap(32).isNull());
        for (QLabel* image :
             {window.ui.label_F0, window.ui.label_F3, window.ui.label_F5, window.ui.label_7,
              window.ui.label_F9, window.ui.label_D0, window.ui.label_D3, window.ui.label_D5,
              window.ui.label_D7, window.ui.label_D9}) {
            SCOPED_TRACE(image->objectName().toStdString());
            // The argument picks the overload that returns a pixmap instead of a pointer, which
            // could be null.
            EXPECT_FALSE(image->pixmap(Qt::ReturnByValue).isNull());
            // A QLabel shows either a picture or a text, and setting one removes the other, so the
            // empty text confirms that the image is what is on show.
            EXPECT_TRUE(image->text().isEmpty());
            EXPECT_EQ(image->textFormat(), Qt::RichText);
        }
    });
}

TEST(LayoutImages, MissingImagesLeaveEmptyLabelsAndTheWindowOpens) {
    // A new, empty directory, so no image can be found by chance. It outlives the call below,
    // which leaves it again before it is deleted.
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    inDirectory(empty.path(), [] {
        MainWindow window;
        window.show();
        // Missing files must not stop the window from opening; it only goes without its pictures.
        EXPECT_TRUE(window.isVisible());
        EXPECT_TRUE(window.windowIcon().pixmap(32).isNull());
        // One label from the frequency readings and one from the dissipation readings stand for
        // the rest. They stay blank, with no substitute text.
        for (QLabel* image : {window.ui.label_F0, window.ui.label_D9}) {
            EXPECT_TRUE(image->pixmap(Qt::ReturnByValue).isNull());
            EXPECT_TRUE(image->text().isEmpty());
        }
    });
}

} // namespace
