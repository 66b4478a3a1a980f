#pragma once

#include <QObject>

#include <array>
#include <functional>
#include <vector>

#include "data_stats/shiftReport.h"

class NavigationToolbar;
class PlotCanvasWidget;
class QCPItemRect;
class QComboBox;
class QDoubleSpinBox;
class QMouseEvent;
class QWidget;

// The initial and final intervals drawn as shaded bands across the viewer's plots, in step
// with the four spin boxes. With "Drag sets" on initial or final, dragging across a plot sets
// that interval; pan and zoom of the plot's toolbar are off meanwhile, so a drag means one thing.
class IntervalBands : public QObject {
    Q_OBJECT
public:
    enum Which { kNone = 0, kInitial = 1, kFinal = 2 };

    // The boxes in the order initial start, initial stop, final start, final stop.
    IntervalBands(const std::array<QDoubleSpinBox*, 4>& boxes, QWidget* parent);

    void add_plot(PlotCanvasWidget* plot, NavigationToolbar* toolbar);

    // "Drag sets: none / initial / final", for the window to place.
    QWidget* selector() const { return _selector; }

    // How relative time maps to the plots' x axis and back (clock time on the axis); the
    // intervals themselves are always in relative seconds. Without it, x is relative time.
    void set_axis(std::function<double(double)> x_of_time, std::function<double(double)> time_of_x);

    shift_report::Interval interval(Which which) const;
    // The band of an interval on the plot added `plot`-th, for checks.
    QCPItemRect* band(std::size_t plot, Which which) const;

    // A band of the interval's colour across the whole height of `plot`, under its curves,
    // for plots that show the intervals without setting them (the Model tab); `place` moves
    // it to span start to stop on the x axis.
    static QCPItemRect* new_band(PlotCanvasWidget* plot, Which which);
    static void place(QCPItemRect* band, double start, double stop);

signals:
    // A box changed, or a drag set an interval (once for both its ends).
    void intervals_changed();

private:
    struct Plot {
        PlotCanvasWidget* widget;
        NavigationToolbar* toolbar;
        QCPItemRect* initial;
        QCPItemRect* final;
    };
    void set_mode(int which);
    void press(const Plot& plot, QMouseEvent* event);
    void move(const Plot& plot, QMouseEvent* event);
    void release(const Plot& plot, QMouseEvent* event);
    void draw(double initial_start, double initial_stop, double final_start, double final_stop);
    void draw_boxes();

    std::array<QDoubleSpinBox*, 4> _boxes;
    std::vector<Plot> _plots;
    QWidget* _selector = nullptr;
    QComboBox* _mode = nullptr;
    bool _dragging = false;
    bool _setting = false;
    double _drag_from = 0, _drag_to = 0; // relative seconds
    std::function<double(double)> _x_of_time;
    std::function<double(double)> _time_of_x;
};
