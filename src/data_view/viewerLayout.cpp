/*
 * Builds the viewer's window in code. setupUi creates the widgets, stores them in the public
 * members and places them in two nested grids: gridLayout_2 holds the controls, gridLayout holds
 * that block with the three canvases under it. It then calls retranslateUi for the visible texts
 * and finally lets Qt connect slots by object name. The widgets hang in Qt's parent tree below the
 * window, so the members are plain pointers that must not be used after the window has gone, and
 * they stay null until setupUi has run.
 */
#include "data_view/viewerLayout.h"

namespace data_view {

namespace {

// Decimal seconds: intervals dragged on a plot fall between whole seconds.
QDoubleSpinBox* seconds_box(QWidget* parent, const char* name, int maximum) {
    // The decimals come first because Qt rounds the range and the value to the decimals in force.
    // A value such as 12.346 is then held as 12.35, and one outside 0..maximum is pulled to the
    // nearer end.
    auto* box = new QDoubleSpinBox(parent);
    box->setDecimals(2);
    box->setObjectName(QString::fromLatin1(name));
    box->setMinimum(0);
    box->setMaximum(maximum);
    box->setSingleStep(1);
    box->setValue(0);
    return box;
}

QLabel* named_label(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    return label;
}

} // namespace

// Meant to run once per window: a second call would build another tree and point the members at
// it.
void ViewerLayout::setupUi(QMainWindow* MainWindow) {
    // A name the caller has already given the window is kept.
    if (MainWindow->objectName().isEmpty())
        MainWindow->setObjectName(QStringLiteral("MainWindow"));
    MainWindow->resize(957, 894);
    const QSizePolicy expanding(QSizePolicy::Expanding, QSizePolicy::Expanding);
    MainWindow->setSizePolicy(expanding);

    centralwidget = new QWidget(MainWindow);
    centralwidget->setObjectName(QStringLiteral("centralwidget"));
    centralwidget->setSizePolicy(expanding);
    gridLayout = new QGridLayout(centralwidget);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));

    gridLayout_2 = new QGridLayout();
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setSizeConstraint(QLayout::SetFixedSize);

    getFile_btn = new QPushButton(centralwidget);
    getFile_btn->setObjectName(QStringLiteral("getFile_btn"));
    getFile_btn->setSizePolicy(QSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed));
    getFile_btn->setMinimumHeight(40);
    gridLayout_2->addWidget(getFile_btn, 0, 0, 1, 2);

    pushButton = new QPushButton(centralwidget);
    pushButton->setObjectName(QStringLiteral("pushButton"));
    pushButton->setSizePolicy(QSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    pushButton->setMaximumHeight(40);
    gridLayout_2->addWidget(pushButton, 1, 0, 1, 2);

    process_btn = new QPushButton(centralwidget);
    process_btn->setObjectName(QStringLiteral("process_btn"));
    process_btn->setMinimumHeight(40);
    process_btn->setMaximumHeight(40);
    gridLayout_2->addWidget(process_btn, 2, 0, 1, 2);

    label = named_label(centralwidget, "label");
    gridLayout_2->addWidget(label, 0, 3);
    textEdit = new QTextEdit(centralwidget);
    textEdit->setObjectName(QStringLiteral("textEdit"));
    // Column 3 from row 1 to row 6, so the output box stands beside the buttons and both blocks of
    // time fields.
    gridLayout_2->addWidget(textEdit, 1, 3, 6, 1);

    // Two blocks of the same shape follow: captions in row 3 over boxes in row 4 for the initial
    // state, then rows 5 and 6 for the final state. Column 1 holds the start and column 2 the
    // stop.
    label_2 = named_label(centralwidget, "label_2");
    gridLayout_2->addWidget(label_2, 3, 0);
    time_initial_label = named_label(centralwidget, "time_initial_label");
    time_initial_label->setSizePolicy(QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum));
    time_initial_label->setMinimumHeight(10);
    time_initial_label->setMaximumHeight(40);
    gridLayout_2->addWidget(time_initial_label, 3, 1);
    label_4 = named_label(centralwidget, "label_4");
    gridLayout_2->addWidget(label_4, 3, 2);
    // Start boxes end at 1000000, stop boxes at 1000000000; larger input is cut to that limit.
    time_initial = seconds_box(centralwidget, "time_initial", 1000000);
    gridLayout_2->addWidget(time_initial, 4, 1);
    time_initial_stop = seconds_box(centralwidget, "time_initial_stop", 1000000000);
    gridLayout_2->addWidget(time_initial_stop, 4, 2);

    label_3 = named_label(centralwidget, "label_3");
    gridLayout_2->addWidget(label_3, 5, 0);
    time_final_label = named_label(centralwidget, "time_final_label");
    gridLayout_2->addWidget(time_final_label, 5, 1);
    label_5 = named_label(centralwidget, "label_5");
    gridLayout_2->addWidget(label_5, 5, 2);
    time_final = seconds_box(centralwidget, "time_final", 1000000);
    gridLayout_2->addWidget(time_final, 6, 1);
    time_final_stop = seconds_box(centralwidget, "time_final_stop", 1000000000);
    gridLayout_2->addWidget(time_final_stop, 6, 2);

    view_choices = new ::ViewChoices(centralwidget);
    gridLayout_2->addWidget(view_choices, 0, 4, 7, 1);

    // gridLayout_2 was made without a parent; from here on gridLayout owns it.
    gridLayout->addLayout(gridLayout_2, 0, 0);

    // The member has the same name as its class and hides it inside this method, so the leading ::
    // is needed to reach the type.
    PlotCanvasWidget = new ::PlotCanvasWidget(centralwidget);
    PlotCanvasWidget->setObjectName(QStringLiteral("PlotCanvasWidget"));
    PlotCanvasWidget->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred));
    gridLayout->addWidget(PlotCanvasWidget, 2, 0, 3, 1);
    PlotCanvasWidget_D = new ::PlotCanvasWidget(centralwidget);
    PlotCanvasWidget_D->setObjectName(QStringLiteral("PlotCanvasWidget_D"));
    gridLayout->addWidget(PlotCanvasWidget_D, 5, 0, 3, 1);
    PlotCanvasWidget_T = new ::PlotCanvasWidget(centralwidget);
    PlotCanvasWidget_T->setObjectName(QStringLiteral("PlotCanvasWidget_T"));
    gridLayout->addWidget(PlotCanvasWidget_T, 8, 0, 2, 1);
    // The three panels share the height alike, though the temperature one spans two rows.
    for (int row = 2; row < 10; ++row)
        gridLayout->setRowStretch(row, row < 8 ? 2 : 3);

    MainWindow->setCentralWidget(centralwidget);
    statusbar = new QStatusBar(MainWindow);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    statusbar->setSizePolicy(expanding);
    MainWindow->setStatusBar(statusbar);

    // Has to follow the creation of the widgets, because it writes through the member pointers.
    retranslateUi(MainWindow);
    // Stays last: Qt looks up the window's children by object name to connect slots called
    // on_<object name>_<signal>. Changing an object name drops such a connection without a compile
    // error.
    QMetaObject::connectSlotsByName(MainWindow);
}

// Sets texts and nothing else, so it can be called again after a change of language.
void ViewerLayout::retranslateUi(QMainWindow* MainWindow) {
    const auto tr = [](const char* text) {
        // "MainWindow" is the translation context and must match the one in the catalogue; without
        // a matching entry Qt returns the text as given.
        return QCoreApplication::translate("MainWindow", text);
    };
    MainWindow->setWindowTitle(tr("VELMORA DATA VIEW V-01-dev"));
    getFile_btn->setText(tr("GET .CSV DATA FILE"));
    pushButton->setText(tr("PLOT DATA FILE"));
    process_btn->setText(tr("PROCESS"));
    label->setText(tr("Output"));
    label_2->setText(tr("INITIAL STATE"));
    time_initial_label->setText(tr("Inital Time Start"));
    label_4->setText(tr("Initial Time Stop"));
    label_3->setText(tr("FINAL STATE"));
    time_final_label->setText(tr("Final Time Start "));
    label_5->setText(tr("Final Time Stop"));
}

} // namespace data_view
