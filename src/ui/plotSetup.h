#pragma once

#include <QObject>
#include <QSet>

#include <utility>
#include <vector>

#include <qcustomplot.h>

// Whether each plot follows its data. A drag or a wheel zoom that moves a plot's view holds
// it, so the next tick does not undo it; a double-click in the plot makes it follow again.
// Plots whose axes are linked hold and follow together.
class ViewFollow : public QObject {
public:
    explicit ViewFollow(QObject* parent = nullptr) : QObject(parent) {}

    // Watches the user's gestures on the axis rects `area` has now.
    void watch(QCustomPlot* area);
    // `a` and `b` hold and follow as one.
    void group(QCPAxisRect* a, QCPAxisRect* b);

    bool follows(const QCPAxisRect* rect) const { return !_held.contains(rect); }
    void hold(QCPAxisRect* rect);
    // Follows again and fits the axes of the rect and its partner to their data at once.
    void follow(QCPAxisRect* rect);
    void follow_all();

    // Range changes the program makes while a Quiet lives are never taken for the user's.
    class Quiet {
    public:
        explicit Quiet(ViewFollow& f) : _f(f) { ++_f._quiet; }
        ~Quiet() { --_f._quiet; }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

    private:
        ViewFollow& _f;
    };

private:
    QCPAxisRect* partner(const QCPAxisRect* rect) const;

    QSet<const QCPAxisRect*> _held;
    std::vector<std::pair<QCPAxisRect*, QCPAxisRect*>> _groups;
    bool _pressed = false;
    bool _wheel = false;
    int _quiet = 0;
};

// The five live plots in the three plot areas of the main window.
//   sweep        (_plt0): amplitude against frequency, area `plt`, left
//   phaseAxis    (_plt1): the sweep plot's right axis; phase curves use it as value axis
//                         and share the sweep plot's frequency axis
//   temperature  (_plt4): area `plt`, right of the sweep plot
//   frequency    (_plt2): area `pltB`, legend `legendF` (_legend_f)
//   dissipation  (_pltD): area `pltD`, legend `legendD` (_legend_D); its time axis follows
//                         the frequency plot's time axis both ways
// amplitude, phase and temperatureCurve are the fixed curves of the sweep and temperature
// plots, created empty. Frequency and dissipation curves are added per run by the caller;
// those areas put new curves in their legends, which show only while they have entries.
struct PlotSet {
    QCPAxisRect* sweep = nullptr;
    QCPAxis* phaseAxis = nullptr;
    QCPAxisRect* temperature = nullptr;
    QCPAxisRect* frequency = nullptr;
    QCPAxisRect* dissipation = nullptr;
    QCPLegend* legendF = nullptr;
    QCPLegend* legendD = nullptr;
    QCPGraph* amplitude = nullptr;
    QCPGraph* phase = nullptr;
    QCPGraph* temperatureCurve = nullptr;
    // Hold and follow of the five plots; the frequency and dissipation plots form one group.
    ViewFollow* follow = nullptr;
};

// Titles, axes with their units and formatters, label fonts, curve colours, legends, the
// time-axis link and the view follow. Called once on empty plot areas.
PlotSet configurePlots(QCustomPlot* plt, QCustomPlot* pltB, QCustomPlot* pltD);
