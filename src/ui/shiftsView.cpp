/*
 * Swaps the window's plots for a view of fitted resonance shifts and keeps its choices in the
 * settings. Each run tick goes through update() into the model, and draw() takes the data on to
 * the curves, markers, axis ranges and readout lines. A changed choice is set in the model first
 * and drawn from the run's current snapshot only if the view is shown, so a hidden view opens with
 * the right choices. The constructor depends on its order: widgets and plots, curves, saved
 * choices, then signal connections. set_shown() is the one place that changes _shown.
 */
#include "ui/shiftsView.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSettings>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

#include "base/constants.h"
#include "control/runController.h"
#include "ui/filmModelChoice.h"
#include "ui/filmReadout.h"
#include "ui/liveCurve.h"
#include "ui/plotArea.h"

namespace {

// These names are the stored format: a renamed key reads as absent, and the choice falls back to
// the default given in the constructor.
const char* const kShownKey = "shifts/shown";
const char* const kOvertoneKey = "shifts/overtone";
const char* const kDensityKey = "shifts/density";
const char* const kGammaKey = "shifts/gamma";
const char* const kMeanKey = "shifts/mean";

// With the application title this selects the settings store; reading and saving must use the same
// pair, or saved choices are not found again.
const char* const kOrganisation = "Velmora";

// The overtone list: 1, 3, 5, 7, 9, then the fit over them.
const int kOvertoneChoices[] = {1, 3, 5, 7, 9, LiveShifts::kFit};
// Sweeps per drawn point: 1 draws every sweep as fitted.
const int kMeanChoices[] = {1, 5, 10, 20, 50};

} // namespace

ShiftsView::ShiftsView(const RunController& run, QList<QWidget*> plots, QWidget* parent)
    : QWidget(parent), _run(run), _others(std::move(plots)) {
    setObjectName(QStringLiteral("shiftsView"));
    // A child of `parent`, not of the view: hiding the view would otherwise hide the button that
    // brings it back.
    _toggle = new QToolButton(parent);
    _toggle->setObjectName(QStringLiteral("toolButton_Shifts"));
    _toggle->setText(tr("Shifts"));
    _toggle->setToolTip(tr("\u0394f/n, \u0394D or \u0394\u0393 of every sweep's fitted resonance "
                           "and the Sauerbrey mass in place of the plots"));
    _toggle->setCheckable(true);

    _overtone = new QComboBox(this);
    _overtone->setObjectName(QStringLiteral("cBox_Shift_Overtone"));
    // The number travels as item data; the text can be translated, so restoring, saving and the
    // model go by the data.
    for (int n : kOvertoneChoices)
        _overtone->addItem(n == LiveShifts::kFit ? tr("fit") : QString::number(n), n);
    _density = new QDoubleSpinBox(this);
    _density->setObjectName(QStringLiteral("doubleSpinBox_Film_Density"));
    _density->setRange(0.1, 25.0);
    _density->setDecimals(2);
    _density->setSingleStep(0.1);
    _quantity = new QComboBox(this);
    _quantity->setObjectName(QStringLiteral("cBox_Shift_Quantity"));
    // The order matters: restoring the choice picks index 0 for false and index 1 for true.
    _quantity->addItem(tr("\u0394D (10\u207b\u2076)"), false);
    _quantity->addItem(tr("\u0394\u0393 (Hz)"), true);
    _quantity->setToolTip(tr("Below \u0394f/n: the dissipation shift \u0394D = \u0394(2\u0393/f) "
                             "or the half-bandwidth shift \u0394\u0393"));
    _mean = new QComboBox(this);
    _mean->setObjectName(QStringLiteral("cBox_Shift_Mean"));
    for (int n : kMeanChoices)
        _mean->addItem(n == 1 ? tr("1 (none)") : QString::number(n), n);
    _mean->setToolTip(tr("Each point drawn is the mean of the last sweeps; the values kept "
                         "and saved are every sweep's own"));
    _readout_label = new QLabel(this);
    _readout_label->setObjectName(QStringLiteral("label_Shifts_Readout"));
    _film_choice = new FilmModelChoice(this);
    _film_label = new QLabel(this);
    _film_label->setObjectName(QStringLiteral("label_Shifts_Film"));
    // The line takes the room there is and never widens the window.
    _film_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(new QLabel(tr("Overtone"), this));
    row->addWidget(_overtone);
    row->addWidget(new QLabel(tr("Film density (g/cm\u00b3)"), this));
    row->addWidget(_density);
    row->addSpacing(12);
    row->addWidget(new QLabel(tr("Show"), this));
    row->addWidget(_quantity);
    row->addSpacing(12);
    row->addWidget(new QLabel(tr("Mean of"), this));
    row->addWidget(_mean);
    row->addWidget(new QLabel(tr("sweeps"), this));
    row->addStretch(1);
    auto* source = new QLabel(tr("Fit of every sweep:"), this);
    source->setObjectName(QStringLiteral("label_Shifts_Source"));
    source->setToolTip(tr("The centre f and the half-bandwidth \u0393 of the resonance fitted to "
                          "each sweep; sweeps whose fit failed are gaps"));

    _pltF = new PlotArea(this);
    _pltF->setObjectName(QStringLiteral("pltShiftF"));
    _pltD = new PlotArea(this);
    _pltD->setObjectName(QStringLiteral("pltShiftD"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    // The readout has a line of its own: beside the controls it would be cut off in a
    // laptop-sized window.
    column->addLayout(row);
    // Where the values come from opens the readout line, where the controls leave it room.
    auto* readout = new QHBoxLayout;
    readout->setSpacing(12);
    readout->addWidget(source);
    readout->addWidget(_readout_label);
    readout->addStretch(1);
    column->addLayout(readout);
    // The film's choice, then its line on a row of its own: on a laptop's screen the line
    // needs the whole width, and the window must not grow for it.
    auto* film = new QHBoxLayout;
    film->addWidget(_film_choice);
    film->addStretch(1);
    column->addLayout(film);
    column->addWidget(_film_label);
    for (PlotArea* area : {_pltF, _pltD}) {
        area->setFrameShape(QFrame::Box);
        area->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        // Long noisy histories: the fast polyline path, as in the window's plots.
        area->setPlottingHint(QCP::phFastPolylines, true);
        column->addWidget(area, 1);
    }
    _plots = configure_shift_plots(_pltF, _pltD);
    _markers = std::make_unique<LiveMarkers>(
        std::vector<QCPAxisRect*>{_plots.frequency, _plots.dissipation});
    // The colour and legend name lists need an entry for each curve index, 0 to 4; the same index
    // gives an overtone the same colour in both plots.
    for (std::size_t i = 0; i < _curves_F.size(); ++i) {
        QPen pen(QColor(QString::fromStdString(Constants::plot_color_multi[i])));
        pen.setWidthF(Constants::plot_line_width);
        // The plot that owns the axes also owns the curve, so the view keeps plain pointers and
        // deletes none of them.
        _curves_F[i] = new LiveCurve(_plots.frequency->axis(QCPAxis::atBottom),
                                     _plots.frequency->axis(QCPAxis::atLeft));
        _curves_D[i] = new LiveCurve(_plots.dissipation->axis(QCPAxis::atBottom),
                                     _plots.dissipation->axis(QCPAxis::atLeft));
        for (QCPGraph* curve : {_curves_F[i], _curves_D[i]}) {
            curve->setPen(pen);
            curve->setName(QString::fromStdString(Constants::name_legend[i]));
            // Curves start outside the legends; list_drawn_overtones() enters them once they have
            // points.
            curve->removeFromLegend();
        }
    }

    // The saved choices first, so restoring them saves nothing new.
    const QSettings saved(kOrganisation, QString::fromStdString(Constants::app_title));
    // findData() gives -1 for a value that is not in the list: a stored 4 therefore falls back to
    // index 1, overtone 3.
    const int overtone = _overtone->findData(saved.value(kOvertoneKey, 3).toInt());
    _overtone->setCurrentIndex(overtone >= 0 ? overtone : 1);
    // The spin box clamps to its range, so a stored 30 becomes 25.0; the model is given the box's
    // value, not the stored one.
    _density->setValue(saved.value(kDensityKey, 1.0).toDouble());
    _quantity->setCurrentIndex(saved.value(kGammaKey, false).toBool() ? 1 : 0);
    const int mean = _mean->findData(saved.value(kMeanKey, 1).toInt());
    _mean->setCurrentIndex(mean >= 0 ? mean : 0);
    // No signal is connected yet, so the plot titles and the model have to be given the restored
    // choices by hand.
    show_gamma_shift(_plots, _quantity->currentData().toBool());
    _model.set_overtone(_overtone->currentData().toInt());
    _model.set_density(_density->value());
    _model.set_mean_of(_mean->currentData().toInt());
    _model.set_film_model(_film_choice->model());
    _model.set_medium(_film_choice->medium());
    // Comes after the model has its choices, because showing the view draws at once.
    set_shown(saved.value(kShownKey, false).toBool());
    show_readout();

    connect(_toggle, &QToolButton::toggled, this, [this](bool on) {
        set_shown(on);
        save();
    });
    connect(_overtone, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        _model.set_overtone(_overtone->currentData().toInt());
        save();
        if (shown())
            draw(_run.snapshot());
    });
    connect(_density, qOverload<double>(&QDoubleSpinBox::valueChanged), this, [this](double v) {
        _model.set_density(v);
        save();
        if (shown())
            draw(_run.snapshot());
    });
    // Nothing is saved here, since save() writes no part of the film choice.
    connect(_film_choice, &FilmModelChoice::changed, this, [this] {
        _model.set_film_model(_film_choice->model());
        _model.set_medium(_film_choice->medium());
        if (shown())
            draw(_run.snapshot());
    });
    // Both boxes share one handler. draw_curves() compares the mean and the quantity with those it
    // last drew and, on a difference, replaces all points instead of appending.
    for (QComboBox* box : {_quantity, _mean})
        connect(box, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
            show_gamma_shift(_plots, _quantity->currentData().toBool());
            _model.set_mean_of(_mean->currentData().toInt());
            save();
            if (shown())
                draw(_run.snapshot());
        });
    // With the view as context object, the connection ends when the view is destroyed. The run
    // itself is held by reference and must outlive the view's use of it.
    connect(&run, &RunController::updated, this,
            [this](const RunSnapshot& snapshot) { update(snapshot); });
}

// Works for the button as well as for calls from code. The previous state decides whether the
// plots are really coming back: restoring a saved "off" at start, or hiding twice, emits no signal
// and replots nothing.
void ShiftsView::set_shown(bool on) {
    const bool was = std::exchange(_shown, on);
    // On a call from code, setChecked() would emit toggled, which would enter this method again
    // and save; blocked, it just moves the button.
    const QSignalBlocker quiet(_toggle);
    _toggle->setChecked(on);
    for (QWidget* w : _others)
        w->setVisible(!on);
    setVisible(on);
    if (on) {
        draw(_run.snapshot());
        return;
    }
    // The window's plots were not redrawn while hidden.
    if (was)
        emit plots_return();
    // Queued after the signal, so slots connected directly have already run when the plots are
    // painted. Widgets in the list that are not plots are skipped.
    if (was)
        for (QWidget* w : _others)
            if (auto* area = qobject_cast<QCustomPlot*>(w))
                area->replot(QCustomPlot::rpQueuedReplot);
}

// Infinities get the dash as well as NaN; 12.34 with one decimal gives "12.3".
QString ShiftsView::value_text(double value, int decimals) {
    return std::isfinite(value) ? QString::number(value, 'f', decimals) : QStringLiteral("\u2014");
}

// The model takes in the tick first, because draw_curves() reads the shifts from the model and not
// from the snapshot.
void ShiftsView::update(const RunSnapshot& snapshot) {
    _model.observe(snapshot);
    if (shown())
        draw(snapshot);
}

// The Quiet object lives to the end of the method, so it spans the range changes made in fit().
void ShiftsView::draw(const RunSnapshot& snapshot) {
    const ViewFollow::Quiet quiet(*_plots.follow);
    // Must precede draw_curves(), which asks the model for its revision and shifts.
    _model.use_reference(snapshot);
    draw_curves();
    _markers->show(snapshot.markers);
    // The ranges are fitted after the new points are in, as rescaling reads the curves' data;
    // fit() leaves a plot alone that is not following.
    fit(_plots.frequency);
    fit(_plots.dissipation);
    _pltF->replot(QCustomPlot::rpQueuedReplot);
    _pltD->replot(QCustomPlot::rpQueuedReplot);
    _film_choice->offer(_model.fitted_overtones());
    _readout = _model.readout(snapshot);
    show_readout();
}

void ShiftsView::show_readout() {
    const QString text =
        tr("Sauerbrey mass: %1 ng/cm\u00b2    Thickness: %2 nm    "
           "Spread of \u0394f/n: %3 Hz")
            .arg(value_text(_readout.mass, 1), value_text(_readout.thickness_nm, 2),
                 value_text(_readout.spread, 2));
    // Draws come with every tick, so an unchanged text is not set again.
    if (_readout_label->text() != text)
        _readout_label->setText(text);
    const QString film = film_readout::text(_readout.film);
    if (_film_label->text() != film) {
        _film_label->setText(film);
        // A window narrower than the line still lets it be read whole.
        _film_label->setToolTip(film);
    }
}

// Writes all five values on any change. A call during the restore would therefore overwrite stored
// choices that had not been read yet with the boxes' initial values.
void ShiftsView::save() const {
    QSettings s(kOrganisation, QString::fromStdString(Constants::app_title));
    s.setValue(kShownKey, shown());
    s.setValue(kOvertoneKey, _overtone->currentData().toInt());
    s.setValue(kDensityKey, _density->value());
    s.setValue(kGammaKey, _quantity->currentData().toBool());
    s.setValue(kMeanKey, _mean->currentData().toInt());
}
