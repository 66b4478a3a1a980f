/*
 * Draws one quantity of a series as a line over a band of value ± SD, together with markers and
 * two interval bands. Each drawing first clears the one before: graphs go wholesale, items by a
 * dynamic property that draw sets on them. The line's graph carries a property of its own, by
 * which value_graph finds it later. Repaints are queued, so a clear and the drawing that follows
 * it can share one.
 */
#include "data_view/modelPlot.h"

#include <algorithm>
#include <cmath>

#include "data_view/intervalBands.h"
#include "data_view/plotCanvasWidget.h"

namespace model_plot {

namespace {

const QColor kLine(QStringLiteral("#1F4E9A"));

// Marks the items a drawing made, for the next one to remove.
const char* const kOurs = "model_plot_item";

// The value at fraction `q` of the sorted finite values; NaN without any.
double quantile(std::vector<double> values, double q) {
    // NaN has no place in an ordering, so it must go before nth_element compares values. The
    // vector is a copy, and the caller's stays as it was.
    values.erase(
        std::remove_if(values.begin(), values.end(), [](double v) { return !std::isfinite(v); }),
        values.end());
    if (values.empty())
        return std::nan("");
    // With 250 values, q = 0.99 gives index 247; q = 1.0 gives 250, which the min brings back to
    // 249, the largest value.
    const std::size_t at = std::min(values.size() - 1, std::size_t(q * double(values.size())));
    std::nth_element(values.begin(), values.begin() + std::ptrdiff_t(at), values.end());
    return values[at];
}

void remove_items(QCustomPlot* canvas) {
    // Counts down because removing an item shifts the indexes of those after it. An item without
    // the property reads as false and stays.
    for (int i = canvas->itemCount(); i-- > 0;)
        if (canvas->item(i)->property(kOurs).toBool())
            canvas->removeItem(i);
}

} // namespace

QString quantity_label(model_solutions::ModelKind kind, std::size_t quantity) {
    using model_solutions::ModelKind;
    static const QStringList film = {QStringLiteral("dρ (µg/cm²)"),
                                     QStringLiteral("|G*₃|ρ (Pa·g/cm³)"), QStringLiteral("φ (°)"),
                                     QStringLiteral("d/λ₃")};
    static const QStringList voigt = {QStringLiteral("Thickness (nm)"),
                                      QStringLiteral("Shear modulus μ (Pa)"),
                                      QStringLiteral("Viscosity η (Pa·s)")};
    static const QStringList bulk = {QStringLiteral("|G*|ρ (Pa·g/cm³)"), QStringLiteral("φ (°)"),
                                     QStringLiteral("ρη (kg²/(m⁴·s))")};
    const QStringList& names = kind == ModelKind::voigt  ? voigt
                               : kind == ModelKind::bulk ? bulk
                                                         : film;
    // An index past the list gives an empty string: film has four names, the other two kinds
    // three.
    return int(quantity) < names.size() ? names[int(quantity)] : QString();
}

void clear(PlotCanvasWidget* plot) {
    QCustomPlot* canvas = plot->canvas;
    canvas->clearGraphs();
    remove_items(canvas);
    canvas->replot(QCustomPlot::rpQueuedReplot);
}

// The canvas owns the graph, so the pointer is good until the next clear or draw.
QCPGraph* value_graph(PlotCanvasWidget* plot) {
    QCustomPlot* canvas = plot->canvas;
    for (int g = 0; g < canvas->graphCount(); ++g)
        if (canvas->graph(g)->property("value").toBool())
            return canvas->graph(g);
    return nullptr;
}

void draw(PlotCanvasWidget* plot, const model_run::Series& series, std::size_t quantity,
          const Frame& frame) {
    clear(plot);
    QCustomPlot* canvas = plot->canvas;
    // at() throws for a quantity the series does not hold.
    const std::vector<double>& value = series.value.at(quantity);
    const std::vector<double>& sd = series.sd.at(quantity);
    const QVector<double> x(series.time_s.begin(), series.time_s.end());
    QVector<double> low(x.size()), high(x.size());
    // Both vectors need a value for each time. A value of 10 with SD 2 gives edges 8 and 12; a NaN
    // in either makes both edges NaN.
    for (int r = 0; r < x.size(); ++r) {
        low[r] = value[std::size_t(r)] - sd[std::size_t(r)];
        high[r] = value[std::size_t(r)] + sd[std::size_t(r)];
    }
    QCPAxis* x_axis = plot->axes->axis(QCPAxis::atBottom);
    QCPAxis* y_axis = plot->axes->axis(QCPAxis::atLeft);

    // The band first, so the line lies on top of it.
    QCPGraph* lower = canvas->addGraph(x_axis, y_axis);
    lower->setPen(Qt::NoPen);
    // The last argument says the keys are already sorted, which skips the sort, so time_s must
    // ascend.
    lower->setData(x, low, true);
    QCPGraph* upper = canvas->addGraph(x_axis, y_axis);
    upper->setPen(Qt::NoPen);
    upper->setBrush(QColor(kLine.red(), kLine.green(), kLine.blue(), 60));
    // The fill belongs to the upper graph and reaches down to the lower one, which itself paints
    // nothing.
    upper->setChannelFillGraph(lower);
    upper->setData(x, high, true);
    QCPGraph* line = canvas->addGraph(x_axis, y_axis);
    line->setProperty("value", true);
    line->setPen(QPen(kLine, 1.5));
    line->setData(x, QVector<double>(value.begin(), value.end()), true);
    for (QCPGraph* g : {lower, upper, line})
        g->setSelectable(QCP::stNone);

    std::vector<QCPAbstractItem*> items = plot_markers::redraw(plot->axes, {}, frame.markers);
    for (const auto which : {IntervalBands::kInitial, IntervalBands::kFinal}) {
        QCPItemRect* band = IntervalBands::new_band(plot, which);
        const shift_report::Interval& i =
            which == IntervalBands::kInitial ? frame.initial : frame.final;
        IntervalBands::place(band, i.start, i.end);
        items.push_back(band);
    }
    // Without this mark the next clear would leave these items behind and they would pile up.
    for (QCPAbstractItem* item : items)
        item->setProperty(kOurs, true);

    y_axis->setLabel(quantity_label(series.kind, quantity));
    x_axis->setLabel(QStringLiteral("Relative time (s)"));
    y_axis->setNumberFormat(QStringLiteral("gb"));
    // At least one second wide, so a single row at 5 s shows 5 to 6 instead of a range of no
    // width. Without rows the old range stays.
    if (!x.isEmpty())
        x_axis->setRange(x.front(), std::max(x.back(), x.front() + 1));
    // The 1st and 99th percentiles of the band's edges: the rows that barely solve have SDs
    // that would squash the rest into a line.
    double bottom = quantile(std::vector<double>(low.begin(), low.end()), 0.01);
    double top = quantile(std::vector<double>(high.begin(), high.end()), 0.99);
    if (!std::isfinite(bottom) || !std::isfinite(top)) { // no SDs: the values alone
        bottom = quantile(value, 0.0);
        top = quantile(value, 1.0);
    }
    if (std::isfinite(bottom) && std::isfinite(top)) {
        // Edges 10 and 30 get a pad of 1, so the axis runs from 9 to 31. The second term keeps a
        // constant series from collapsing the range to zero width.
        const double pad = std::max(0.05 * (top - bottom), 1e-9 * std::max(1.0, std::abs(top)));
        y_axis->setRange(bottom - pad, top + pad);
    }
    canvas->replot(QCustomPlot::rpQueuedReplot);
}

} // namespace model_plot
