/*
 * Offers film solutions and media in two combo boxes and translates the selected entries into the
 * values the film calculation takes. Each entry carries an untranslated name as its data;
 * settings, lookups and parsing use that name, never the shown text. A user's change is saved
 * first and then announced through changed(). offer() rebuilds the solution list around the
 * current choice without triggering either.
 */
#include "ui/filmModelChoice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>

#include <algorithm>
#include <string>

#include "base/constants.h"
#include "films/mediumText.h"

namespace {

const char* const kModelKey = "shifts/film";
const char* const kMediumKey = "shifts/medium";
const char* const kFit = "fit";
// Overtones a solution may use: the fundamental is the noisiest and the most sensitive to the
// crystal's mounting.
const int kSolvable[] = {3, 5, 7, 9};

QSettings saved() {
    return QSettings(QStringLiteral("Velmora"), QString::fromStdString(Constants::app_title));
}

// Neighbours first, then wider pairs; ΔΓ at the lower overtone of a pair, then at the upper.
QStringList solutions(const std::vector<int>& overtones) {
    // Follows the order of kSolvable, so every pair below has n1 < n2 whatever the order of
    // `overtones`, and duplicates there have no effect.
    std::vector<int> present;
    for (int n : kSolvable)
        if (std::find(overtones.begin(), overtones.end(), n) != overtones.end())
            present.push_back(n);
    QStringList out;
    // For 3, 5 and 7 this gives 3:5,3 3:5,5 5:7,5 5:7,7, then with gap 2 3:7,3 and 3:7,7. Fewer
    // than two overtones give no solution.
    for (std::size_t gap = 1; gap < present.size(); ++gap)
        for (std::size_t i = 0; i + gap < present.size(); ++i) {
            const int n1 = present[i], n2 = present[i + gap];
            for (int n3 : {n1, n2})
                out << QString::fromStdString(films::solve_name({n1, n2, n3}));
        }
    return out;
}

} // namespace

FilmModelChoice::FilmModelChoice(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("filmModelChoice"));
    _model = new QComboBox(this);
    _model->setObjectName(QStringLiteral("cBox_Film_Model"));
    _model->setToolTip(tr("n1:n2,n3 solves the film from \u0394f at overtones n1 and n2 and "
                          "\u0394\u0393 at n3; fit: least squares over every overtone's \u0394f "
                          "and \u0394\u0393. Each shift is the mean of the sweeps the display "
                          "averages"));
    _medium = new QComboBox(this);
    _medium->setObjectName(QStringLiteral("cBox_Film_Medium"));
    _medium->setToolTip(tr("What is on the film; the reference was taken in the same medium "
                           "before the film"));
    for (const char* name : {"air", "water"})
        _medium->addItem(tr(name), QString::fromLatin1(name));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new QLabel(tr("Film"), this));
    row->addWidget(_model);
    row->addWidget(new QLabel(tr("in"), this));
    row->addWidget(_medium);

    // Every solution until the run tells its overtones, so that the saved one is there.
    const QSettings s = saved();
    // Four overtones make six pairs and so twelve solutions, with the fit after them.
    _offered = {3, 5, 7, 9};
    list(_offered);
    const QString model = s.value(kModelKey, QStringLiteral("3:5,3")).toString();
    // A saved solution outside the list is added if it parses, for example one using another
    // overtone. A name that does not parse is not found below, and the first entry is selected
    // instead.
    if (_model->findData(model) < 0 && films::parse_solve(model.toStdString()))
        _model->insertItem(0, model, model);
    _model->setCurrentIndex(std::max(0, _model->findData(model)));
    _medium->setCurrentIndex(std::max(0, _medium->findData(s.value(kMediumKey, "air"))));

    // Connected only after the saved choices are restored, so that restoring them neither writes
    // the settings nor emits changed().
    for (QComboBox* box : {_model, _medium})
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
            save();
            emit changed();
        });
}

LiveShifts::FilmModel FilmModelChoice::model() const {
    const QString name = _model->currentData().toString();
    LiveShifts::FilmModel m;
    if (name == QLatin1String(kFit)) {
        m.fit_all = true;
        return m;
    }
    // "fit" is not a solution name and was handled above. If parsing fails, the model keeps its
    // default solution.
    if (const Result<films::Solve> solve = films::parse_solve(name.toStdString()))
        m.solve = *solve;
    return m;
}

films::Medium FilmModelChoice::medium() const {
    const Result<films::Medium> medium =
        films::parse_medium(_medium->currentData().toString().toStdString());
    return medium ? *medium : films::Medium{};
}

void FilmModelChoice::offer(const std::vector<int>& overtones) {
    // The comparison includes the order: the same overtones in another order rebuild the list,
    // with the same result.
    if (overtones == _offered)
        return;
    _offered = overtones;
    list(overtones);
}

void FilmModelChoice::list(const std::vector<int>& overtones) {
    // Read before clear() drops it. It is empty on the constructor's first call, when the box has
    // no entries yet.
    const QString current = _model->currentData().toString();
    QStringList names = solutions(overtones);
    if (!current.isEmpty() && current != QLatin1String(kFit) && !names.contains(current))
        names.prepend(current);
    names << QString::fromLatin1(kFit);
    // clear() and the first addItem() both change the current index; unblocked, they would save an
    // empty or wrong choice over the user's and emit changed() for it.
    const QSignalBlocker quiet(_model);
    _model->clear();
    for (const QString& name : names)
        _model->addItem(name == QLatin1String(kFit) ? tr("fit") : name, name);
    // A choice that was set is always found again, since it was kept in `names`; index 0 serves
    // the first filling.
    _model->setCurrentIndex(std::max(0, _model->findData(current)));
}

void FilmModelChoice::save() const {
    QSettings s = saved();
    s.setValue(kModelKey, _model->currentData().toString());
    s.setValue(kMediumKey, _medium->currentData().toString());
}
