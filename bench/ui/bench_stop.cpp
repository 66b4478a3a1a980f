#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <memory>

#include "acquisition/acquisitionChild.h"
#include "base/constants.h"
#include "common/fileManager.h"
#include "simHarness.h"
#include "ui/mainWindow.h"

// How long the window's event loop stalls while a run ends: the longest gap between two
// ticks of a 10 ms timer during Stop, the close of the window during a run, and the TEC
// reset. The real window offscreen, the real acquisition child and velmora-sim; the
// iteration time is the whole sequence, from the click until the window is idle again.

namespace {

bool wait_until(const std::function<bool()>& condition, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return true;
}

// Ticks every 10 ms and keeps the longest gap between two ticks.
class TickProbe {
public:
    TickProbe() {
        _timer.setTimerType(Qt::PreciseTimer);
        _timer.setInterval(10);
        QObject::connect(&_timer, &QTimer::timeout, [this] {
            const qint64 now = _clock.nsecsElapsed();
            _longest = std::max(_longest, now - _last);
            _last = now;
        });
    }
    void start() {
        _longest = 0;
        _clock.start();
        _last = 0;
        _timer.start();
    }
    double stop_ms() {
        _timer.stop();
        return double(_longest) / 1e6;
    }

private:
    QTimer _timer;
    QElapsedTimer _clock;
    qint64 _last = 0, _longest = 0;
};

// One simulator, one calibrated working folder and one window for the whole program.
struct Bench {
    sim_harness::SimProcess sim;
    std::unique_ptr<MainWindow> window;
    bool ready = false;

    Bench() {
        if (!sim.start({"--crystal", "5"}, sim_harness::with_link()))
            return;
        QDir::setCurrent(QString::fromStdString(sim.work_dir()));
        qputenv("VELMORA_PORT_GLOB", QByteArray::fromStdString(sim.link_glob()));
        for (const std::string& path :
             {Constants::csv_calibration_export_path, Constants::paths().sweep_data_path,
              Constants::csv_export_path})
            FileManager::create_dir(path);
        window = std::make_unique<MainWindow>();
        window->resize(1200, 819);
        window->show();
        MainWindowLayout& ui = window->ui;
        ui.cBox_Source->setCurrentIndex(int(SourceType::calibration));
        ui.pButton_Start->click();
        ready = window->acquisition_running() &&
                wait_until([&] { return ui.pButton_Start->isEnabled(); }, 180000) &&
                FileManager::file_exists(Constants::cvs_peakfrequencies_path);
    }

    // A single measurement of the fundamental that has reached its averaging phase.
    bool start_run() {
        MainWindowLayout& ui = window->ui;
        if (!window->isVisible())
            window->show();
        ui.cBox_Source->setCurrentIndex(int(SourceType::serial));
        ui.pButton_Start->click();
        return window->acquisition_running() &&
               wait_until([&] { return ui.infostatus->text().endsWith("Monitoring"); }, 120000);
    }
    bool idle() const {
        return !window->acquisition_running() && window->ui.pButton_Start->isEnabled();
    }
};

Bench& bench() {
    static Bench b;
    return b;
}

// Runs `action` during a run and measures until `done`; then the run is ended if it is not.
void measure(benchmark::State& state, const std::function<void(MainWindow&)>& action,
             const std::function<bool(Bench&)>& done) {
    Bench& b = bench();
    if (!b.ready) {
        state.SkipWithError("the simulator or the calibration did not come up");
        return;
    }
    TickProbe probe;
    double longest = 0;
    for (auto _ : state) {
        if (!b.start_run()) {
            state.SkipWithError("the run did not reach its averaging phase");
            return;
        }
        probe.start();
        wait_until([] { return false; }, 50);
        QElapsedTimer clock;
        clock.start();
        action(*b.window);
        if (!wait_until([&] { return done(b); }, 30000)) {
            state.SkipWithError("the sequence did not end");
            return;
        }
        const double elapsed = clock.nsecsElapsed() / 1e9;
        wait_until([] { return false; }, 50);
        longest = std::max(longest, probe.stop_ms());
        state.SetIterationTime(elapsed);
        if (b.window->acquisition_running()) {
            b.window->ui.pButton_Stop->click();
            wait_until([&] { return b.idle(); }, 30000);
        }
    }
    state.counters["longest_tick_gap_ms"] = longest;
}

void BM_Stop(benchmark::State& state) {
    measure(
        state, [](MainWindow& w) { w.ui.pButton_Stop->click(); },
        [](Bench& b) { return b.idle(); });
}
BENCHMARK(BM_Stop)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_CloseDuringRun(benchmark::State& state) {
    measure(
        state, [](MainWindow& w) { w.close(); },
        [](Bench& b) { return !b.window->isVisible() && b.idle(); });
}
BENCHMARK(BM_CloseDuringRun)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

// The reset holds Stop back while it runs; it ends with Stop usable again.
void BM_TecReset(benchmark::State& state) {
    measure(
        state, [](MainWindow& w) { w._TEC_Reset_button(); },
        [](Bench& b) { return b.window->ui.pButton_Stop->isEnabled(); });
}
BENCHMARK(BM_TecReset)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // The window's Worker re-launches this program as its acquisition child.
    if (const auto child = acquisition_child::run_if_requested(argc, argv))
        return *child;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("VELMORA_BIN_DIR"))
        qputenv("VELMORA_BIN_DIR", VELMORA_BIN_DIR);
    for (const char* env : {"VELMORA_SITE_URL", "VELMORA_VERSION_URL", "VELMORA_INFO_URL"})
        if (qEnvironmentVariableIsEmpty(env))
            qputenv(env, "http://127.0.0.1:9/");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench().window.reset();
    return 0;
}
