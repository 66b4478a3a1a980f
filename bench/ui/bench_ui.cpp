#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <complex>
#include <memory>

#include "common/fileManager.h"
#include "common/instrumentFiles.h"
#include "control/worker.h"
#include "films/filmModel.h"
#include "run/runMessages.h"
#include "ui/mainWindow.h"
#include "ui/shiftsView.h"

// One tick of the window's update pipeline with full histories: a multiscan of five
// overtones, 16384 samples of frequency, dissipation and temperature each, and one
// 18001-point sweep per overtone. A tick is the pipeline plus the replots it queued.

namespace {

constexpr int kHistory = Constants::ring_buffer_samples;
constexpr int kSweep = Constants::argument_default_samples;
const double kPeaks[5] = {4999500, 14998500, 24997500, 34996500, 44995500};

// The j-th result of every overtone, as a multiscan cycle delivers them, with the fit of
// each overtone's sweep (the Shifts view's values). `film`: from the second cycle on, the fits
// are those of the crystal under a soft film (50 µg/cm², 2·10⁷ Pa·g/cm³, 30°, in air) with a
// little scatter, so that the Shifts view's readout solves a film.
void add_cycle(Worker& worker, int j, bool film = false) {
    const double t0 = 1.7e15;
    Element times(2), dissipation(2);
    times[0].resize(5);
    times[1].resize(5);
    dissipation[0].resize(5);
    dissipation[1].resize(5);
    for (int i = 0; i < 5; ++i) {
        times[0][i] = dissipation[0][i] = t0 + j * 1.4e6 + i * 2e5;
        times[1][i] = kPeaks[i] + 20 * std::sin(j * 0.01 + i);
        dissipation[1][i] = 4e-4 + 1e-6 * std::cos(j * 0.013 + i);
        run::SweepFit fit;
        fit.overtone = 2 * i + 1;
        fit.stamp = times[0][i];
        fit.ok = true;
        fit.frequency = fit.threshold_frequency = times[1][i];
        fit.gamma = dissipation[1][i] * 1e6 / 2;
        fit.threshold_width = dissipation[1][i] * 1e6;
        if (film) {
            const int n = 2 * i + 1;
            const std::complex<double> shift =
                j > 0 ? films::film_shift(n, {50, 2e7, 30}, {}, 5e6) : std::complex<double>();
            fit.frequency = kPeaks[i] + shift.real() + 0.05 * std::sin(j * 0.7 + i);
            fit.gamma = 100 * n + shift.imag() + 0.05 * std::cos(j * 0.9 + i);
            fit.frequency_sd = fit.gamma_sd = 0.05;
        }
        worker.receive(fit);
    }
    worker._queue_data_F_multi(times);
    worker._queue_data_D_multi(dissipation);
    worker._queue_data3({{t0 + j * 1.4e6, 0}});
    worker._queue_data5({{t0 + j * 1.4e6, 25 + 0.01 * std::sin(j * 0.02)}});
}

std::unique_ptr<Worker> fullMultiscanWorker(bool film) {
    auto worker = std::make_unique<Worker>(std::string("bench"), std::string("4999500.0"),
                                           SourceType::multiscan, -1);
    worker->reset_buffers(kSweep);
    for (int j = 0; j < kHistory; ++j)
        add_cycle(*worker, j, film);
    Element sweeps(10);
    for (int i = 0; i < 5; ++i) {
        sweeps[i].resize(kSweep);
        sweeps[i + 5].resize(kSweep);
        for (int p = 0; p < kSweep; ++p) {
            const double offset = p - 12000.0;
            sweeps[i][p] = kPeaks[i] + offset;
            sweeps[i + 5][p] = 3 / (1 + offset * offset / 1e6);
        }
    }
    worker->_queue_data_A_multi(sweeps);
    worker->receive(run::MeasurementStatus{false, false, 20, false, 4, 2.0});
    return worker;
}

struct Scene {
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    Worker* worker = nullptr; // the run's, owned by the window
    int results = kHistory;   // cycles the worker has received
    int replots = 0;

    const bool film;

    explicit Scene(bool film = false) : film(film) {
        QDir::setCurrent(dir.path());
        FileManager::create_dir(Constants::csv_calibration_export_path);
        FileManager::create_dir(Constants::csv_export_path);
        instrument_files::write_frequencies_file(std::vector<double>(kPeaks, kPeaks + 5),
                                                 Constants::cvs_peakfrequencies_path);
        // Each scene opens on the window's default view, whatever the last one chose.
        QSettings(QStringLiteral("Velmora"), QStringLiteral("Velmora SW")).remove("shifts");
        window = std::make_unique<MainWindow>();
        window->resize(1200, 819);
        window->show();
        QCoreApplication::processEvents();
        window->ui.cBox_Source->setCurrentIndex(int(SourceType::multiscan));
        auto full = fullMultiscanWorker(film);
        worker = full.get();
        window->begin_run(std::move(full));
        window->findChild<QTimer*>("_timer_plot")->stop();
        // Every plot area, the Shifts view's too.
        for (QCustomPlot* area : window->findChildren<QCustomPlot*>())
            QObject::connect(area, &QCustomPlot::afterReplot, [this] { ++replots; });
    }
};

// Every tick finds a new result of each overtone in the histories (the oldest drops out), so
// every curve and range moves, as on the ticks that matter during a run.
void tick(benchmark::State& state, bool withReference, bool shifts = false, bool film = false) {
    Scene scene(film);
    if (withReference)
        scene.window->reference();
    if (shifts)
        scene.window->findChild<QToolButton*>("toolButton_Shifts")->click();
    for (auto _ : state) {
        add_cycle(*scene.worker, scene.results++, scene.film);
        scene.window->_update_plot();
        QCoreApplication::processEvents();
    }
    state.counters["replots_per_tick"] =
        benchmark::Counter(scene.replots, benchmark::Counter::kAvgIterations);
    // The frequency curve of the fundamental in the view shown.
    QCustomPlot* frequencies =
        shifts ? static_cast<QCustomPlot*>(scene.window->findChild<ShiftsView*>()->frequency_area())
               : scene.window->ui.pltB;
    state.counters["points_F_curve"] = frequencies->graph(0)->dataCount();
    if (shifts) {
        // 1: a film or a thin film's mass was solved on the last tick, 0: its reason shown.
        const LiveShifts::Film& film = scene.window->findChild<ShiftsView*>()->readout().film;
        state.counters["film_solved"] = film.result.ok;
        state.counters["film_shifts"] = double(film.shifts.size());
    }
    state.counters["window_h"] = scene.window->height();
    state.counters["plot_h"] = frequencies->height();
}

void BM_PipelineOnly(benchmark::State& state) {
    Scene scene;
    for (auto _ : state) {
        scene.window->_update_plot();
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PipelineOnly)->Unit(benchmark::kMillisecond);

void BM_AreaReplot(benchmark::State& state) {
    Scene scene;
    scene.window->_update_plot();
    QCoreApplication::processEvents();
    QCustomPlot* areas[] = {scene.window->ui.plt, scene.window->ui.pltB, scene.window->ui.pltD};
    QCustomPlot* area = areas[state.range(0)];
    for (auto _ : state)
        area->replot(QCustomPlot::rpImmediateRefresh);
}
BENCHMARK(BM_AreaReplot)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_UpdateTick_Multiscan(benchmark::State& state) {
    tick(state, false);
}
void BM_UpdateTick_MultiscanWithReference(benchmark::State& state) {
    tick(state, true);
}
// The Shifts view in place of the plots: Δf_n/n and ΔD_n of five full histories of fits, and
// the film its readout solves (3:5,3 in air) from the newest shifts on every tick.
void BM_UpdateTick_MultiscanShifts(benchmark::State& state) {
    tick(state, false, true);
}
// The same while the fits are those of a soft film, which the readout solves on every tick.
void BM_UpdateTick_MultiscanShiftsFilm(benchmark::State& state) {
    tick(state, false, true, true);
}
BENCHMARK(BM_UpdateTick_Multiscan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateTick_MultiscanShifts)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateTick_MultiscanShiftsFilm)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateTick_MultiscanWithReference)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The window keeps choices between sessions: the benchmark keeps its own away from the user's.
    QTemporaryDir settings;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
