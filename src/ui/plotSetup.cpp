/*
 * Lays out the live plots and the shift plots on areas the caller supplies, and returns pointers
 * to the parts that later code fills or relabels. Each area gets its title in row 0 and its plot
 * in row 1. Axis labels, fonts and visibility must be settled before the heights are fitted, since
 * the fit measures them. Time axes are then linked in pairs and the areas handed to a ViewFollow.
 * show_gamma_shift later relabels a finished dissipation plot through the returned pointers.
 */
#include "ui/plotSetup.h"

#include <QFontMetrics>

#include <algorithm>
#include <memory>

#include "base/constants.h"
#include "ui/liveCurve.h"
#include "ui/plotAxes.h"

namespace {

constexpr int kAxisLabelPointSize = 10;

QColor colour(const std::string& name) {
    return QColor(QString::fromStdString(name));
}

void prepare_area(QCustomPlot* area) {
    // The configured background name is "w": white.
    area->setBackground(Qt::white);
    area->setAntialiasedElements(QCP::aeAll);
    // Dragging redraws the plot continuously, so smoothing is dropped until the drag ends.
    area->setNoAntialiasingOnDrag(true);
    area->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
}

// The layout takes ownership once the caller adds the element to it.
QCPTextElement* make_title(QCustomPlot* area, const QString& text) {
    return new QCPTextElement(area, text);
}

void label_axis(QCPAxis* axis, const QString& text, bool vertical) {
    axis->setLabel(text);
    if (!vertical)
        return;
    // Only vertical labels get the fixed size and the configured colour; horizontal ones keep the
    // plot's defaults.
    QFont font = axis->labelFont();
    font.setPointSize(kAxisLabelPointSize);
    axis->setLabelFont(font);
    // plot_title_color "default" keeps the theme's text colour.
    if (Constants::plot_title_color != "default")
        axis->setLabelColor(colour(Constants::plot_title_color));
}

// A single plot with its title above it: the area's own axis rect moves to row 1.
QCPAxisRect* titled_single_plot(QCustomPlot* area, const QString& title) {
    area->plotLayout()->insertRow(0);
    // The title must sit at (0, 0): the callers look it up there to fit the labels and, for the
    // shift plots, to change its text.
    area->plotLayout()->addElement(0, 0, make_title(area, title));
    return area->axisRect();
}

// Legends are listed only while they have entries, as an empty box would be noise.
void show_legend_while_filled(QCustomPlot* area) {
    // beforeReplot comes ahead of the drawing, so a legend that has just gained its first entry
    // appears in that same redraw. The legend is the connection's context, so the connection ends
    // with it.
    QObject::connect(area, &QCustomPlot::beforeReplot, area->legend,
                     [area] { area->legend->setVisible(area->legend->itemCount() > 0); });
    area->legend->setVisible(false);
}

// A vertical label is centred on its plot and may reach over the margin into the title row,
// but past the area's top edge it is cut ("(Hz"): the plot keeps the height that leaves the
// label whole, and the area's minimum size includes it.
void fit_vertical_labels(QCPAxisRect* rect, QCPLayoutElement* title, int rowSpacing) {
    // The text is drawn rotated, so its horizontal advance is the height it needs. Hidden axes are
    // skipped, which is why the phase axis must be made visible before this runs.
    int length = 0;
    for (QCPAxis* axis : rect->axes(QCPAxis::atLeft | QCPAxis::atRight))
        if (axis->visible() && !axis->label().isEmpty())
            length =
                std::max(length, QFontMetrics(axis->labelFont()).horizontalAdvance(axis->label()));
    const int above =
        title->minimumOuterSizeHint().height() + rowSpacing + rect->minimumMargins().top();
    // The label's centre lies above + height / 2 below the top edge and half its length must fit
    // there, so height >= length - 2 * above; the 4 leaves two pixels at each end. A length of 160
    // with 30 above needs 104. A short label gives a small or negative number and changes nothing.
    const int needed = length - 2 * above + 4;
    if (needed > rect->minimumSize().height())
        rect->setMinimumSize(rect->minimumSize().width(), needed);
}

// Keeps two time axes on the same range in both directions. The equality test ends the echo: a
// change on the first sets the second, whose own signal then finds the first already equal. Queued
// replots let several changes in one go share a redraw.
void link_time_axes(QCustomPlot* a, QCPAxis* ax, QCustomPlot* b, QCPAxis* bx) {
    QObject::connect(ax, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), bx,
                     [b, bx](const QCPRange& range) {
                         if (bx->range() == range)
                             return;
                         bx->setRange(range);
                         b->replot(QCustomPlot::rpQueuedReplot);
                     });
    QObject::connect(bx, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), ax,
                     [a, ax](const QCPRange& range) {
                         if (ax->range() == range)
                             return;
                         ax->setRange(range);
                         a->replot(QCustomPlot::rpQueuedReplot);
                     });
}

} // namespace

PlotSet configure_plots(QCustomPlot* plt, QCustomPlot* pltB, QCustomPlot* pltD) {
    for (QCustomPlot* area : {plt, pltB, pltD})
        prepare_area(area);
    auto dateAxis = QSharedPointer<QCPAxisTicker>(new DateAxis);
    // The temperature plot gets half a row's width: fewer time labels keep them apart.
    auto narrowDateAxis = QSharedPointer<QCPAxisTicker>(new DateAxis);
    // The tick count belongs to the ticker, so this plot needs its own; changing a shared ticker
    // would alter every axis that uses it.
    narrowDateAxis->setTickCount(3);
    auto plainAxis = QSharedPointer<QCPAxisTicker>(new NonScientificAxis);

    PlotSet plots;

    // Sweep and temperature side by side, each under its own title.
    plt->setAutoAddPlottableToLegend(false);
    plt->legend->setVisible(false);
    // Taken while the area still has just its own axis rect. The inserted row then pushes it down
    // to (1, 0), beside the temperature plot at (1, 1).
    plots.sweep = plt->axisRect();
    plots.temperature = new QCPAxisRect(plt);
    plt->plotLayout()->insertRow(0);
    plt->plotLayout()->addElement(
        0, 0, make_title(plt, QStringLiteral("Real-Time Plot: Amplitude / Phase")));
    plt->plotLayout()->addElement(0, 1,
                                  make_title(plt, QStringLiteral("Real-Time Plot: Temperature")));
    plt->plotLayout()->addElement(1, 1, plots.temperature);

    QCPAxis* sweepX = plots.sweep->axis(QCPAxis::atBottom);
    sweepX->setTicker(plainAxis);
    label_axis(sweepX, QStringLiteral("Frequency (Hz)"), false);
    label_axis(plots.sweep->axis(QCPAxis::atLeft), QStringLiteral("Amplitude (dB)"), true);
    plots.phaseAxis = plots.sweep->axis(QCPAxis::atRight);
    // The right axis is hidden by default. Phase needs it because degrees and decibels do not
    // share a scale.
    plots.phaseAxis->setVisible(true);
    plots.phaseAxis->setTickLabels(true);
    label_axis(plots.phaseAxis, QStringLiteral("Phase (deg)"), true);
    // By default only the bottom and left axes respond to the mouse. Naming the right one too
    // makes both curves move and zoom together.
    plots.sweep->setRangeDragAxes({sweepX}, {plots.sweep->axis(QCPAxis::atLeft), plots.phaseAxis});
    plots.sweep->setRangeZoomAxes({sweepX}, {plots.sweep->axis(QCPAxis::atLeft), plots.phaseAxis});

    plots.amplitude = plt->addGraph(sweepX, plots.sweep->axis(QCPAxis::atLeft));
    plots.amplitude->setPen(QPen(colour(Constants::plot_colors[0])));
    plots.phase = plt->addGraph(sweepX, plots.phaseAxis);
    plots.phase->setPen(QPen(colour(Constants::plot_colors[1])));

    QCPAxis* temperatureX = plots.temperature->axis(QCPAxis::atBottom);
    temperatureX->setTicker(narrowDateAxis);
    label_axis(temperatureX, QStringLiteral("Time (s)"), false);
    label_axis(plots.temperature->axis(QCPAxis::atLeft), QStringLiteral("Temperature (\u00b0C)"),
               true);
    plots.temperatureCurve = new LiveCurve(temperatureX, plots.temperature->axis(QCPAxis::atLeft));
    plots.temperatureCurve->setPen(QPen(colour(Constants::plot_colors[4])));

    // Resonance frequency.
    plots.frequency =
        titled_single_plot(pltB, QStringLiteral("Real-Time Plot: Resonance Frequency "));
    QCPAxis* frequencyX = plots.frequency->axis(QCPAxis::atBottom);
    frequencyX->setTicker(dateAxis);
    label_axis(frequencyX, QStringLiteral("Time (s)"), false);
    QCPAxis* frequencyY = plots.frequency->axis(QCPAxis::atLeft);
    frequencyY->setTicker(plainAxis);
    label_axis(frequencyY, QStringLiteral("Resonance Frequency (Hz)"), true);
    plots.legendF = pltB->legend;
    show_legend_while_filled(pltB);

    // Dissipation.
    plots.dissipation = titled_single_plot(pltD, QStringLiteral("Real-Time Plot: Dissipation"));
    QCPAxis* dissipationX = plots.dissipation->axis(QCPAxis::atBottom);
    dissipationX->setTicker(dateAxis);
    label_axis(dissipationX, QStringLiteral("Time (s)"), false);
    label_axis(plots.dissipation->axis(QCPAxis::atLeft), QStringLiteral("Dissipation"), true);
    plots.legendD = pltD->legend;
    show_legend_while_filled(pltD);

    link_time_axes(pltB, frequencyX, pltD, dissipationX);

    for (QCPAxisRect* rect : {plots.sweep, plots.temperature, plots.frequency, plots.dissipation}) {
        // Sweep and temperature share one layout, so both are fitted against the title in column
        // 0; the two titles stand in the same row and use the same font.
        QCPLayoutGrid* layout = rect->parentPlot()->plotLayout();
        fit_vertical_labels(rect, layout->element(0, 0), layout->rowSpacing());
    }

    plots.follow = new ViewFollow(pltB);
    for (QCustomPlot* area : {plt, pltB, pltD})
        plots.follow->watch(area);
    // These two are grouped because their time axes are linked above.
    plots.follow->group(plots.frequency, plots.dissipation);
    return plots;
}

// The Shifts view draws the fitted resonance of every sweep, and says so.
const QString kFrequencyShiftTitle = QStringLiteral("Fitted Resonance: Frequency Shift \u0394f/n");
// Held as constants because show_gamma_shift puts this title and the label below back when gamma
// is off.
const QString kDissipationShiftTitle =
    QStringLiteral("Fitted Resonance: Dissipation Shift \u0394D");
const QString kDissipationShiftLabel = QStringLiteral("\u0394D (10\u207b\u2076)");

ShiftPlots configure_shift_plots(QCustomPlot* frequency, QCustomPlot* dissipation) {
    ShiftPlots plots;
    const struct {
        QCustomPlot* area;
        QString title, label;
        // Where the row's finished axis rect is stored, so one loop can fill both members of
        // plots.
        QCPAxisRect** rect;
    } rows[] = {
        {frequency, kFrequencyShiftTitle, QStringLiteral("\u0394f/n (Hz)"), &plots.frequency},
        {dissipation, kDissipationShiftTitle, kDissipationShiftLabel, &plots.dissipation},
    };
    for (const auto& row : rows) {
        prepare_area(row.area);
        QCPAxisRect* rect = titled_single_plot(row.area, row.title);
        QCPAxis* x = rect->axis(QCPAxis::atBottom);
        x->setTicker(QSharedPointer<QCPAxisTicker>(new DateAxis));
        label_axis(x, QStringLiteral("Time (s)"), false);
        label_axis(rect->axis(QCPAxis::atLeft), row.label, true);
        show_legend_while_filled(row.area);
        QCPLayoutGrid* layout = row.area->plotLayout();
        fit_vertical_labels(rect, layout->element(0, 0), layout->rowSpacing());
        *row.rect = rect;
    }
    // titled_single_plot put a text element in this cell, so the cast succeeds; show_gamma_shift
    // uses the pointer without a null check.
    plots.dissipation_title =
        qobject_cast<QCPTextElement*>(dissipation->plotLayout()->element(0, 0));
    // Has to follow the loop, which is what fills in the two rects.
    link_time_axes(frequency, plots.frequency->axis(QCPAxis::atBottom), dissipation,
                   plots.dissipation->axis(QCPAxis::atBottom));
    plots.follow = new ViewFollow(frequency);
    plots.follow->watch(frequency);
    plots.follow->watch(dissipation);
    plots.follow->group(plots.frequency, plots.dissipation);
    return plots;
}

// Switches the title and the axis label together so that they name the same quantity. The plots
// must come from configure_shift_plots. No replot is requested here, so the new text appears with
// the area's next one.
void show_gamma_shift(const ShiftPlots& plots, bool gamma) {
    plots.dissipation_title->setText(
        gamma ? QStringLiteral("Fitted Resonance: Half-Bandwidth Shift \u0394\u0393")
              : kDissipationShiftTitle);
    plots.dissipation->axis(QCPAxis::atLeft)
        ->setLabel(gamma ? QStringLiteral("\u0394\u0393 (Hz)") : kDissipationShiftLabel);
}
