#pragma once

#include <QTabWidget>

#include <memory>

#include "data_stats/shiftReport.h"

class ModelPanel;
class QGridLayout;
class QTextEdit;
class StabilityPanel;
class StatisticsPanel;
class StepsPanel;

// The viewer's results in tabs where its output box was: the output box first and as it was,
// then Statistics, Stability, Model and Steps. PROCESS hands over the rows the viewer plotted;
// a change of the intervals afterwards recomputes from them. The Model and Steps tabs read the
// run's per-sweep results themselves, off the GUI thread.
class ResultTabs : public QTabWidget {
    Q_OBJECT
public:
    // Takes the place of `output` in `layout` and shows it as the first tab.
    ResultTabs(QTextEdit* output, QGridLayout* layout);

    // `csv_path` names the file whose metadata states the crystal.
    void process(std::shared_ptr<const measurement_table::Table> table, std::string csv_path,
                 const shift_report::Interval& initial, const shift_report::Interval& final);
    // Another file loaded: the tabs wait for PROCESS again.
    void forget();
    // Nothing before the first PROCESS.
    void refresh(const shift_report::Interval& initial, const shift_report::Interval& final);

    // The controls' fixed-size grid takes this size: no taller than the output box was by much,
    // so the plots below keep their room on a 768-pixel screen.
    QSize sizeHint() const override { return QSize(700, 240); }

    StatisticsPanel* statistics = nullptr;
    StabilityPanel* stability = nullptr;
    ModelPanel* model = nullptr;
    StepsPanel* steps = nullptr;

signals:
    // A plateau's span chosen in the Steps tab as the initial (1) or final (2) interval.
    void interval_chosen(int which, double start_s, double end_s);

private:
    // The Steps tab finds the plateaus with the Model tab's film.
    void find_steps();

    std::shared_ptr<const measurement_table::Table> _table;
    std::string _path;
};
