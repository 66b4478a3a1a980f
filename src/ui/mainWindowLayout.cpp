/*
 * Builds the main window's widget tree and gives it its texts. setupUi drives everything: it has
 * the separate grids and rows filled while they are still loose, then hangs them into a central
 * grid with the scrolled column and status lines on the left and the plots and buttons on the
 * right. The texts come after the last widget exists, and the connection by name comes last. The
 * two widget classes serve this layout by computing their own size hints, so that the left column
 * gets the width and height its contents need.
 */
#include "ui/mainWindowLayout.h"

#include <QEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QMetaObject>
#include <QScreen>
#include <QScrollBar>

#include <algorithm>

#include "common/dataFiles.h"
#include "ui/namedWidgets.h"

using namespace named_widgets;

void MainWindowLayout::setupUi(QMainWindow* MainWindow) {
    // A name the caller has already set is kept.
    if (MainWindow->objectName().isEmpty())
        MainWindow->setObjectName(QStringLiteral("MainWindow"));
    MainWindow->resize(1200, 819);
    // A laptop screen has less height than that: start within its free area (title bar aside).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // With 768 free pixels this gives 728, and the window opens at 1200 x 728. With 500 it
        // gives 460, which the lower bound below raises to 480. Without a primary screen the size
        // stays 1200 x 819.
        const int available = screen->availableGeometry().height() - 40;
        if (available < 819)
            MainWindow->resize(1200, std::max(available, 480));
    }
    // Only the width has a floor. A minimum height of 0 lets the window shrink as far as its
    // contents allow, which the scrolling left column keeps low.
    MainWindow->setMinimumSize(QSize(1200, 0));
    MainWindow->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    QIcon icon;
    icon.addFile(QString::fromStdString(data_files::locate("favicon.png")), QSize(), QIcon::Normal,
                 QIcon::Off);
    MainWindow->setWindowIcon(icon);
    MainWindow->setStyleSheet(QString());

    centralwidget = make<QWidget>(MainWindow, "centralwidget");
    centralwidget->setMinimumSize(QSize(1200, 0));
    gridLayout_2 = new QGridLayout(centralwidget);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));

    // These three fill the grids that are added to gridLayout_left below, so they must run before
    // those addLayout calls.
    setup_control_grid();
    setup_indicator_grids();
    setup_sampling_grid();
    // Rows 0 to 6 of the left column scroll; the status lines below them stay in sight.
    scrollArea_left = make<ColumnScrollArea>(centralwidget, "scrollArea_left");
    scrollAreaWidgetContents = make<QWidget>(scrollArea_left, "scrollAreaWidgetContents");
    gridLayout_left = new QGridLayout(scrollAreaWidgetContents);
    gridLayout_left->setObjectName(QStringLiteral("gridLayout_left"));
    gridLayout_left->setContentsMargins(0, 0, 0, 0);
    gridLayout_left->addLayout(gridLayout, 0, 0);
    gridLayout_left->addLayout(gridLayout_F, 1, 0);
    gridLayout_left->addLayout(gridLayout_3, 2, 0);
    gridLayout_left->addLayout(gridLayout_5, 3, 0);
    // The left column has some thirty rows: tighter rows show more of it at once.
    for (QGridLayout* column :
         {gridLayout_2, gridLayout_left, gridLayout, gridLayout_F, gridLayout_3, gridLayout_5}) {
        column->setHorizontalSpacing(6);
        column->setVerticalSpacing(2);
    }

    label = make<QLabel>(centralwidget, "label");
    gridLayout_left->addWidget(label, 4, 0);
    logData_btn = make<QPushButton>(centralwidget, "logData_btn");
    gridLayout_left->addWidget(logData_btn, 5, 0);
    rawData_btn = make<QPushButton>(centralwidget, "rawData_btn");
    gridLayout_left->addWidget(rawData_btn, 6, 0);
    // Spare height stays below the rows instead of spreading them apart.
    gridLayout_left->setRowStretch(7, 1);
    // Set once the contents have their layout and rows. The call hands over ownership and also
    // makes the scroll area an event filter on the contents, which is how
    // ColumnScrollArea::eventFilter gets to see their layout requests.
    scrollArea_left->setWidget(scrollAreaWidgetContents);
    // The column spans rows 0 to 6 of the central grid, as the plots do in column 1. Row 7 then
    // holds the status lines and the button row side by side.
    gridLayout_2->addWidget(scrollArea_left, 0, 0, 7, 1);

    verticalLayout = new QVBoxLayout();
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    infobar = make<StatusLabel>(centralwidget, "infobar");
    infostatus = make<StatusLabel>(centralwidget, "infostatus");
    for (QLabel* status : {static_cast<QLabel*>(infobar), static_cast<QLabel*>(infostatus)}) {
        status->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // StatusLabel::sizeHint takes this minimum as the line's width and wraps the text to it,
        // so changing it also changes the height of long messages.
        status->setMinimumWidth(300);
        status->setWordWrap(true);
        verticalLayout->addWidget(status);
    }
    gridLayout_2->addLayout(verticalLayout, 7, 0);

    setup_plot_areas();
    gridLayout_2->addLayout(verticalLayout_3, 0, 1, 7, 1);
    setup_button_row();
    gridLayout_2->addLayout(horizontalLayout, 7, 1);

    MainWindow->setCentralWidget(centralwidget);
    setup_menu(MainWindow);

    // Sets texts through the member pointers, so every widget must have been created by now.
    retranslateUi(MainWindow);
    // Finds the children by object name and connects slots named on_<object>_<signal>. It
    // therefore comes after all widgets are created and named; one added later would not be
    // connected.
    QMetaObject::connectSlotsByName(MainWindow);
}

QSize StatusLabel::sizeHint() const {
    // The width the layout gives a fixed label is its hint: the minimum width, with the
    // height of the text wrapped to it.
    const int width = std::max(minimumWidth(), 1);
    // The larger height wins: text that wraps to three lines at 300 pixels gets the height of
    // three lines, while short or empty text keeps at least the plain label's height.
    return QSize(width, std::max(heightForWidth(width), QLabel::sizeHint().height()));
}

ColumnScrollArea::ColumnScrollArea(QWidget* parent) : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // The contents follow the size of the viewport. The horizontal bar is switched off below, so
    // the width has to come from sizeHint, or the rows would be cut off with no way to reach them.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The plots take the spare width, as they did beside the unscrolled column.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

QSize ColumnScrollArea::sizeHint() const {
    // A layout may ask before setWidget has been called.
    if (!widget())
        return QScrollArea::sizeHint();
    const QSize rows = widget()->sizeHint();
    // The width of the vertical bar is reserved even while the bar is hidden, so its appearance
    // does not cover the rows. Rows 280 wide with a 16 pixel bar and no frame give 296.
    return QSize(rows.width() + verticalScrollBar()->sizeHint().width() + 2 * frameWidth(),
                 rows.height() + 2 * frameWidth());
}

QSize ColumnScrollArea::minimumSizeHint() const {
    // As wide as the rows, but as short as a few of them: the rest scrolls.
    return QSize(sizeHint().width(), std::min(sizeHint().height(), 120));
}

bool ColumnScrollArea::eventFilter(QObject* watched, QEvent* event) {
    // Rows that grow (a combo box filled later) widen the column with them.
    if (watched == widget() && event->type() == QEvent::LayoutRequest)
        updateGeometry();
    // The base class still needs the event: it adjusts the scroll bars when the contents are
    // resized.
    return QScrollArea::eventFilter(watched, event);
}

// Stacks the three plot areas from top to bottom in a loose layout, which setupUi places beside
// the left column.
void MainWindowLayout::setup_plot_areas() {
    verticalLayout_3 = new QVBoxLayout();
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setSpacing(6);
    pltB = make<PlotArea>(centralwidget, "pltB");
    pltB->setFrameShape(QFrame::Box);
    pltB->setContextMenuPolicy(Qt::NoContextMenu);
    pltD = make<PlotArea>(centralwidget, "pltD");
    pltD->setFrameShape(QFrame::Box);
    plt = make<PlotArea>(centralwidget, "plt");
    plt->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    plt->setFrameShape(QFrame::Box);
    plt->setFrameShadow(QFrame::Sunken);
    plt->setLineWidth(1);
    verticalLayout_3->addWidget(pltB);
    verticalLayout_3->addWidget(pltD);
    verticalLayout_3->addWidget(plt);
}

void MainWindowLayout::setup_button_row() {
    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(6);
    pButton_Start = make<QPushButton>(centralwidget, "pButton_Start");
    pButton_Stop = make<QPushButton>(centralwidget, "pButton_Stop");
    pButton_Reference = make<QPushButton>(centralwidget, "pButton_Reference");
    pButton_Reference_Not = make<QPushButton>(centralwidget, "pButton_Reference_Not");
    pButton_Clear = make<QPushButton>(centralwidget, "pButton_Clear");
    progressBar = make<QProgressBar>(centralwidget, "progressBar");
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setAlignment(Qt::AlignCenter);
    progressBar->setTextVisible(true);
    // The element type is spelled out because buttons and a progress bar have different pointer
    // types, from which the loop could not deduce a common one.
    for (QWidget* widget :
         std::initializer_list<QWidget*>{pButton_Start, pButton_Stop, pButton_Reference,
                                         pButton_Reference_Not, pButton_Clear, progressBar}) {
        widget->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        horizontalLayout->addWidget(widget);
    }
}

void MainWindowLayout::setup_marker_bar(QWidget* parent) {
    markerBar = make<QWidget>(parent, "markerBar");
    // Passing markerBar installs the layout on it at once, unlike the loose layouts of the plots
    // and buttons.
    horizontalLayout_Marker = new QHBoxLayout(markerBar);
    horizontalLayout_Marker->setObjectName(QStringLiteral("horizontalLayout_Marker"));
    // Without margins the bar adds no height of its own to the menu bar around the field and
    // button.
    horizontalLayout_Marker->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_Marker->setSpacing(6);
    lineEdit_Marker = make<QLineEdit>(markerBar, "lineEdit_Marker");
    lineEdit_Marker->setClearButtonEnabled(true);
    lineEdit_Marker->setMinimumWidth(260);
    pButton_Mark = make<QPushButton>(markerBar, "pButton_Mark");
    horizontalLayout_Marker->addWidget(lineEdit_Marker);
    horizontalLayout_Marker->addWidget(pButton_Mark);
}

// The window owns the actions and the menu bar, and the menu bar owns the menu, so nothing here
// needs deleting by hand.
void MainWindowLayout::setup_menu(QMainWindow* MainWindow) {
    actionFirmware = new QAction(MainWindow);
    actionFirmware->setObjectName(QStringLiteral("actionFirmware"));
    actionSoftware = new QAction(MainWindow);
    actionSoftware->setObjectName(QStringLiteral("actionSoftware"));
    actionHelp = new QAction(MainWindow);
    actionHelp->setObjectName(QStringLiteral("actionHelp"));

    menuBar = new QMenuBar(MainWindow);
    menuBar->setObjectName(QStringLiteral("menuBar"));
    menuBar->setGeometry(QRect(0, 0, 1200, 21));
    mainMenu = new QMenu(menuBar);
    mainMenu->setObjectName(QStringLiteral("mainMenu"));
    MainWindow->setMenuBar(menuBar);
    // The rows under the plots have no room left, neither in width nor, on a laptop screen,
    // in height: the marker field sits in the menu bar, above the plots it marks.
    setup_marker_bar(menuBar);
    menuBar->setCornerWidget(markerBar, Qt::TopRightCorner);
    // Creating the menu with the bar as its parent only settles ownership; this call makes it
    // appear in the bar.
    menuBar->addAction(mainMenu->menuAction());
    mainMenu->addAction(actionFirmware);
    mainMenu->addAction(actionSoftware);
    mainMenu->addAction(actionHelp);
}

// Touches texts and the shortcut only, so it can run again after a language change, but it also
// puts the indicators and both status lines back to their starting texts.
void MainWindowLayout::retranslateUi(QMainWindow* MainWindow) {
    MainWindow->setWindowTitle(tr("Velmora - version 0.1.5"));
    retranslate_control_grid();
    retranslate_indicators();
    label->setText(tr("ADD-ON FEATURES (BETA)"));
    logData_btn->setText(tr("LOG DATA VIEW (BETA)"));
    rawData_btn->setText(tr("RAW DATA VIEW (BETA)"));
    infobar->setText(tr("Infobar"));
    infostatus->setText(tr("Program status "));
    pButton_Start->setText(tr("Start"));
    pButton_Stop->setText(tr("Stop"));
    pButton_Reference->setText(tr("Set Reference"));
    pButton_Reference_Not->setText(tr("Reset Reference "));
    pButton_Clear->setText(tr("Clear Plots"));
    lineEdit_Marker->setPlaceholderText(tr("Marker text, e.g. injection"));
    pButton_Mark->setText(tr("Mark (Ctrl+M)"));
    // After the text: setting a button's text replaces its shortcut with the text's mnemonic.
    pButton_Mark->setShortcut(QKeySequence(QStringLiteral("Ctrl+M")));
    mainMenu->setTitle(tr("Info"));
    actionFirmware->setText(tr("Firmware Info"));
    actionSoftware->setText(tr("Software Info"));
    actionHelp->setText(tr("Help"));
}
