#include "ui/shiftsView.h"

#include <algorithm>

#include "ui/liveCurve.h"
#include "ui/plotArea.h"

// The Shifts view's curves: the sweeps not drawn yet added on each tick, the legends and the
// axes that follow the data.
void ShiftsView::draw_curves() {
    const int mean = _mean->currentData().toInt();
    const bool gamma = _quantity->currentData().toBool();
    const bool again =
        _model.revision() != _drawn_revision || mean != _drawn_mean || gamma != _drawn_gamma;
    _drawn_revision = _model.revision();
    _drawn_mean = mean;
    _drawn_gamma = gamma;
    for (std::size_t k = 0; k < _drawn.size(); ++k) {
        if (again)
            _drawn[k] = 0;
        const LiveShifts::OvertoneShifts s = _model.shifts_from(int(k), _drawn[k], mean);
        const std::vector<double>& lower = gamma ? s.delta_gamma : s.delta_d_ppm;
        const int size = int(s.time.size());
        QVector<QCPGraphData> f(size), d(size);
        for (int i = 0; i < size; ++i) {
            const auto j = std::size_t(i);
            f[i] = QCPGraphData(s.time[j], s.delta_f_over_n[j]);
            d[i] = QCPGraphData(s.time[j], lower[j]);
        }
        // The kept sweeps of an overtone are in time order: a tick only appends.
        if (again) {
            _curves_F[k]->set_points(f, true);
            _curves_D[k]->set_points(d, true);
        } else {
            _curves_F[k]->append_points(f);
            _curves_D[k]->append_points(d);
        }
        _drawn[k] += s.time.size();
    }
    list_drawn_overtones();
}

// The legends list the overtones that have points, always in rising order: the first fits
// of the overtones do not arrive in that order.
void ShiftsView::list_drawn_overtones() {
    bool same = true;
    for (std::size_t k = 0; k < _drawn.size(); ++k)
        same = same && (_drawn[k] > 0) == _pltF->legend->hasItemWithPlottable(_curves_F[k]);
    if (same)
        return;
    for (std::size_t k = 0; k < _drawn.size(); ++k)
        for (QCPGraph* curve : {_curves_F[k], _curves_D[k]})
            curve->removeFromLegend();
    for (std::size_t k = 0; k < _drawn.size(); ++k)
        if (_drawn[k] > 0)
            for (QCPGraph* curve : {_curves_F[k], _curves_D[k]})
                curve->addToLegend();
}

void ShiftsView::fit(QCPAxisRect* rect) {
    if (!_plots.follow->follows(rect))
        return;
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    x->rescale(true);
    // Time labels are whole seconds: a shorter span would label every tick alike.
    constexpr double kMinTimeSpan = 10e6;
    if (x->range().size() < kMinTimeSpan)
        x->setRange(x->range().lower, x->range().lower + kMinTimeSpan);
    QCPAxis* y = rect->axis(QCPAxis::atLeft);
    y->rescale(true);
    // Room above and below, and a visible span for a flat line (no shift at all).
    const QCPRange r = y->range();
    const double room = std::max(0.03 * r.size(), 0.5);
    y->setRange(r.lower - room, r.upper + room);
}
