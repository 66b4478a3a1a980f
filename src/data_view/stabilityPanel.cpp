#include "data_view/stabilityPanel.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <cmath>

#include "data_view/plotCanvasWidget.h"

namespace {

QString number(double v, int decimals) {
    return std::isfinite(v) ? QString::number(v, 'f', decimals) : QStringLiteral("\u2013");
}

} // namespace

StabilityPanel::StabilityPanel(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    plot = new PlotCanvasWidget(this);
    plot->setObjectName(QStringLiteral("allan_plot"));
    plot->setMinimumSize(260, 180);
    for (QCPAxis* axis : {plot->axes->axis(QCPAxis::atBottom), plot->axes->axis(QCPAxis::atLeft)}) {
        axis->setScaleType(QCPAxis::stLogarithmic);
        axis->setTicker(QSharedPointer<QCPAxisTickerLog>(new QCPAxisTickerLog));
        axis->setNumberFormat(QStringLiteral("gb"));
    }
    plot->axes->axis(QCPAxis::atBottom)->setLabel(tr("\u03c4 (s)"));
    plot->axes->axis(QCPAxis::atLeft)->setLabel(tr("ADEV of \u0394f/n (Hz)"));
    QCPGraph* graph = plot->canvas->addGraph();
    graph->setPen(QPen(QColor(QStringLiteral("#01A9DB")), 1.2));
    graph->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssCircle, 5));
    row->addWidget(plot, 1);

    auto* side = new QVBoxLayout();
    overtone_box = new QComboBox(this);
    overtone_box->setObjectName(QStringLiteral("stability_overtone"));
    side->addWidget(new QLabel(tr("Overtone"), this));
    side->addWidget(overtone_box);
    figures_label = new QLabel(this);
    figures_label->setObjectName(QStringLiteral("stability_figures"));
    figures_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    side->addWidget(figures_label);
    side->addStretch();
    row->addLayout(side);
    connect(overtone_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &StabilityPanel::draw);
    show_failure(tr("Press PROCESS to see the stability over the initial interval."));
}

void StabilityPanel::show_data(std::shared_ptr<const measurement_table::Table> table,
                               const shift_report::Interval& initial, double f0) {
    _table = std::move(table);
    _initial = initial;
    _f0 = f0;
    const int chosen =
        overtone_box->currentData().isValid() ? overtone_box->currentData().toInt() : 3;
    {
        const QSignalBlocker quiet(overtone_box);
        overtone_box->clear();
        for (const auto& o : _table->overtones)
            overtone_box->addItem(QStringLiteral("n = %1").arg(o.n), o.n);
        const int again = overtone_box->findData(chosen);
        overtone_box->setCurrentIndex(again >= 0 ? again : 0);
    }
    draw();
}

void StabilityPanel::show_failure(const QString& why) {
    _table.reset();
    _figures.reset();
    plot->canvas->graph(0)->data()->clear();
    plot->canvas->replot(QCustomPlot::rpQueuedReplot);
    figures_label->setText(why);
}

void StabilityPanel::draw() {
    if (!_table)
        return;
    const measurement_table::Overtone* overtone =
        _table->overtone(overtone_box->currentData().toInt());
    if (!overtone)
        return;
    _figures = stability_figures::of_overtone(*_table, *overtone, _initial, _f0);
    const auto& f = *_figures;
    plot->canvas->graph(0)->setData(QVector<double>(f.allan.tau.begin(), f.allan.tau.end()),
                                    QVector<double>(f.allan.adev.begin(), f.allan.adev.end()));
    plot->canvas->rescaleAxes();
    // A little room around the curve on each log axis, so its ends are not on the frame.
    for (QCPAxis* axis : {plot->axes->axis(QCPAxis::atBottom), plot->axes->axis(QCPAxis::atLeft)})
        if (axis->range().lower > 0)
            axis->setRange(axis->range().lower / 1.3, axis->range().upper * 1.3);
    plot->canvas->replot(QCustomPlot::rpQueuedReplot);
    figures_label->setText(
        tr("Initial interval %1 to %2 s, %3 rows\n\nNoise SD of \u0394f/n: %4 Hz\nMass "
           "resolution: %5 ng/cm\u00b2\nDrift of \u0394f/n: %6 Hz/h\n\u03c40: %7 s")
            .arg(_initial.start)
            .arg(_initial.end)
            .arg(f.rows)
            .arg(number(f.sd_hz, 3))
            .arg(number(f.mass_resolution_ng_cm2, 2))
            .arg(number(f.drift_hz_per_h, 3))
            .arg(f.allan.tau.empty() ? QStringLiteral("\u2013") : number(f.allan.tau0, 3)));
}
