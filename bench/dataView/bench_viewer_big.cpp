#include <benchmark/benchmark.h>

#include <QApplication>

#include "bigRun.h"
#include "data_view/dataViewWindow.h"
#include "data_view/navigationToolbar.h"

// The viewer window with a day of every-sample rows (ten million, about 1.5 GB): the load and
// first plot of PLOT DATA FILE, and the redraw after a pan. Offscreen; run by hand.

namespace {

DataViewWindow& viewer() {
    static DataViewWindow* window = [] {
        auto* w = new DataViewWindow;
        w->resize(1366, 768);
        w->show();
        return w;
    }();
    return *window;
}

void ViewerLoadAndFirstPlot10M(benchmark::State& state) {
    const QString path = QString::fromStdString(big_run::big_file());
    DataViewWindow& w = viewer();
    for (auto _ : state) {
        w.filename_csv = path;
        w.update_graph();
        for (PlotCanvasWidget* p :
             {w.ui.PlotCanvasWidget, w.ui.PlotCanvasWidget_D, w.ui.PlotCanvasWidget_T})
            p->canvas->replot(QCustomPlot::rpImmediateRefresh);
        if (!w.last_error().isEmpty())
            state.SkipWithError(qPrintable(w.last_error()));
    }
    state.counters["peak_rss_MB"] = big_run::peak_rss_mb();
}
BENCHMARK(ViewerLoadAndFirstPlot10M)->Unit(benchmark::kMillisecond)->Iterations(1);

// A pan of the frequency plot by a hundredth of the run: the visible points are asked for
// again and the plot is drawn.
void ViewerPanRedraw10M(benchmark::State& state) {
    DataViewWindow& w = viewer();
    QCPAxis* x = w.ui.PlotCanvasWidget->axes->axis(QCPAxis::atBottom);
    const QCPRange all = x->range();
    x->setRange(all.lower, all.lower + all.size() / 2);
    std::size_t step = 0;
    for (auto _ : state) {
        const double shift = all.size() * 0.01 * double(step++ % 50);
        x->setRange(all.lower + shift, all.lower + shift + all.size() / 2);
        w.ui.PlotCanvasWidget->canvas->replot(QCustomPlot::rpImmediateRefresh);
    }
}
BENCHMARK(ViewerPanRedraw10M)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
