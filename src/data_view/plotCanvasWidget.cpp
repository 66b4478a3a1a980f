/*
 * Builds a chart widget with one axis rectangle, a title row and a legend, and moves that legend
 * to the corner holding the fewest curve points. Callers add their graphs to the canvas directly.
 * Neither a new title nor a moved legend redraws anything here, so the caller replots afterwards.
 */
#include "data_view/plotCanvasWidget.h"

#include <QVBoxLayout>

#include <array>
#include <cmath>

PlotCanvasWidget::PlotCanvasWidget(QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    canvas = new QCustomPlot(this);
    canvas->setObjectName(QStringLiteral("canvas"));
    box->addWidget(canvas);
    axes = canvas->axisRect();
    // The axis rectangle starts in row 0; inserting a row there pushes it down to row 1 and leaves
    // the empty cell that addElement needs for the title.
    canvas->plotLayout()->insertRow(0);
    title = new QCPTextElement(canvas, QString(), QFont(font().family(), 9, QFont::Bold));
    title->setMargins(QMargins(0, 2, 0, 0));
    canvas->plotLayout()->addElement(0, 0, title);
    canvas->legend->setVisible(false);
    // Three panels share a small screen's height: small type leaves the curves the room.
    const QFont small(font().family(), 8);
    for (QCPAxis* axis : axes->axes()) {
        axis->setLabelFont(small);
        axis->setTickLabelFont(small);
        axis->setLabelPadding(2);
    }
    canvas->legend->setFont(small);
    canvas->legend->setRowSpacing(0);
    canvas->legend->setMargins(QMargins(4, 1, 4, 1));
    // Long histories: the fast polyline path draws a million points in a few milliseconds.
    canvas->setPlottingHint(QCP::phFastPolylines, true);
}

void PlotCanvasWidget::set_title(const QString& text) {
    title->setText(text);
}

// Each corner is scored by the sampled points that fall in a legend-sized box there. Points are
// placed through the axes' current ranges and rectangle, so the canvas must have been replotted
// since those last changed.
void PlotCanvasWidget::place_legend_best() {
    QCPLegend* legend = canvas->legend;
    QCPLayoutInset* inset = axes->insetLayout();
    const QRect area = axes->rect();
    const QSize size = legend->minimumOuterSizeHint();
    const std::array<Qt::Alignment, 4> corners = {
        Qt::AlignTop | Qt::AlignRight, Qt::AlignTop | Qt::AlignLeft,
        Qt::AlignBottom | Qt::AlignLeft, Qt::AlignBottom | Qt::AlignRight};
    std::array<long, 4> covered{};
    for (int g = 0; g < canvas->graphCount(); ++g) {
        const auto data = canvas->graph(g)->data();
        const int count = data->size();
        // A sample of each curve is enough to judge which corner is emptiest.
        const int stride = std::max(1, count / 4000);
        // 12,000 points give a stride of 3 and 4000 samples; below 8000 points the stride is 1 and
        // each point is looked at.
        for (int p = 0; p < count; p += stride) {
            const auto it = data->at(p);
            if (std::isnan(it->value) || std::isnan(it->key))
                continue;
            const QPointF px(axes->axis(QCPAxis::atBottom)->coordToPixel(it->key),
                             axes->axis(QCPAxis::atLeft)->coordToPixel(it->value));
            const bool right = px.x() > area.right() - size.width();
            const bool left = px.x() < area.left() + size.width();
            const bool top = px.y() < area.top() + size.height();
            const bool bottom = px.y() > area.bottom() - size.height();
            covered[0] += top && right;
            covered[1] += top && left;
            covered[2] += bottom && left;
            covered[3] += bottom && right;
        }
    }
    // The strict comparison keeps the earlier corner on a tie, so a plot without points puts the
    // legend at the top right.
    int best = 0;
    for (int c = 1; c < 4; ++c)
        if (covered[c] < covered[best])
            best = c;
    // Inset 0 is the legend, which QCustomPlot places in this layout by default.
    inset->setInsetAlignment(0, corners[best]);
}
