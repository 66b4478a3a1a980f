#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "common/fileManager.h"
#include "common/instrumentFiles.h"
#include "control/runController.h"
#include "control/worker.h"
#include "dataView/sweepFixtures.h"
#include "films/filmModel.h"
#include "run/runMessages.h"
#include "simFolder.h"
#include "sweep_data/plotSweepSpline.h"
#include "ui/filmModelChoice.h"
#include "ui/mainWindow.h"
#include "ui/shiftsView.h"

// The real window offscreen with a real Worker whose channel elements the test hands in, as
// the acquisition child would send them, one tick at a time; and, for the calibration then
// multiscan workflow, the real acquisition against velmora-sim.

namespace {

// Texts compared as std::string, so that a failure shows them.
std::string str(const QString& text) {
    return text.toStdString();
}

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
const std::vector<double> kPeaks = {4999500, 14998500, 24997500, 34996500, 44995500};

Element status(bool left, bool right, int counter, bool read_error, std::optional<double> tec = 0) {
    return run::encode(run::MeasurementStatus{left, right, counter, read_error, 0, tec}).element;
}

Element calibration_status(bool acquisition_failed, int section) {
    return run::encode(run::CalibrationProgress{acquisition_failed, false, section}).element;
}

// A window in a fresh working directory that holds a 5 MHz calibration's peak file; runs are
// begun with workers that have no acquisition child, and ticks come only from the test.
class PreparedRun : public ::testing::Test {
protected:
    void SetUp() override {
        previous = QDir::currentPath();
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        for (const std::string& path :
             {Constants::csv_calibration_export_path, Constants::paths().sweep_data_path,
              Constants::csv_export_path})
            ASSERT_TRUE(FileManager::create_dir(path));
        ASSERT_TRUE(
            instrument_files::write_frequencies_file(kPeaks, Constants::cvs_peakfrequencies_path));
        window = std::make_unique<MainWindow>();
        window->resize(1366, 700);
        window->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        window.reset();
        QDir::setCurrent(previous);
    }

    Worker& begin(SourceType source, const char* speed = "4999500.0") {
        window->ui.cBox_Source->setCurrentIndex(int(source));
        auto worker =
            std::make_unique<Worker>(std::string("prepared"), std::string(speed), source, -1);
        Worker& w = *worker;
        w.reset_buffers(Constants::argument_default_samples); // as a start does
        window->begin_run(std::move(worker));
        window->findChild<QTimer*>("_timer_plot")->stop();
        return w;
    }
    void tick() {
        window->_update_plot();
        QCoreApplication::processEvents();
    }

    QString previous;
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
};

const char* const kRed = "background: #ff0000; padding: 1px; border: 1px solid #cccccc";
const char* const kYellow = "background: #ffff00; padding: 1px; border: 1px solid #cccccc";
const char* const kGreen = "background: #00ff72; padding: 1px; border: 1px solid #cccccc";

QString bar(const char* colour, const QString& text) {
    return QString("<font color=#0000ff> Infobar </font><font color=%1>%2</font>")
        .arg(colour, text);
}

// One single measurement, sweep after sweep: the status follows the latest sweep's flags,
// during the warm-up too, and a clean sweep after a warning turns it back.
TEST_F(PreparedRun, SingleMeasurementStatusFollowsTheHalfPowerBandwidthFlags) {
    const QString method = "Warning: unable to apply half-power bandwidth method, ";
    const struct {
        int left, right;
        double F;
        const char* word;
        QString text;
        const char* colour;
        const char* style;
    } sweeps[] = {
        {0, 0, kNaN, "Processing", "Please wait, processing early data...", "#000000", kYellow},
        {1, 0, kNaN, "Warning", method + "lower cut-off frequency (left side) not found", "#ff0000",
         kRed},
        {0, 0, 4999500.0, "Monitoring", "Monitoring!", "#000000", kGreen},
        {1, 1, 4999501.0, "Warning", method + "lower and upper cut-off frequency not found",
         "#ff0000", kRed},
        {0, 1, 4999502.0, "Warning", method + "upper cut-off frequency (right side) not found",
         "#ff0000", kRed},
        {0, 0, 4999503.0, "Monitoring", "Monitoring!", "#000000", kGreen},
    };
    Worker& worker = begin(SourceType::serial);
    int k = 0;
    for (const auto& s : sweeps) {
        SCOPED_TRACE(s.text.toStdString());
        worker._queue_data3({{1.7e15 + k * 1e6, s.F}});
        worker._queue_data6(status(s.left, s.right, ++k, 0));
        tick();
        EXPECT_EQ(str(window->ui.infostatus->text()),
                  std::string("<font color=#000000 > Program Status </font>") + s.word);
        EXPECT_EQ(str(window->ui.infobar->text()), str(bar(s.colour, s.text)));
        EXPECT_EQ(str(window->ui.infostatus->styleSheet()), s.style);
    }
}

// Every final result of a calibration that is not a success: the warning in red, and the
// run ends by itself with Start enabled again. Without a final result it goes on.
TEST_F(PreparedRun, CalibrationOutcomesOtherThanSuccess) {
    const QString repeat = "Please, repeat the Calibration";
    const struct {
        double E, R1, R2;
        QString text; // empty: no outcome yet
    } rows[] = {
        {1, 1, 0,
         "Calibration Warning: empty buffer/ValueError! " + repeat +
             " after disconnecting/reconnecting Device!"},
        {0, 1, 0,
         "Calibration Warning: ValueError or generic error during signal acquisition. " + repeat},
        {0, 1, 1,
         "Calibration Warning: ValueError or generic error during signal acquisition. " + repeat},
        {0, 0, 1,
         "Calibration Warning: unable to identify fundamental peak or apply peak detection "
         "algorithm. " +
             repeat + "!"},
        // A result that fits no row must still end the run, or Stop stays disabled for good.
        {1, 0, 0,
         "Calibration Warning: ValueError or generic error during signal acquisition. " + repeat},
        {0, kNaN, kNaN, ""},
    };
    MainWindowLayout& ui = window->ui;
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text.isEmpty() ? std::string("no result") : r.text.toStdString());
        Worker& worker = begin(SourceType::calibration, "@5MHz_QCM");
        worker._queue_data6(calibration_status(r.E == 1, 9));
        worker._queue_data5({{r.R1, r.R2}});
        window->findChild<QTimer*>("_timer_plot")->start();
        tick();
        const bool ends = !r.text.isEmpty();
        if (ends) {
            EXPECT_EQ(str(ui.infostatus->text()),
                      "<font color=#000000> Program Status </font>Calibration Warning");
            EXPECT_EQ(str(ui.infobar->text()), str(bar("#ff0000", r.text)));
            EXPECT_EQ(str(ui.infostatus->styleSheet()), kRed);
        } else {
            EXPECT_EQ(str(ui.infostatus->text()),
                      "<font color=#000000> Program Status </font>Calibration Processing");
            EXPECT_EQ(str(ui.infostatus->styleSheet()), kYellow);
        }
        EXPECT_EQ(ui.progressBar->value(), 100);
        EXPECT_EQ(window->findChild<QTimer*>("_timer_plot")->isActive(), !ends);
        EXPECT_EQ(ui.pButton_Start->isEnabled(), ends);
        EXPECT_FALSE(ui.pButton_Stop->isEnabled());
    }
}

// One multiscan cycle: every overtone's time stamp, frequency and dissipation, and the fit of
// each sweep measured (the same resonance, Γ half the width).
// `gamma`: each overtone's fitted half-bandwidth in place of D's.
void cycle(Worker& worker, int k, const std::vector<double>& F, double D,
           const std::vector<double>& gamma = {}) {
    std::vector<double> t(5), Fs(5, kNaN), Ds(5, kNaN);
    for (std::size_t i = 0; i < 5; ++i) {
        t[i] = 1.7e15 + k * 1e6 + double(i) * 1e5;
        if (i < F.size()) {
            Fs[i] = F[i];
            Ds[i] = std::isnan(F[i]) ? kNaN : D;
            run::SweepFit fit;
            fit.overtone = int(2 * i + 1);
            fit.stamp = t[i];
            fit.ok = std::isfinite(F[i]);
            fit.frequency = fit.threshold_frequency = F[i];
            fit.gamma = gamma.empty() ? D * 1e6 / 2 : gamma[i];
            fit.threshold_width = D * 1e6;
            worker.receive(fit);
        }
    }
    worker._queue_data_F_multi({t, Fs});
    worker._queue_data_D_multi({t, Ds});
    worker._queue_data3({{t[0], 0}});
    worker._queue_data6(status(0, 0, k, 0));
}

std::vector<double> shifted(double by) {
    std::vector<double> F = kPeaks;
    for (double& f : F)
        f += by;
    return F;
}

// Set Reference in multiscan takes numbers only. Pressed before every overtone has one (the
// warm-up, or the first cycle after it) it does nothing, so the curves and indicators keep
// showing absolute values instead of NaN; a garbled newest sweep falls back to the last number.
TEST_F(PreparedRun, MultiscanReferenceTakesNumbersOnly) {
    const struct {
        const char* what;
        int counter;                          // cycle counter when Set Reference is pressed
        std::vector<std::vector<double>> got; // the cycles received by then
        bool taken;
    } cases[] = {
        {"warm-up, nothing yet", 5, {}, false},
        {"warm-up, results not numbers yet", 5, {std::vector<double>(5, kNaN)}, false},
        {"after the warm-up, only the fundamental so far", 11, {{kPeaks[0]}}, false},
        {"every overtone", 12, {shifted(0)}, true},
        {"newest of the 9th garbled",
         13,
         {shifted(0), {kPeaks[0], kPeaks[1], kPeaks[2], kPeaks[3], kNaN}},
         true},
    };
    MainWindowLayout& ui = window->ui;
    QLabel* const F[] = {ui.F0, ui.F3, ui.F5, ui.F7, ui.F9};
    QLabel* const D[] = {ui.D0, ui.D3, ui.D5, ui.D7, ui.D9};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Worker& worker = begin(SourceType::multiscan);
        for (const auto& got : c.got)
            cycle(worker, c.counter, got, 2e-4);
        worker._queue_data6(status(0, 0, c.counter, 0));
        tick();
        ui.pButton_Reference->click();
        // The run's snapshot holds the same reference, and the Shifts view takes it.
        const RunSnapshot& run = window->findChild<RunController*>()->snapshot();
        EXPECT_EQ(run.reference.has_value(), c.taken);
        auto* shifts = window->findChild<ShiftsView*>();
        shifts->set_shown(true);

        cycle(worker, c.counter + 1, shifted(10), 2.5e-4);
        tick();
        for (int i = 0; i < 5; ++i) {
            if (c.taken) {
                EXPECT_EQ(str(F[i]->text()), "10.0") << i;
                EXPECT_EQ(str(D[i]->text()), "50.0") << i;
                const QCPGraph* shift = shifts->frequency_area()->graph(i);
                ASSERT_GT(shift->dataCount(), 0) << i;
                EXPECT_DOUBLE_EQ(shift->data()->at(shift->dataCount() - 1)->value,
                                 10.0 / (2 * i + 1))
                    << i;
            } else {
                EXPECT_EQ(F[i]->text().toDouble(), kPeaks[std::size_t(i)] + 10)
                    << str(F[i]->text()) << i;
                EXPECT_EQ(str(D[i]->text()), "250.0") << i;
            }
        }
        // The plots behind the view take the histories when it makes way.
        shifts->set_shown(false);
        EXPECT_GT(ui.pltB->graph(0)->dataCount(), 0);
        ASSERT_GT(ui.pltB->graph(4)->dataCount(), 0);
        EXPECT_TRUE(std::isfinite(
            ui.pltB->graph(4)->data()->at(ui.pltB->graph(4)->dataCount() - 1)->value));
        ui.pButton_Reference_Not->click();
        EXPECT_FALSE(run.reference) << "Reset Reference";
    }
}

// The Shifts view draws every sweep's fitted resonance: Δf/n above, ΔD or ΔΓ below as the
// user chooses, a failed fit as a gap, and the chosen mean only in what it draws.
TEST_F(PreparedRun, ShiftsViewDrawsTheFitOfEverySweep) {
    auto* shifts = window->findChild<ShiftsView*>();
    shifts->set_shown(true);
    Worker& worker = begin(SourceType::multiscan);
    // Cycles after the warm-up: Δf_n/n and Γ of every overtone; NaN: the fundamental's fit
    // failed.
    const struct {
        double fundamental_over_n, others_over_n, gamma;
    } cycles[] = {{0, 0, 100}, {-2, -2, 110}, {kNaN, -4, 110}, {-6, -6, 110}};
    int counter = Constants::environment + 1;
    const auto send = [&](double fundamental, double others, double gamma) {
        std::vector<double> F = kPeaks;
        for (std::size_t i = 0; i < F.size(); ++i)
            F[i] += double(2 * i + 1) * (i == 0 ? fundamental : others);
        cycle(worker, counter++, F, 2 * gamma / 1e6);
        tick();
    };
    for (const auto& c : cycles)
        send(c.fundamental_over_n, c.others_over_n, c.gamma);

    const auto values = [](QCustomPlot* area, int k) {
        std::vector<double> out;
        for (auto it = area->graph(k)->data()->constBegin();
             it != area->graph(k)->data()->constEnd(); ++it)
            out.push_back(it->value);
        return out;
    };
    const auto newest = [&](QCustomPlot* area, int k) { return values(area, k).back(); };
    QCustomPlot* upper = shifts->frequency_area();
    QCustomPlot* lower = shifts->dissipation_area();
    EXPECT_EQ(upper->legend->itemCount(), 5);
    const std::vector<double> fundamental = values(upper, 0);
    ASSERT_EQ(fundamental.size(), 4u);
    EXPECT_TRUE(std::isnan(fundamental[2])) << "a gap, not a zero";
    EXPECT_DOUBLE_EQ(fundamental[3], -6);
    EXPECT_NEAR(newest(upper, 4), -6, 1e-6);
    EXPECT_EQ(str(upper->yAxis->label()), "\u0394f/n (Hz)");
    EXPECT_EQ(str(lower->yAxis->label()), "\u0394D (10\u207b\u2076)");
    EXPECT_NEAR(newest(lower, 1), (220 / (kPeaks[1] - 18) - 200 / kPeaks[1]) * 1e6, 1e-9);

    // The three quantities: ΔΓ in place of ΔD.
    QComboBox* quantity = shifts->quantity_box();
    ASSERT_EQ(quantity->count(), 2);
    quantity->setCurrentIndex(quantity->findData(true));
    EXPECT_EQ(str(lower->yAxis->label()), "\u0394\u0393 (Hz)");
    EXPECT_NEAR(newest(lower, 1), 10, 1e-6);
    EXPECT_TRUE(std::isnan(values(lower, 0)[2]));

    // The mean of the last five sweeps: the failed one left out, then a new sweep appended.
    shifts->mean_box()->setCurrentIndex(shifts->mean_box()->findData(5));
    EXPECT_NEAR(newest(upper, 0), -8.0 / 3, 1e-6);
    EXPECT_NEAR(newest(upper, 1), -3, 1e-6);
    send(-8, -8, 110);
    EXPECT_EQ(values(upper, 0).size(), 5u);
    EXPECT_NEAR(newest(upper, 0), -4, 1e-6);
    const RunSnapshot& run = window->findChild<RunController*>()->snapshot();
    EXPECT_DOUBLE_EQ(shifts->model().series(run)[0].delta_f_over_n.back(), -8)
        << "the kept values are the sweeps' own";
    EXPECT_TRUE(window->findChild<QLabel*>("label_Shifts_Source")
                    ->text()
                    .contains("fit", Qt::CaseInsensitive));
    if (const char* folder = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        QTest::qWait(500); // the queued replots done
        window->grab().save(QString(folder) + "/screenshot-shifts-fit.png");
    }

    // The choices are kept between sessions: back to the defaults for the other tests.
    shifts->set_shown(false);
    quantity->setCurrentIndex(0);
    shifts->mean_box()->setCurrentIndex(0);
}

// The film line under the readout: the film that the fits' shifts give by the chosen solution
// and medium, solved again as the choice changes, and readable whole on a laptop's screen.
TEST_F(PreparedRun, ShiftsViewShowsTheFilmOfTheChosenSolution) {
    auto* shifts = window->findChild<ShiftsView*>();
    shifts->set_shown(true);
    QLabel* line = window->findChild<QLabel*>("label_Shifts_Film");
    ASSERT_TRUE(line);
    EXPECT_EQ(str(line->text()), "Film: \u2014");
    Worker& worker = begin(SourceType::multiscan);
    // The crystal alone (the automatic reference), then a soft film growing to 50 µg/cm².
    const films::Film film{50, 2e7, 30};
    int counter = Constants::environment + 1;
    for (int c = 0; c <= 16; ++c) {
        const films::Film grown{film.drho_ug_cm2 * std::min(1.0, c / 8.0), film.grho3_pa_g_cm3,
                                film.phi_deg};
        std::vector<double> F = kPeaks, gamma(5);
        for (std::size_t i = 0; i < 5; ++i) {
            const int n = int(2 * i + 1);
            const std::complex<double> shift =
                c > 0 ? films::film_shift(n, grown, {}, 5e6) : std::complex<double>();
            F[i] += shift.real();
            gamma[i] = 100 * n + shift.imag();
        }
        cycle(worker, counter++, F, 2e-4, gamma);
        tick();
    }
    // The fits have no SDs, so the solvers assume 0.1 Hz: the film's SDs are tiny.
    const QString solved = "d\u03c1 50\\.00 \u00b1 <?0\\.\\d\\d \u00b5g/cm\u00b2   "
                           "\\|G\\*\u2083\\|\u03c1 2\\.00\u00b710\u2077 \u00b1 "
                           "<?0\\.\\d\\d\u00b710\u2077 Pa\u00b7g/cm\u00b3   \u03c6 30\\.0 "
                           "\u00b1 <?0\\.\\d\u00b0$";
    EXPECT_TRUE(
        QRegularExpression("^Film \\(3:5,3, air\\): " + solved).match(line->text()).hasMatch())
        << str(line->text());
    EXPECT_EQ(line->toolTip(), line->text()) << "whole in a narrower window";
    EXPECT_GE(line->width(), line->sizeHint().width())
        << "the whole line is seen: " << str(line->text());

    FilmModelChoice* choice = shifts->film_choice();
    EXPECT_EQ(choice->model_box()->count(), 13) << "12 solutions of 3rd to 9th and the fit";
    choice->medium_box()->setCurrentIndex(choice->medium_box()->findData("water"));
    EXPECT_TRUE(line->text().startsWith("Film (3:5,3, water): ")) << str(line->text());
    EXPECT_FALSE(line->text().contains("d\u03c1 50.00")) << "not the film in air";
    choice->medium_box()->setCurrentIndex(choice->medium_box()->findData("air"));
    choice->model_box()->setCurrentIndex(choice->model_box()->findData("fit"));
    EXPECT_TRUE(
        QRegularExpression("^Film \\(fit, air\\): " + solved).match(line->text()).hasMatch())
        << str(line->text());

    // The choices are kept between sessions: back to the defaults for the other tests.
    choice->model_box()->setCurrentIndex(choice->model_box()->findData("3:5,3"));
    shifts->set_shown(false);
}

// Followed, the frequency and dissipation plots leave room around their curves: the lowest
// (the fundamental) and the highest (the 9th) must not lie on the axis lines, where they vanish.
TEST_F(PreparedRun, MultiscanCurvesLieInsideTheirPlots) {
    Worker& worker = begin(SourceType::multiscan);
    for (int k = 11; k < 14; ++k) {
        cycle(worker, k, shifted(k), 2e-4 + k * 1e-6);
        tick();
    }
    for (QCustomPlot* plot : {window->ui.pltB, window->ui.pltD}) {
        const QCPRange range = plot->graph(0)->valueAxis()->range();
        for (int i = 0; i < 5; ++i) {
            bool found = false;
            const QCPRange values = plot->graph(i)->getValueRange(found);
            ASSERT_TRUE(found) << i;
            EXPECT_GT(values.lower, range.lower) << i;
            EXPECT_LT(values.upper, range.upper) << i;
        }
    }
}

QPoint centre_of(QCPAxisRect* rect) {
    return rect->rect().center();
}

void wheel(QWidget* area, QPoint at, int steps) {
    QWheelEvent event(at, area->mapToGlobal(at), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area, &event);
    QCoreApplication::processEvents();
}

void drag(QWidget* area, QPoint from, QPoint to) {
    QTest::mousePress(area, Qt::LeftButton, Qt::NoModifier, from);
    QMouseEvent move(QEvent::MouseMove, to, area->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(area, &move);
    QTest::mouseRelease(area, Qt::LeftButton, Qt::NoModifier, to);
    QCoreApplication::processEvents();
}

// A single measurement that goes on: after a wheel zoom or a drag the plot keeps its view
// however many ticks bring data, the dissipation plot keeps the frequency plot's time axis,
// and a double-click makes both follow the data again. Plots the user left alone follow.
TEST_F(PreparedRun, ZoomAndPanHoldUntilADoubleClick) {
    MainWindowLayout& ui = window->ui;
    QCPAxisRect* frequency = ui.pltB->axisRect();
    QCPAxisRect* dissipation = ui.pltD->axisRect();
    QCPAxisRect* temperature = ui.plt->axisRects().at(1);
    const struct {
        const char* what;
        std::function<void()> gesture;
        QCustomPlot* area; // where the gesture was made and the double-click goes
        QCPAxisRect* rect;
    } gestures[] = {
        {"wheel zoom", [&] { wheel(ui.pltB, centre_of(frequency), 2); }, ui.pltB, frequency},
        {"drag",
         [&] { drag(ui.pltB, centre_of(frequency), centre_of(frequency) + QPoint(60, 30)); },
         ui.pltB, frequency},
        {"wheel zoom in the dissipation plot", [&] { wheel(ui.pltD, centre_of(dissipation), -1); },
         ui.pltD, dissipation},
    };
    for (const auto& g : gestures) {
        SCOPED_TRACE(g.what);
        Worker& worker = begin(SourceType::serial);
        int k = 0;
        const auto sweep = [&] {
            const double t = 1.7e15 + k * 1e6;
            worker._queue_data3({{t, 4999500.0 + 3 * std::sin(k)}});
            worker._queue_data4({{t, 2e-4 + 1e-7 * k}});
            worker._queue_data5({{t, 25.0 + 0.01 * k}});
            worker._queue_data6(status(0, 0, ++k, 0));
            tick();
        };
        for (int i = 0; i < 20; ++i)
            sweep();
        ui.pltB->replot();
        ui.pltD->replot();
        const QCPRange followedX = frequency->axis(QCPAxis::atBottom)->range();

        g.gesture();
        const QCPRange heldX = frequency->axis(QCPAxis::atBottom)->range();
        const QCPRange heldY = frequency->axis(QCPAxis::atLeft)->range();
        ASSERT_NE(heldX, followedX) << "the gesture moved nothing";
        const QCPRange temperatureX = temperature->axis(QCPAxis::atBottom)->range();
        for (int i = 0; i < 20; ++i)
            sweep();
        EXPECT_EQ(frequency->axis(QCPAxis::atBottom)->range(), heldX);
        EXPECT_EQ(frequency->axis(QCPAxis::atLeft)->range(), heldY);
        EXPECT_EQ(dissipation->axis(QCPAxis::atBottom)->range(), heldX)
            << "the time axes stay linked";
        EXPECT_NE(temperature->axis(QCPAxis::atBottom)->range(), temperatureX)
            << "the temperature plot still follows";
        EXPECT_EQ(ui.pltB->graph(0)->dataCount(), 40) << "the curves are still drawn";

        QTest::mouseDClick(g.area, Qt::LeftButton, Qt::NoModifier, centre_of(g.rect));
        sweep();
        QCPGraphDataContainer& data = *ui.pltB->graph(0)->data();
        const QCPRange x = frequency->axis(QCPAxis::atBottom)->range();
        EXPECT_LE(x.lower, data.constBegin()->key);
        EXPECT_GE(x.upper, (data.constEnd() - 1)->key);
        EXPECT_EQ(dissipation->axis(QCPAxis::atBottom)->range(), x);
        // Single measurement: the data's range, 100 Hz around.
        bool found = false;
        const QCPRange values = data.valueRange(found);
        EXPECT_DOUBLE_EQ(frequency->axis(QCPAxis::atLeft)->range().upper, values.upper + 100);

        // A button held down without moving is no pan: the ticks meanwhile still follow.
        QTest::mousePress(ui.pltB, Qt::LeftButton, Qt::NoModifier, centre_of(frequency));
        const QCPRange before = frequency->axis(QCPAxis::atBottom)->range();
        for (int i = 0; i < 5; ++i)
            sweep();
        QTest::mouseRelease(ui.pltB, Qt::LeftButton, Qt::NoModifier, centre_of(frequency));
        EXPECT_GT(frequency->axis(QCPAxis::atBottom)->range().upper, before.upper);
        sweep();
        EXPECT_GE(frequency->axis(QCPAxis::atBottom)->range().upper, (data.constEnd() - 1)->key);
    }
}

// The workflow of every day: calibrate, then multiscan. The multiscan sweeps, drawn as offsets
// from their calibrated peaks, fill the sweep plot instead of sitting in a 50 MHz wide axis
// with the calibration's phase curve.
class CalibrationThenMultiscan : public ::testing::Test {
protected:
    void SetUp() override {
        const Status entered = instrument.enter();
        ASSERT_TRUE(entered) << entered.error();
        window = std::make_unique<MainWindow>();
        window->resize(1366, 700);
        window->show();
    }
    void TearDown() override {
        if (window && window->acquisition_running())
            window->stop();
        window.reset();
    }
    SimFolder instrument;
    std::unique_ptr<MainWindow> window;
};

TEST_F(CalibrationThenMultiscan, SweepsFillTheSweepPlotAndZoomSurvivesTicks) {
    MainWindowLayout& ui = window->ui;
    ui.cBox_Source->setCurrentIndex(int(SourceType::calibration));
    ui.pButton_Start->click();
    ASSERT_TRUE(window->acquisition_running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.pButton_Start->isEnabled(); }, 120000));
    ASSERT_TRUE(ui.infostatus->text().endsWith("Calibration Success"));
    QCPAxis* sweepX = ui.plt->axisRect()->axis(QCPAxis::atBottom);
    EXPECT_GT(sweepX->range().size(), 40e6) << "the calibration's 1 to 51 MHz";

    ui.cBox_Source->setCurrentIndex(int(SourceType::multiscan));
    ui.pButton_Start->click();
    ASSERT_TRUE(window->acquisition_running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.plt->graph(2 + 4)->dataCount() > 0; }, 120000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.plt->graph(2)->dataCount() > 0; }, 30000));
    QTest::qWait(600);
    // Offsets from the calibrated peaks: tens of kHz at most, not tens of MHz.
    EXPECT_LT(sweepX->range().size(), 200e3)
        << sweepX->range().lower << " " << sweepX->range().upper;
    EXPECT_LT(std::abs(sweepX->range().center()), 100e3);
    EXPECT_EQ(ui.plt->graph(1)->dataCount(), 0) << "no stale phase curve";

    // A wheel zoom in the frequency plot survives the real timer's ticks.
    QCPAxisRect* frequency = ui.pltB->axisRect();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui.pltB->graph(0)->dataCount() > 2; }, 60000));
    ui.pltB->replot();
    wheel(ui.pltB, centre_of(frequency), 3);
    const QCPRange held = frequency->axis(QCPAxis::atBottom)->range();
    const int points = ui.pltB->graph(0)->dataCount();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return ui.pltB->graph(0)->dataCount() > points + 1; }, 60000));
    EXPECT_EQ(frequency->axis(QCPAxis::atBottom)->range(), held);
    EXPECT_EQ(ui.pltD->axisRect()->axis(QCPAxis::atBottom)->range(), held);

    QTest::mouseDClick(ui.pltB, Qt::LeftButton, Qt::NoModifier, centre_of(frequency));
    QTest::qWait(600);
    const auto& data = *ui.pltB->graph(0)->data();
    EXPECT_GE(frequency->axis(QCPAxis::atBottom)->range().upper, (data.constEnd() - 1)->key);
    window->stop();
}

// RAW DATA VIEW with a 10 MHz crystal: three panels with sweeps, no complaint about the 7th
// overtone's file, and no stale 7th or 9th sweep of an earlier 5 MHz run.
TEST_F(PreparedRun, RawDataViewShowsTheCalibratedOvertonesOfA10MHzCrystal) {
    sweep_fixtures::write_peaks({9999000, 29997000, 49995000});
    sweep_fixtures::write_calibration(Constants::csv_calibration_path10, 0.0);
    for (int n = 0; n < 3; ++n)
        sweep_fixtures::write_sweep(n, 9999000.0 * (2 * n + 1) - 500, 1001, [](int k) {
            return -1e-5 * double(k - 500) * double(k - 500);
        });
    sweep_fixtures::write_sweep(4, 44995000 - 500, 1001, [](int) { return 0.0; }); // stale 9th
    ASSERT_FALSE(QFile::exists("Velmora/sweep_data/7.txt"));

    const QList<QWidget*> before = QApplication::topLevelWidgets();
    window->ui.rawData_btn->click();
    QCoreApplication::processEvents();
    SweepFigureWindow* figure = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            ADD_FAILURE() << box->text().toStdString();
            box->close();
        }
        if (auto* f = qobject_cast<SweepFigureWindow*>(w); f && !before.contains(w))
            figure = f;
    }
    ASSERT_NE(figure, nullptr);
    for (int n = 0; n < 6; ++n) {
        QCPAxisRect* panel = figure->panels[std::size_t(n)];
        EXPECT_EQ(panel->axis(QCPAxis::atBottom)->visible(), n < 3) << n;
        EXPECT_EQ(panel->graphs().isEmpty(), n >= 3) << n;
    }
    const QCPRange third = figure->panels[1]->axis(QCPAxis::atBottom)->range();
    EXPECT_TRUE(third.contains(29997000)) << third.lower << " " << third.upper;
    figure->close();
}

} // namespace
