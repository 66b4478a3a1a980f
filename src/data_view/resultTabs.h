#pragma once

#include <QTabWidget>

#include <memory>

#include "data_stats/shiftReport.h"

class QGridLayout;
class QTextEdit;
class StabilityPanel;
class StatisticsPanel;

// The viewer's results in tabs where its output box was: the output box first and as it was,
// then Statistics and Stability. PROCESS hands over the rows the viewer plotted; a change of
// the intervals afterwards recomputes from them.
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

private:
    std::shared_ptr<const measurement_table::Table> _table;
    std::string _path;
};
