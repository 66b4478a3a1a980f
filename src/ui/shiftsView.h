#pragma once

#include <QList>
#include <QWidget>

#include <array>
#include <memory>

#include "control/liveShifts.h"
#include "ui/liveCurve.h"
#include "ui/liveMarkers.h"
#include "ui/plotSetup.h"

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QToolButton;
class FilmModelChoice;
class PlotArea;
class RunController;

// The Shifts view of the main window: from the fitted resonance of every sweep, Δf_n/n and,
// by the user's choice, ΔD_n or ΔΓ_n per overtone against time, each point the mean of the
// last few sweeps the user chose (the kept values are never smoothed), and a readout line with
// the Sauerbrey mass, film thickness and overtone spread, with the overtone and film density
// it uses, and a line with the film the chosen solution gives. Its toggle swaps it with the
// window's plots; what is shown, the choices and the density are kept between sessions. It follows
// every tick of the run, and draws only while shown, a tick adding only the sweeps that are new.
class ShiftsView : public QWidget {
    Q_OBJECT
public:
    // `plots`: the widgets the view takes the place of while it is shown.
    ShiftsView(const RunController& run, QList<QWidget*> plots, QWidget* parent = nullptr);

    // The two-state button that shows the view or the plots.
    QToolButton* toggle() const { return _toggle; }
    bool shown() const { return _shown; }
    void set_shown(bool shown);

    // A new run; Clear Plots or Reset Reference (see LiveShifts).
    void new_run() { _model.new_run(); }
    void reset_reference() { _model.reset_reference(); }

    const LiveShifts& model() const { return _model; }
    // The readout of the last tick drawn.
    const LiveShifts::Readout& readout() const { return _readout; }
    PlotArea* frequency_area() const { return _pltF; }
    PlotArea* dissipation_area() const { return _pltD; }
    QComboBox* overtone_box() const { return _overtone; }
    // The lower plot's quantity (data: true for ΔΓ, false for ΔD) and the display mean (data:
    // sweeps per point).
    QComboBox* quantity_box() const { return _quantity; }
    QComboBox* mean_box() const { return _mean; }
    QDoubleSpinBox* density_box() const { return _density; }
    QLabel* readout_label() const { return _readout_label; }
    FilmModelChoice* film_choice() const { return _film_choice; }
    QLabel* film_label() const { return _film_label; }

    // Readout text of a value: `decimals` places, "—" for one that is not a number.
    static QString value_text(double value, int decimals);

signals:
    // The view made way for the window's plots, which did not follow the run behind it.
    void plots_return();

private:
    void update(const RunSnapshot& snapshot);
    void draw(const RunSnapshot& snapshot);
    // Adds the sweeps not drawn yet to the curves, or draws them all again when the shifts
    // or the choices changed.
    void draw_curves();
    void list_drawn_overtones();
    void show_readout();
    void fit(QCPAxisRect* rect);
    void save() const;

    const RunController& _run;
    LiveShifts _model;
    bool _shown = false;
    LiveShifts::Readout _readout;
    QList<QWidget*> _others;
    QToolButton* _toggle;
    QComboBox* _overtone;
    QComboBox* _quantity;
    QComboBox* _mean;
    QDoubleSpinBox* _density;
    QLabel* _readout_label;
    FilmModelChoice* _film_choice;
    QLabel* _film_label;
    PlotArea* _pltF;
    PlotArea* _pltD;
    ShiftPlots _plots;
    std::unique_ptr<LiveMarkers> _markers; // the run's markers on both plots
    // One curve per overtone index in each plot, in the colours of the window's plots.
    std::array<LiveCurve*, 5> _curves_F{};
    std::array<LiveCurve*, 5> _curves_D{};
    // What the curves hold: the sweeps drawn per overtone index, of which revision of the
    // shifts, with which choices.
    std::array<std::size_t, 5> _drawn{};
    long _drawn_revision = -1;
    int _drawn_mean = 0;
    bool _drawn_gamma = false;
};
