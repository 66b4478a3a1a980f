#pragma once

#include <qcustomplot.h>

#include "ui/viewFollow.h"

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
PlotSet configure_plots(QCustomPlot* plt, QCustomPlot* pltB, QCustomPlot* pltD);

// The Shifts view's two plots of the fitted resonance: Δf_n/n (area `frequency`) and ΔD_n or
// ΔΓ_n (area `dissipation`) against time, titled and labelled like the plots above, each with
// a legend shown while it has entries; their time axes move together and they hold and follow
// as one.
struct ShiftPlots {
    QCPAxisRect* frequency = nullptr;
    QCPAxisRect* dissipation = nullptr;
    QCPTextElement* dissipation_title = nullptr;
    ViewFollow* follow = nullptr;
};
ShiftPlots configure_shift_plots(QCustomPlot* frequency, QCustomPlot* dissipation);
// Titles and labels the lower plot for ΔΓ_n (Hz), or for ΔD_n (10^-6) as configured.
void show_gamma_shift(const ShiftPlots& plots, bool gamma);
