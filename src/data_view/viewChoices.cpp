/*
 * Builds the controls that choose what is plotted, keeps their state in QSettings and translates
 * list positions into quantities. A user's change runs through one handler that first saves and
 * then emits the matching signal, so listeners read the new state back through the getters. The
 * getters work by position, which ties the order of the list items to the enums and to the kFitted
 * constants. The follow box stands apart: it is neither stored nor signalled here.
 */
#include "data_view/viewChoices.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QStandardItemModel>

#include "base/constants.h"

namespace {

// Put before a widget's object name to form its key, such as "data_view/overtone_3".
const char* const kGroup = "data_view/";

// The panels' fitted choices follow their stored ones in the lists; each falls back to the
// stored choice of the same quantity.
constexpr int kFittedShiftOverN = 3;
// Positions in dissipation_box's list, counted from 0; they have to move along with the items
// given in the constructor.
constexpr int kFittedD = 3, kFittedGamma = 4;

// QSettings can't be copied; returning it by value works because the temporary is built directly
// in the caller's object.
QSettings settings() {
    return QSettings(QStringLiteral("Velmora"), QString::fromStdString(Constants::app_title));
}

// The object name is also the settings key, so renaming a box loses the choice stored under the
// old name.
QComboBox* choice_box(QWidget* parent, const char* name, const QStringList& items) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->addItems(items);
    return box;
}

} // namespace

ViewChoices::ViewChoices(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("view_choices"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto* overtones = new QHBoxLayout();
    const char* names[] = {"1st", "3rd", "5th", "7th", "9th"};
    for (int i = 0; i < 5; ++i) {
        overtone_boxes[i] = new QCheckBox(QString::fromLatin1(names[i]), this);
        // Index i stands for overtone 2 i + 1, so the boxes are named overtone_1, overtone_3 and
        // so on up to overtone_9.
        overtone_boxes[i]->setObjectName(QStringLiteral("overtone_%1").arg(2 * i + 1));
        overtone_boxes[i]->setChecked(true);
        overtones->addWidget(overtone_boxes[i]);
    }
    grid->addWidget(new QLabel(tr("Overtones:"), this), 0, 0);
    grid->addLayout(overtones, 0, 1);
    // The first three items are cast by position to FrequencyQuantity in frequency(), so their
    // order must be that of the enum; the fitted one comes after them.
    frequency_box = choice_box(this, "frequency_box",
                               {tr("Δf_n (Hz)"), tr("Δf_n/n (Hz)"), tr("Sauerbrey mass (ng/cm²)"),
                                tr("Δf_n/n, fit of every sweep (Hz)")});
    grid->addWidget(new QLabel(tr("Frequency panel:"), this), 1, 0);
    grid->addWidget(frequency_box, 1, 1);
    dissipation_box =
        choice_box(this, "dissipation_box",
                   {tr("Dissipation shift (stored)"), tr("ΔD_n (10⁻⁶)"), tr("ΔΓ_n (Hz)"),
                    tr("ΔD_n, fit of every sweep (10⁻⁶)"), tr("ΔΓ_n, fit of every sweep (Hz)")});
    grid->addWidget(new QLabel(tr("Dissipation panel:"), this), 2, 0);
    grid->addWidget(dissipation_box, 2, 1);
    time_box = choice_box(this, "time_box", {tr("Relative time (s)"), tr("Clock time")});
    grid->addWidget(new QLabel(tr("Time axis:"), this), 3, 0);
    grid->addWidget(time_box, 3, 1);
    follow_box = new QCheckBox(tr("Follow"), this);
    follow_box->setObjectName(QStringLiteral("follow_box"));
    follow_box->setToolTip(tr("Read the file again every 3 s while it grows"));
    grid->addWidget(follow_box, 4, 0);
    temperature_box = new QCheckBox(tr("Temperature panel"), this);
    temperature_box->setObjectName(QStringLiteral("temperature_box"));
    temperature_box->setChecked(true);
    grid->addWidget(temperature_box, 4, 1);
    grid->setRowStretch(5, 1);

    // Before the connections, so that restoring neither writes the settings back nor emits signals
    // while the widget is still being built.
    restore();
    for (QCheckBox* box : overtone_boxes)
        connect(box, &QCheckBox::toggled, this, [this] {
            save();
            emit overtones_changed();
        });
    connect(temperature_box, &QCheckBox::toggled, this, [this](bool shown) {
        save();
        emit temperature_shown(shown);
    });
    for (QComboBox* box : {frequency_box, dissipation_box, time_box})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
            save();
            emit quantities_changed();
        });
}

// A key not yet stored leaves a box ticked and a list at its first item.
void ViewChoices::restore() {
    const QSettings s = settings();
    const QString group = QString::fromLatin1(kGroup);
    for (int i = 0; i < 5; ++i)
        overtone_boxes[i]->setChecked(
            s.value(group + overtone_boxes[i]->objectName(), true).toBool());
    temperature_box->setChecked(s.value(group + temperature_box->objectName(), true).toBool());
    for (QComboBox* box : {frequency_box, dissipation_box, time_box})
        box->setCurrentIndex(
            qBound(0, s.value(group + box->objectName(), 0).toInt(), box->count() - 1));
}

// Writes all the stored choices whichever one changed, under the keys that restore() reads.
void ViewChoices::save() const {
    QSettings s = settings();
    const QString group = QString::fromLatin1(kGroup);
    for (QCheckBox* box : overtone_boxes)
        s.setValue(group + box->objectName(), box->isChecked());
    s.setValue(group + temperature_box->objectName(), temperature_box->isChecked());
    for (QComboBox* box : {frequency_box, dissipation_box, time_box})
        s.setValue(group + box->objectName(), box->currentIndex());
}

// Greys out absent overtones but leaves their ticks alone, so a choice outlasts a file without
// that overtone. shows() looks at the tick and can therefore be true for a greyed box.
void ViewChoices::set_present(const std::vector<int>& overtones) {
    for (int i = 0; i < 5; ++i)
        overtone_boxes[i]->setEnabled(std::find(overtones.begin(), overtones.end(), 2 * i + 1) !=
                                      overtones.end());
}

// Expects an odd n: 7 gives index 3, while 11 gives 5, which is out of range and counts as not
// shown.
bool ViewChoices::shows(int n) const {
    const int i = (n - 1) / 2;
    return i >= 0 && i < 5 && overtone_boxes[i]->isChecked();
}

void ViewChoices::toggle(int n) {
    const int i = (n - 1) / 2;
    // Flipping the box emits its toggled signal, so this saves and announces the change just as a
    // click does. An overtone without a box is ignored.
    if (i >= 0 && i < 5)
        overtone_boxes[i]->toggle();
}

// Enables or greys the fitted items without moving the current index. A fitted item can thus stay
// current with no fit at hand, which is why frequency() and dissipation() give a stored quantity
// for it as well.
void ViewChoices::set_fit_available(bool available) {
    const struct {
        QComboBox* box;
        int item;
    } fitted[] = {{frequency_box, kFittedShiftOverN},
                  {dissipation_box, kFittedD},
                  {dissipation_box, kFittedGamma}};
    for (const auto& f : fitted)
        if (auto* model = qobject_cast<QStandardItemModel*>(f.box->model()))
            model->item(f.item)->setEnabled(available);
}

view_series::FrequencyQuantity ViewChoices::frequency() const {
    const int i = frequency_box->currentIndex();
    // Index 3 lies past the enum's stored quantities and must be mapped by name; 0 to 2 are cast
    // directly.
    return i == kFittedShiftOverN ? view_series::FrequencyQuantity::shift_over_n
                                  : view_series::FrequencyQuantity(i);
}

// Both fitted items map to their stored counterparts, ΔD to true_shift and ΔΓ to
// half_bandwidth_shift; the others are cast by position.
view_series::DissipationQuantity ViewChoices::dissipation() const {
    switch (dissipation_box->currentIndex()) {
    case kFittedD:
        return view_series::DissipationQuantity::true_shift;
    case kFittedGamma:
        return view_series::DissipationQuantity::half_bandwidth_shift;
    default:
        return view_series::DissipationQuantity(dissipation_box->currentIndex());
    }
}

// Tells that the fit was chosen, not that its results exist; frequency() supplies the stored
// quantity to use when they don't.
std::optional<fitted_series::Quantity> ViewChoices::fitted_frequency() const {
    if (frequency_box->currentIndex() == kFittedShiftOverN)
        return fitted_series::Quantity::shift_over_n;
    return std::nullopt;
}

std::optional<fitted_series::Quantity> ViewChoices::fitted_dissipation() const {
    switch (dissipation_box->currentIndex()) {
    case kFittedD:
        return fitted_series::Quantity::dissipation_shift;
    case kFittedGamma:
        return fitted_series::Quantity::half_bandwidth_shift;
    default:
        return std::nullopt;
    }
}

// Follows the item order of time_box: 0 is relative time, 1 is clock time.
bool ViewChoices::clock_time() const {
    return time_box->currentIndex() == 1;
}
