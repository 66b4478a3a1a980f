/*
 * Plots an Allan deviation curve per overtone on log-log axes and lists the figures of the
 * selected one. show_data stores the table, intervals and frequency and refills the overtone box;
 * draw then rebuilds the graphs from that state and runs again whenever either box changes.
 * show_failure drops the table, which makes draw return at once until new data comes. The figures
 * kept are those of the bold curve in the last draw.
 */
#include "data_view/stabilityPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "base/constants.h"
#include "data_view/plotCanvasWidget.h"

namespace {

// A value that is not finite shows as a dash instead of "nan" or "inf".
QString number(double v, int decimals) {
    return std::isfinite(v) ? QString::number(v, 'f', decimals) : QStringLiteral("\u2013");
}

} // namespace

StabilityPanel::StabilityPanel(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    plot = new PlotCanvasWidget(this);
    plot->setObjectName(QStringLiteral("allan_plot"));
    plot->setMinimumSize(300, 180);
    for (QCPAxis* axis : {plot->axes->axis(QCPAxis::atBottom), plot->axes->axis(QCPAxis::atLeft)}) {
        axis->setScaleType(QCPAxis::stLogarithmic);
        // The scale type alone leaves the default linear ticker in place, so a logarithmic one is
        // set with it.
        axis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
        axis->setNumberFormat(QStringLiteral("gb"));
    }
    plot->axes->axis(QCPAxis::atBottom)->setLabel(tr("\u03c4 (s)"));
    plot->axes->axis(QCPAxis::atLeft)->setLabel(tr("ADEV of \u0394f/n (Hz)"));
    plot->canvas->legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    plot->canvas->legend->setWrap(3); // two short rows leave the small plot its curves
    row->addWidget(plot, 1);

    auto* side = new QVBoxLayout();
    overtone_box = new QComboBox(this);
    overtone_box->setObjectName(QStringLiteral("stability_overtone"));
    side->addWidget(new QLabel(tr("Overtone"), this));
    side->addWidget(overtone_box);
    interval_box = new QComboBox(this);
    interval_box->setObjectName(QStringLiteral("stability_interval"));
    // The order matters: draw takes index 1 as the final interval and anything else as the initial
    // one.
    interval_box->addItems({tr("Initial interval"), tr("Final interval")});
    side->addWidget(interval_box);
    figures_label = new QLabel(this);
    figures_label->setObjectName(QStringLiteral("stability_figures"));
    figures_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    side->addWidget(figures_label);
    side->addStretch();
    row->addLayout(side);
    for (QComboBox* box : {overtone_box, interval_box})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &StabilityPanel::draw);
    // Called last because it writes to the plot and the label made above.
    show_failure(tr("Press PROCESS to see the stability over the initial interval."));
}

void StabilityPanel::show_data(std::shared_ptr<const measurement_table::Table> table,
                               const shift_report::Interval& initial,
                               const shift_report::Interval& final, double f0) {
    _table = std::move(table);
    _initial = initial;
    _final = final;
    _f0 = f0;
    // Read before the box is cleared; a box still empty, as on the first run, asks for overtone 3.
    const int chosen =
        overtone_box->currentData().isValid() ? overtone_box->currentData().toInt() : 3;
    {
        // clear and addItem change the current index, which would run draw with the box half
        // filled. The blocker's scope ends before the one draw that is wanted.
        const QSignalBlocker quiet(overtone_box);
        overtone_box->clear();
        for (const auto& o : _table->overtones)
            overtone_box->addItem(QStringLiteral("n = %1").arg(o.n), o.n);
        // findData gives -1 when the new table lacks the overtone chosen before, and the first
        // entry is taken instead.
        const int again = overtone_box->findData(chosen);
        overtone_box->setCurrentIndex(again >= 0 ? again : 0);
    }
    draw();
}

void StabilityPanel::show_failure(const QString& why) {
    _table.reset();
    _figures.reset();
    plot->canvas->clearGraphs();
    plot->canvas->legend->setVisible(false);
    plot->canvas->replot(QCustomPlot::rpQueuedReplot);
    figures_label->setText(why);
}

QCPGraph* StabilityPanel::curve_of(int n) const {
    // The search goes by the property draw sets on each graph, so it does not depend on the order
    // of the graphs.
    for (int g = 0; g < plot->canvas->graphCount(); ++g)
        if (plot->canvas->graph(g)->property("overtone").toInt() == n)
            return plot->canvas->graph(g);
    return nullptr;
}

void StabilityPanel::draw() {
    if (!_table)
        return;
    const int chosen = overtone_box->currentData().toInt();
    const shift_report::Interval& interval = interval_box->currentIndex() == 1 ? _final : _initial;
    QCustomPlot* canvas = plot->canvas;
    canvas->clearGraphs();
    _figures.reset();
    for (const measurement_table::OvertoneColumns& overtone : _table->overtones) {
        const auto figures = stability_figures::of_overtone(*_table, overtone, interval, _f0);
        QCPGraph* curve = canvas->addGraph();
        curve->setProperty("overtone", overtone.n);
        curve->setName(QStringLiteral("n = %1").arg(overtone.n));
        const bool bold = overtone.n == chosen;
        // Odd overtones map to successive colours: 1 gives index 0, 3 gives 1, 5 gives 2.
        curve->setPen(QPen(QColor(QString::fromStdString(
                               Constants::plot_color_multi[std::size_t(overtone.n - 1) / 2])),
                           bold ? 2.0 : 1.0));
        if (bold) {
            curve->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 5));
            _figures = figures;
        }
        curve->setData(QVector<double>(figures.allan.tau.begin(), figures.allan.tau.end()),
                       QVector<double>(figures.allan.adev.begin(), figures.allan.adev.end()));
    }
    canvas->legend->setVisible(canvas->graphCount() > 1);
    // The widening below is by a factor because the axes are logarithmic: a range of 1 to 100
    // becomes about 0.77 to 130, the same margin at both ends.
    canvas->rescaleAxes();
    // A little room around the curves on each log axis, so their ends are not on the frame.
    for (QCPAxis* axis : {plot->axes->axis(QCPAxis::atBottom), plot->axes->axis(QCPAxis::atLeft)})
        if (axis->range().lower > 0)
            axis->setRange(axis->range().lower / 1.3, axis->range().upper * 1.3);
    // The corner the curves leave emptiest needs the axes laid out first.
    canvas->replot();
    plot->place_legend_best();
    // The legend's new corner takes effect at the next layout, hence a second replot.
    canvas->replot(QCustomPlot::rpQueuedReplot);
    // Unset when no overtone of the table matched the choice in the box.
    if (!_figures)
        return;
    // Without any tau points there is no tau0 to state, so the last line of the text gets a dash.
    const auto& f = *_figures;
    figures_label->setText(
        tr("%1\n%2 to %3 s, %4 rows\n\nNoise SD of \u0394f/n: %5 Hz\nMass "
           "resolution: %6 ng/cm\u00b2\nDrift of \u0394f/n: %7 Hz/h\n\u03c40: %8 s")
            .arg(interval_box->currentIndex() == 1 ? tr("Final interval") : tr("Initial interval"))
            .arg(interval.start)
            .arg(interval.end)
            .arg(f.rows)
            .arg(number(f.sd_hz, 3))
            .arg(number(f.mass_resolution_ng_cm2, 2))
            .arg(number(f.drift_hz_per_h, 3))
            .arg(f.allan.tau.empty() ? QStringLiteral("\u2013") : number(f.allan.tau0, 3)));
}
