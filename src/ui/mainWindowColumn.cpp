// The left column of the main window: control grid, indicator grids and sampling grid.
#include "ui/mainWindowLayout.h"

#include <QPixmap>

#include "common/dataFiles.h"
#include "ui/namedWidgets.h"

using namespace named_widgets;

namespace {

// An indicator image: no text, and no picture when the file is missing.
QLabel* make_image(QWidget* parent, const char* name, const char* file) {
    // The file is looked up through data_files::locate, so callers pass a path relative to the
    // program's data, such as "icon/colour/F3.png".
    auto* label = make_compact<QLabel>(parent, name);
    label->setTextFormat(Qt::RichText);
    // The picture keeps its own pixel size; scaling it to the label would stretch it whenever the
    // grid gave the cell more room.
    label->setScaledContents(false);
    label->setPixmap(QPixmap(QString::fromStdString(data_files::locate(file))));
    return label;
}

} // namespace

// Creates the widgets first and places them afterwards. The grid has no parent yet: setupUi adds
// it to gridLayout_left, and Qt then moves the widgets from centralwidget into the scrolled
// contents and takes ownership of the grid.
void MainWindowLayout::setup_control_grid() {
    QWidget* p = centralwidget;
    gridLayout = new QGridLayout();
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    // A margin of -1 leaves that side at Qt's default; only the top is forced to 0.
    gridLayout->setContentsMargins(-1, 0, -1, -1);

    l1 = make_compact<QLabel>(p, "l1");
    cBox_Port = make_combo(p, "cBox_Port", true);
    // A long port path (a simulator's link) must not widen the whole left column.
    cBox_Port->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // With the policy above, the width hint comes from these 14 characters and not from the
    // longest entry, so filling the list later does not change it.
    cBox_Port->setMinimumContentsLength(14);
    info11 = make_compact<QLabel>(p, "info11");
    cBox_Source = make_combo(p, "cBox_Source", false);
    l2 = make_compact<QLabel>(p, "l2");
    cBox_Speed = make_combo(p, "cBox_Speed", true);
    line = make_rule(p, "line");
    line->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // Has to run before place_controls below, which puts the panel into the grid.
    setup_controls(p);
    line_3 = make_rule(p, "line_3");

    gridLayout->addWidget(l1, 0, 0);
    gridLayout->addWidget(cBox_Port, 0, 1);
    gridLayout->addWidget(info11, 1, 0);
    gridLayout->addWidget(cBox_Source, 1, 1);
    gridLayout->addWidget(l2, 2, 0);
    gridLayout->addWidget(cBox_Speed, 2, 1);
    gridLayout->addWidget(line, 3, 0, 1, 2);
    // This method itself uses rows 0 to 3 and row 14, which leaves rows 4 to 13 for the panel. A
    // panel that grows past row 13 would run into line_3, whose row then has to move down.
    place_controls(gridLayout);
    gridLayout->addWidget(line_3, 14, 0, 1, 2);
}

// Builds two grids of the same pattern, a title over five rows of image and value, and hangs the
// toggle row under the second. Both grids stay without a parent until setupUi adds them to the
// left column.
void MainWindowLayout::setup_indicator_grids() {
    QWidget* p = centralwidget;
    gridLayout_F = new QGridLayout();
    gridLayout_F->setObjectName(QStringLiteral("gridLayout_F"));
    gridLayout_F->setSizeConstraint(QLayout::SetFixedSize);
    label_F_Title = make_compact<QLabel>(p, "label_F_Title");
    label_F0 = make_image(p, "label_F0", "icon/colour/0.png");
    F0 = make_compact<QLabel>(p, "F0");
    label_F3 = make_image(p, "label_F3", "icon/colour/F3.png");
    F3 = make_compact<QLabel>(p, "F3");
    label_F5 = make_image(p, "label_F5", "icon/colour/F5.png");
    F5 = make_compact<QLabel>(p, "F5");
    label_7 = make_image(p, "label_7", "icon/colour/F7.png");
    F7 = make_compact<QLabel>(p, "F7");
    label_F9 = make_image(p, "label_F9", "icon/colour/F9.png");
    F9 = make_compact<QLabel>(p, "F9");
    gridLayout_F->addWidget(label_F_Title, 0, 0, 1, 2);
    // The table copies the pointers as they are now, so it must follow the creation of the labels.
    // Each pair is an image and its value; label_7 is the image that belongs to F7.
    QLabel* const frequencyRows[][2] = {
        {label_F0, F0}, {label_F3, F3}, {label_F5, F5}, {label_7, F7}, {label_F9, F9}};
    // The title holds row 0, so pair i goes to row i + 1: F7, at i = 3, lands in row 4. The bound
    // must match the number of pairs.
    for (int i = 0; i < 5; ++i) {
        gridLayout_F->addWidget(frequencyRows[i][0], i + 1, 0);
        gridLayout_F->addWidget(frequencyRows[i][1], i + 1, 1);
    }

    gridLayout_3 = new QGridLayout();
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    gridLayout_3->setSizeConstraint(QLayout::SetFixedSize);
    label_D_Title = make_compact<QLabel>(p, "label_D_Title");
    label_D0 = make_image(p, "label_D0", "icon/colour/D0.png");
    D0 = make_compact<QLabel>(p, "D0");
    label_D3 = make_image(p, "label_D3", "icon/colour/D3.png");
    D3 = make_compact<QLabel>(p, "D3");
    label_D5 = make_image(p, "label_D5", "icon/colour/D5.png");
    D5 = make_compact<QLabel>(p, "D5");
    label_D7 = make_image(p, "label_D7", "icon/colour/D7.png");
    D7 = make_compact<QLabel>(p, "D7");
    label_D9 = make_image(p, "label_D9", "icon/colour/D9.png");
    D9 = make_compact<QLabel>(p, "D9");
    line_2 = make_rule(p, "line_2");
    // Rows 0 to 2 stay empty.
    gridLayout_3->addWidget(label_D_Title, 3, 0, 1, 2);
    QLabel* const dissipationRows[][2] = {
        {label_D0, D0}, {label_D3, D3}, {label_D5, D5}, {label_D7, D7}, {label_D9, D9}};
    // The title is in row 3 here, so the pairs fill rows 4 to 8. The rule in row 9 and the toggles
    // in row 10 follow on from that, and an added pair would shift both.
    for (int i = 0; i < 5; ++i) {
        gridLayout_3->addWidget(dissipationRows[i][0], i + 4, 0);
        gridLayout_3->addWidget(dissipationRows[i][1], i + 4, 1);
    }
    gridLayout_3->addWidget(line_2, 9, 0, 1, 2);

    horizontalLayout_2 = new QHBoxLayout();
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    // Independent toggles: each one is checked and unchecked on its own.
    QRadioButton** toggles[] = {&radioBtn_F0, &radioBtn_F3, &radioBtn_F5, &radioBtn_F7,
                                &radioBtn_F9};
    const char* toggleNames[] = {"radioBtn_F0", "radioBtn_F3", "radioBtn_F5", "radioBtn_F7",
                                 "radioBtn_F9"};
    // The table holds the addresses of the members, so the loop assigns the members themselves: i
    // = 3 sets radioBtn_F7. Names and addresses must stay in the same order, or a button would
    // carry another one's object name.
    for (int i = 0; i < 5; ++i) {
        *toggles[i] = make_compact<QRadioButton>(p, toggleNames[i]);
        (*toggles[i])->setAutoExclusive(false);
        horizontalLayout_2->addWidget(*toggles[i]);
    }
    gridLayout_3->addLayout(horizontalLayout_2, 10, 0, 1, 2);
}

void MainWindowLayout::setup_sampling_grid() {
    QWidget* p = centralwidget;
    gridLayout_5 = new QGridLayout();
    gridLayout_5->setObjectName(QStringLiteral("gridLayout_5"));
    sampling_time_lbl = make<QLabel>(p, "sampling_time_lbl");
    cBox_sampling_time = make<QComboBox>(p, "cBox_sampling_time");
    // The user can only pick from the list, not type a value; the entries are not added here.
    cBox_sampling_time->setEditable(false);
    time_lbl = make<QLabel>(p, "time_lbl");
    time_indicator = make<QLabel>(p, "time_indicator");
    gridLayout_5->addWidget(sampling_time_lbl, 0, 0);
    gridLayout_5->addWidget(cBox_sampling_time, 0, 1);
    gridLayout_5->addWidget(time_lbl, 1, 0);
    gridLayout_5->addWidget(time_indicator, 1, 1);
}

void MainWindowLayout::retranslate_control_grid() {
    l1->setText(tr("Serial COM Port"));
    info11->setText(tr("Operation mode"));
    l2->setText(tr("Frequency - Quartz Sensors"));
    retranslate_controls();
}

// Needs the labels of all three grids to exist, so it may run only after their setup methods.
void MainWindowLayout::retranslate_indicators() {
    label_F_Title->setText(tr("Frequency (Hz)"));
    label_D_Title->setText(tr("Dissipation (ppm)"));
    // This is the starting value. A later call would put 0 over readings already shown, until the
    // next update writes them again.
    for (QLabel* value : {F0, F3, F5, F7, F9, D0, D3, D5, D7, D9})
        value->setText(tr("0"));
    radioBtn_F0->setText(tr("0th"));
    radioBtn_F3->setText(tr("3rd"));
    radioBtn_F5->setText(tr("5th"));
    radioBtn_F7->setText(tr("7th"));
    radioBtn_F9->setText(tr("9th"));
    // The trailing space belongs to the source text that translations are looked up by, so
    // removing it would lose an existing translation.
    sampling_time_lbl->setText(tr("Datalog Sampling Time (sec) "));
    time_lbl->setText(tr("Time elapsed (sec)"));
    time_indicator->setText(tr("0"));
}
