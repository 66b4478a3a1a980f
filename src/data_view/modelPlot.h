#pragma once

#include <QString>

#include <vector>

#include "data_report/modelRun.h"
#include "data_stats/shiftReport.h"
#include "data_view/plotMarkers.h"

class PlotCanvasWidget;
class QCPGraph;

// One film property of a run against time as the Model tab and its "Film model" window draw
// it: the value as a line with gaps where a row has none, a filled band between value − SD and
// value + SD, the run's markers and the initial and final intervals shaded as on the other
// panels.
namespace model_plot {

// The run's context drawn behind every property: relative seconds, as the series' times.
struct Frame {
    std::vector<plot_markers::Marker> markers;
    shift_report::Interval initial, final;
};

// The quantity's name with its unit, for a combo box and the y axis: "dρ (µg/cm²)".
QString quantity_label(model_solutions::ModelKind kind, std::size_t quantity);

// Replaces what `plot` showed with quantity `quantity` of `series`. The y axis takes in the
// values and their bands but not a few wild SDs of rows that barely solve.
void draw(PlotCanvasWidget* plot, const model_run::Series& series, std::size_t quantity,
          const Frame& frame);

// An empty plot, for a tab that waits or failed.
void clear(PlotCanvasWidget* plot);

// The value's line on a plot drawn by `draw`; nullptr on a cleared one.
QCPGraph* value_graph(PlotCanvasWidget* plot);

} // namespace model_plot
