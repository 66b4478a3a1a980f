#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <unistd.h>

#include <fcntl.h>
#include <stdlib.h>

#include "archive/archiveReader.h"
#include "base/constants.h"
#include "boxDriver.h"
#include "childProcesses.h"
#include "common/fileManager.h"
#include "data_view/dataViewWindow.h"
#include "simFolder.h"
#include "ui/archiveOption.h"
#include "ui/consoleClear.h"
#include "ui/mainWindow.h"
#include "ui/peakPositionOption.h"
#include "ui/shiftsView.h"

// The real window offscreen, driven through its buttons against velmora-sim on a pty, with
// the real acquisition child (this test program re-launched, see uiTestMain.cpp).

namespace {

struct Box {
    QString title, text;
};

// Closes the next modal message box from inside its own loop and keeps what it said.
std::shared_ptr<Box> closeNextBox() {
    auto seen = std::make_shared<Box>();
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, seen] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            seen->title = box->windowTitle();
            seen->text = box->text();
            box->done(QMessageBox::Ok);
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start(20);
    return seen;
}

bool is_number(const QString& text) {
    bool ok = false;
    text.toDouble(&ok);
    return ok && text != "nan";
}

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

const std::string kPeaks = "Velmora/PeakFrequencies.txt";
const std::string kTracking = "Velmora/PeakFrequenciesRT.txt";
const std::string kDefaultControl = "25000\n50\n500\n50\n300\n0\n0\n";

QStringList items(QComboBox* box) {
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

// A fresh working directory and port pattern per test; the window is made inside them.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = QDir::currentPath();
        ASSERT_TRUE(dir.isValid());
        enter(dir.path().toStdString(), dir.path().toStdString() + "/no-ports/ttyACM*");
    }
    void TearDown() override {
        window.reset();
        QDir::setCurrent(previous);
        qunsetenv("VELMORA_PORT_GLOB");
    }
    void enter(const std::string& folder, const std::string& glob) {
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(folder)));
        qputenv("VELMORA_PORT_GLOB", QByteArray::fromStdString(glob));
        for (const std::string& path :
             {Constants::csv_calibration_export_path, Constants::paths().sweep_data_path,
              Constants::csv_export_path})
            ASSERT_TRUE(FileManager::create_dir(path));
        window = std::make_unique<MainWindow>();
        window->resize(1200, 819);
        window->show();
        QObject::connect(window->findChild<QTimer*>("_timer_plot"), &QTimer::timeout,
                         [this] { ++timeouts; });
        QObject::connect(window.get(), &MainWindow::plot_updated, [this] { ++updates; });
    }
    // Stop runs its waits in the event loop; this waits for its last step.
    bool stop_run() {
        window->ui.pButton_Stop->click();
        return wait_until([&] { return !window->steps_running(); }, 30000);
    }
    // Waits for the next run of the update pipeline.
    bool next_tick() {
        const int seen = updates;
        return wait_until([&] { return updates > seen; }, 30000);
    }

    QString previous;
    QTemporaryDir dir;
    std::unique_ptr<MainWindow> window;
    int timeouts = 0, updates = 0;
};

TEST_F(WindowTest, IdleStateAndTheListsOfEachSource) {
    MainWindowLayout& ui = window->ui;
    EXPECT_EQ(items(ui.cBox_Source),
              (QStringList{"Calibration", "Single Measurement", "Multiscan Measurement"}));
    EXPECT_EQ(items(ui.cBox_PID), (QStringList{"Default #0 (Factory)", "Default #1"}));
    EXPECT_EQ(ui.cBox_PID->currentIndex(), 1);
    EXPECT_EQ(items(ui.cBox_sampling_time), (QStringList{"Default", "10", "30", "60"}));
    EXPECT_EQ(ui.cBox_sampling_time->currentIndex(), 0);
    EXPECT_EQ(items(ui.cBox_Speed), (QStringList{"@5MHz_QCM", "@10MHz_QCM"}));
    EXPECT_EQ(ui.cBox_Speed->currentIndex(), 0);
    EXPECT_EQ(
        ui.label_Temperature_state->styleSheet(),
        "background-color: yellow; border: 1px solid gray; border-radius:2px; padding: 2 px;");
    EXPECT_EQ(ui.F5->styleSheet(), "background-color:white; padding: 2 px; border-style: inset; "
                                   "border-color: gray; border-width: 1px;");

    const struct {
        QWidget* widget;
        bool enabled;
    } idle[] = {{ui.cBox_Port, true},          {ui.cBox_Speed, true},
                {ui.pButton_Start, true},      {ui.cBox_Source, true},
                {ui.pButton_Stop, false},      {ui.pButton_Clear, false},
                {ui.pButton_Reference, false}, {ui.pButton_Reference_Not, false},
                {ui.pButton_TEC_Reset, false}, {ui.cBox_sampling_time, false},
                {ui.radioBtn_F0, false},       {ui.pButton_Tswitch_ON, true},
                {ui.pButton_Tswitch_OFF, true}};
    for (const auto& row : idle)
        EXPECT_EQ(row.widget->isEnabled(), row.enabled) << row.widget->objectName().toStdString();

    ui.cBox_Source->setCurrentIndex(int(SourceType::multiscan));
    for (QRadioButton* toggle :
         {ui.radioBtn_F0, ui.radioBtn_F3, ui.radioBtn_F5, ui.radioBtn_F7, ui.radioBtn_F9}) {
        EXPECT_TRUE(toggle->isEnabled());
        EXPECT_TRUE(toggle->isChecked());
    }
    EXPECT_EQ(window->scan_selector, (std::array<bool, 5>{true, true, true, true, true}));
    EXPECT_TRUE(ui.cBox_sampling_time->isEnabled());
    ui.radioBtn_F7->click();
    EXPECT_EQ(window->scan_selector, (std::array<bool, 5>{true, true, true, false, true}));

    ui.cBox_Source->setCurrentIndex(int(SourceType::serial));
    EXPECT_FALSE(ui.radioBtn_F0->isEnabled());
    EXPECT_FALSE(ui.cBox_sampling_time->isEnabled());
    EXPECT_EQ(ui.cBox_Speed->count(), 0) << "no calibration yet";
}

TEST_F(WindowTest, StartThatCannotBeginShowsWhyAndChangesNothing) {
    MainWindowLayout& ui = window->ui;
    const struct {
        SourceType source;
        const char* port;
        const char* expected;
    } cases[] = {
        {SourceType::calibration, "/no/such/ttyACM7",
         "Warning: Selected Port [/no/such/ttyACM7] is not available!"},
        {SourceType::calibration, "", "Warning: Selected Port [] is not available!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.port);
        ui.cBox_Source->setCurrentIndex(int(c.source));
        ui.cBox_Port->setEditText(c.port);
        const auto box = closeNextBox();
        ui.pButton_Start->click();
        EXPECT_EQ(box->title, "Velmora SW");
        EXPECT_EQ(box->text, c.expected);
        EXPECT_TRUE(ui.pButton_Start->isEnabled());
        EXPECT_FALSE(ui.pButton_Stop->isEnabled());
        EXPECT_TRUE(ui.cBox_Source->isEnabled());
        EXPECT_FALSE(window->findChild<QTimer*>("_timer_plot")->isActive());
        EXPECT_FALSE(window->acquisition_running());
    }
}

// The simulator's port is listed; every test starts without a calibration.
class WindowWithSim : public WindowTest {
protected:
    void SetUp() override {
        previous = QDir::currentPath();
        const Status started = sim.start(sim_arguments, sim_harness::with_link());
        ASSERT_TRUE(started) << started.error();
        enter(sim.work_dir(), sim.link_glob());
    }

    // A 5 MHz calibration through the window, until it ends by itself.
    void calibrate() {
        MainWindowLayout& ui = window->ui;
        ui.cBox_Source->setCurrentIndex(int(SourceType::calibration));
        ASSERT_EQ(ui.cBox_Port->currentText().toStdString(), sim.link_path());
        ui.pButton_Start->click();
        ASSERT_TRUE(window->acquisition_running());
        ASSERT_TRUE(next_tick());
        firstCalibrationTick = {ui.infostatus->text(), ui.infostatus->styleSheet(),
                                ui.pButton_Stop->isEnabled()};
        ASSERT_TRUE(wait_until([&] { return ui.pButton_Start->isEnabled(); }));
    }

    struct Seen {
        QString status, style;
        bool stopEnabled;
    } firstCalibrationTick;
    std::vector<std::string> sim_arguments = {"--crystal", "5"};
    sim_harness::SimProcess sim;
};

// Replies streamed at 20 us a point: a calibration takes about two seconds, so its first
// tick comes while it runs. Unpaced, the whole calibration can end before that tick.
class WindowWithPacedSim : public WindowWithSim {
protected:
    WindowWithPacedSim() { sim_arguments = {"--crystal", "5", "--point-time-us", "20"}; }
};

TEST_F(WindowWithPacedSim, CalibrationEndsByItselfAndListsThePeaks) {
    MainWindowLayout& ui = window->ui;
    calibrate();
    EXPECT_EQ(firstCalibrationTick.status,
              "<font color=#000000> Program Status </font>Calibration Processing");
    EXPECT_EQ(firstCalibrationTick.style,
              "background: #ffff00; padding: 1px; border: 1px solid #cccccc");
    EXPECT_FALSE(firstCalibrationTick.stopEnabled);

    EXPECT_EQ(ui.infostatus->text(),
              "<font color=#000000> Program Status </font>Calibration Success");
    EXPECT_EQ(ui.infostatus->styleSheet(),
              "background: #00ff72; padding: 1px; border: 1px solid #cccccc");
    EXPECT_EQ(ui.infobar->text(), "<font color=#0000ff> Infobar </font><font "
                                  "color=#000000>Calibration Success for baseline "
                                  "correction!</font>");
    EXPECT_EQ(ui.progressBar->value(), 100);
    EXPECT_FALSE(ui.pButton_Stop->isEnabled());
    EXPECT_TRUE(ui.cBox_sampling_time->isEnabled()) << "the automatic end leaves it enabled";
    EXPECT_FALSE(window->findChild<QTimer*>("_timer_plot")->isActive());
    EXPECT_GT(window->ui.plt->graph(0)->dataCount(), 100000 - 1) << "the whole sweep is drawn";

    ui.cBox_Source->setCurrentIndex(int(SourceType::serial));
    const QStringList speeds = items(ui.cBox_Speed);
    ASSERT_EQ(speeds.size(), 5);
    for (int i = 1; i < speeds.size(); ++i)
        EXPECT_GT(speeds[i - 1].toDouble(), speeds[i].toDouble());
    EXPECT_EQ(ui.cBox_Speed->currentIndex(), 4) << "the fundamental";
    EXPECT_FALSE(ui.cBox_sampling_time->isEnabled());
}

TEST_F(WindowWithSim, MeasurementWithoutCalibrationSaysWhy) {
    MainWindowLayout& ui = window->ui;
    for (SourceType source : {SourceType::serial, SourceType::multiscan}) {
        ui.cBox_Source->setCurrentIndex(int(source));
        const auto box = closeNextBox();
        ui.pButton_Start->click();
        EXPECT_TRUE(box->text.startsWith("Warning: ")) << box->text.toStdString();
        EXPECT_FALSE(box->text.contains("Selected Port")) << box->text.toStdString();
        EXPECT_TRUE(ui.pButton_Start->isEnabled());
        EXPECT_FALSE(window->acquisition_running());
    }
}

TEST_F(WindowWithSim, SingleMeasurementOfTheThirdOvertone) {
    MainWindowLayout& ui = window->ui;
    calibrate();
    ui.cBox_Source->setCurrentIndex(int(SourceType::serial));
    ui.cBox_Speed->setCurrentIndex(3); // 5 peaks, highest first: position 3 is the 3rd overtone
    ui.pButton_Start->click();
    ASSERT_TRUE(window->acquisition_running());
    EXPECT_FALSE(ui.pButton_Start->isEnabled());
    EXPECT_TRUE(ui.pButton_Stop->isEnabled());
    EXPECT_FALSE(ui.cBox_sampling_time->isEnabled());
    ASSERT_EQ(window->ui.pltB->legend->itemCount(), 1);
    EXPECT_EQ(ui.pltB->graph(0)->name(), "3rd");
    EXPECT_EQ(ui.pltD->graph(0)->name(), "3rd");

    // The warm-up: no resonance value yet, so Set Reference and Clear Plots do nothing.
    ASSERT_TRUE(next_tick());
    EXPECT_EQ(ui.infostatus->text(), "<font color=#000000 > Program Status </font>Processing");
    EXPECT_EQ(ui.infostatus->styleSheet(),
              "background: #ffff00; padding: 1px; border: 1px solid #cccccc");
    EXPECT_EQ(ui.infobar->text(), "<font color=#0000ff> Infobar </font><font "
                                  "color=#000000>Please wait, processing early data...</font>");
    EXPECT_LT(ui.progressBar->value(), 100);

    ASSERT_TRUE(wait_until([&] { return ui.infostatus->text().endsWith("Monitoring"); }));
    ASSERT_TRUE(next_tick());
    EXPECT_EQ(ui.infostatus->styleSheet(),
              "background: #00ff72; padding: 1px; border: 1px solid #cccccc");
    EXPECT_EQ(ui.progressBar->value(), 100);
    EXPECT_GT(ui.pltB->graph(0)->dataCount(), 0);
    EXPECT_GT(ui.pltD->graph(0)->dataCount(), 0);
    EXPECT_TRUE(is_number(ui.F3->text())) << ui.F3->text().toStdString();
    EXPECT_NEAR(ui.F3->text().toDouble(), 3 * 4999500.0, 20000);
    EXPECT_TRUE(is_number(ui.D3->text())) << ui.D3->text().toStdString();
    EXPECT_TRUE(is_number(ui.indicator_temperature->text()));
    for (QLabel* other : {ui.F0, ui.F5, ui.F7, ui.F9, ui.D0, ui.D5, ui.D7, ui.D9})
        EXPECT_EQ(other->text(), "nan") << other->objectName().toStdString();

    if (const char* folder = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        QTest::qWait(15000); // some history on the time axes, and the queued replots done
        window->grab().save(QString(folder) + "/screenshot-single.png");
    }

    // Set Reference: the shifts from the reference; a tick without a new sweep shows 0.0.
    const double lastKey = ui.pltB->graph(0)->data()->at(ui.pltB->graph(0)->dataCount() - 1)->key;
    ui.pButton_Reference->click();
    window->_update_plot();
    const double newKey = ui.pltB->graph(0)->data()->at(ui.pltB->graph(0)->dataCount() - 1)->key;
    if (newKey == lastKey) {
        EXPECT_EQ(ui.F3->text(), "0.0");
        EXPECT_EQ(ui.D3->text(), "0.0");
    }
    EXPECT_LT(std::abs(ui.F3->text().toDouble()), 100.0);
    EXPECT_LT(ui.pltB->graph(0)->valueAxis()->range().upper, 1000.0);

    ui.pButton_Clear->click();
    EXPECT_EQ(ui.pltB->graph(0)->dataCount(), 0);
    EXPECT_EQ(ui.plt->graph(0)->dataCount(), 0);

    ui.pButton_Reference_Not->click();
    ASSERT_TRUE(wait_until([&] { return ui.pltB->graph(0)->dataCount() > 0; }));
    EXPECT_NEAR(ui.F3->text().toDouble(), 3 * 4999500.0, 20000) << "no shift any more";

    ASSERT_TRUE(stop_run());
    EXPECT_FALSE(window->acquisition_running());
    EXPECT_EQ(ui.pltB->legend->itemCount(), 0);
    EXPECT_EQ(ui.pltD->legend->itemCount(), 0);
    EXPECT_EQ(ui.label_Temperature_state->text(), "Temperature Control");
    EXPECT_EQ(ui.label_Temperature_state->styleSheet(),
              "background-color: white; color: black; border: 1px solid gray; "
              "border-radius:2px; padding: 2 px;");
    EXPECT_EQ(ui.infostatus->text(), "<font color=#000000 > Program Status Stanby</font>");
    EXPECT_TRUE(ui.pButton_Start->isEnabled());
    EXPECT_FALSE(ui.pButton_Stop->isEnabled());
    EXPECT_EQ(ui.cBox_PID->currentIndex(), 1);
    EXPECT_FALSE(window->findChild<QTimer*>("_timer_plot")->isActive());
}

TEST_F(WindowWithSim, MultiscanAndEveryStartTicksOncePerPeriod) {
    MainWindowLayout& ui = window->ui;
    calibrate();
    ui.cBox_Source->setCurrentIndex(int(SourceType::multiscan));
    ui.pButton_Start->click();
    ASSERT_TRUE(window->acquisition_running());
    EXPECT_EQ(ui.pltB->legend->itemCount(), 5);
    EXPECT_EQ(ui.pltD->legend->itemCount(), 5);
    EXPECT_TRUE(ui.radioBtn_F9->isEnabled()) << "overtones can be chosen while running";

    ASSERT_TRUE(next_tick());
    EXPECT_EQ(ui.infostatus->text(), "<font color=#000000> Program Status </font>Processing");
    ASSERT_TRUE(wait_until([&] { return ui.infostatus->text().endsWith("Monitoring"); }));
    // Sweeps are drawn only after the warm-up cycles.
    ASSERT_TRUE(wait_until([&] { return ui.plt->graph(3)->dataCount() > 0; }));
    ASSERT_TRUE(wait_until([&] { return is_number(ui.F9->text()); }));
    EXPECT_NEAR(ui.F5->text().toDouble(), 5 * 4999500.0, 50000);

    ui.radioBtn_F5->click();
    ASSERT_TRUE(next_tick());
    EXPECT_EQ(ui.F5->text(), "nan");
    EXPECT_EQ(ui.D5->text(), "nan");
    EXPECT_EQ(ui.pltB->graph(2)->dataCount(), 0);
    EXPECT_GT(ui.pltB->graph(1)->dataCount(), 0);
    EXPECT_TRUE(is_number(ui.F3->text()));

    ASSERT_TRUE(stop_run());
    EXPECT_EQ(ui.pltB->legend->itemCount(), 0);
    EXPECT_TRUE(ui.cBox_sampling_time->isEnabled());

    // Third Start of this window's life: still one pipeline run per timeout.
    ui.cBox_Source->setCurrentIndex(int(SourceType::serial));
    ui.pButton_Start->click();
    ASSERT_TRUE(window->acquisition_running());
    for (int i = 0; i < 4; ++i)
        ASSERT_TRUE(next_tick());
    ASSERT_TRUE(stop_run());
    EXPECT_EQ(updates, timeouts);
}

// A remembered check box of the window: off in a first window, ticked there, ticked in the
// next window. Returns the box of `window`, ticked for its run; none when there is no box.
template <class Box>
Box* remembered_choice(MainWindow& window, const char* name, const char* text) {
    QSettings("Velmora", "Velmora SW").remove(Box::kKey);
    {
        MainWindow first;
        Box* box = first.findChild<Box*>(name);
        EXPECT_TRUE(box) << name;
        if (!box)
            return nullptr;
        EXPECT_FALSE(box->isChecked()) << name;
        EXPECT_EQ(box->text(), text);
        box->click();
    }
    {
        MainWindow next;
        Box* box = next.findChild<Box*>(name);
        EXPECT_TRUE(box && box->isChecked()) << name;
    }
    Box* box = window.findChild<Box*>(name);
    if (box)
        box->setChecked(true);
    return box;
}

// "Archive raw sweeps" is off at first; ticked, it is remembered by the next window, is held
// during a run, and the run's sweeps land in the archive its metadata names.
TEST_F(WindowWithSim, ArchiveChoiceIsRememberedAndArchivesTheRun) {
    ArchiveOption* box =
        remembered_choice<ArchiveOption>(*window, "checkBox_Archive", "Archive raw sweeps");
    ASSERT_TRUE(box);

    calibrate();
    MainWindowLayout& ui = window->ui;
    ui.cBox_Source->setCurrentIndex(int(SourceType::multiscan));
    ui.pButton_Start->click();
    ASSERT_TRUE(window->acquisition_running());
    EXPECT_FALSE(box->isEnabled());
    const QStringList names = QDir("logged_data").entryList({"*_multi_.json"});
    ASSERT_EQ(names.size(), 1);
    const std::string run = "logged_data/" + names.front().chopped(5).toStdString();
    EXPECT_NE(file_text(run + ".json").find("\"archive_file\": \""), std::string::npos);
    // A few sweeps, some 30 kB each.
    ASSERT_TRUE(
        wait_until([&] { return QFileInfo(QString::fromStdString(run + ".h5")).size() > 100000; }));
    ASSERT_TRUE(stop_run());
    EXPECT_TRUE(box->isEnabled());
    const auto archive = archive::ArchiveReader::open(run + ".h5");
    ASSERT_TRUE(archive) << archive.error();
    EXPECT_GT(archive.value()->records(), 0u);
    EXPECT_EQ(archive.value()->settings().run.sweeps.size(), 5u);
    QSettings("Velmora", "Velmora SW").remove(ArchiveOption::kKey);
}

// "Continuous peak position" is off at first; ticked, it is remembered by the next window, is
// held during a run, and the run's metadata records the method.
TEST_F(WindowWithSim, ContinuousPeakChoiceIsRememberedAndRecordedInTheRun) {
    PeakPositionOption* box = remembered_choice<PeakPositionOption>(
        *window, "checkBox_ContinuousPeak", "Continuous peak position");
    ASSERT_TRUE(box);

    calibrate();
    MainWindowLayout& ui = window->ui;
    ui.cBox_Source->setCurrentIndex(int(SourceType::serial));
    ui.pButton_Start->click();
    ASSERT_TRUE(window->acquisition_running());
    EXPECT_FALSE(box->isEnabled());
    const QStringList names = QDir("logged_data").entryList({"*.json"});
    ASSERT_EQ(names.size(), 1);
    EXPECT_NE(file_text("logged_data/" + names.front().toStdString())
                  .find("\"peak_position\": \"continuous\""),
              std::string::npos);
    ASSERT_TRUE(stop_run());
    EXPECT_TRUE(box->isEnabled());
    QSettings("Velmora", "Velmora SW").remove(PeakPositionOption::kKey);
}

// The child writes the tracking file after every sweep; Stop puts the calibrated peaks back
// only once the child has ended, so no late write of the child can undo it.
TEST_F(WindowWithSim, StopEndsTheChildBeforeTheTrackingFileIsPutBack) {
    MainWindowLayout& ui = window->ui;
    calibrate();
    const std::string peaks = file_text(kPeaks);
    ui.cBox_Source->setCurrentIndex(int(SourceType::serial));
    ui.pButton_Start->click();
    ASSERT_TRUE(wait_until([&] { return file_text(kTracking) != peaks; })) << "tracking moved";
    const QList<pid_t> children = acquisitionChildren(sim.pid());
    ASSERT_EQ(children.size(), 1);

    // Sampled all through Stop: the file equal to the peaks while the child still exists
    // is the fault.
    bool restoredWhileChildAlive = false;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (file_text(kTracking) == peaks && !acquisitionChildren(sim.pid()).isEmpty())
            restoredWhileChildAlive = true;
    });
    sampler.start(2);

    ui.pButton_Stop->click();
    EXPECT_TRUE(window->steps_running());
    EXPECT_NE(file_text(kTracking), peaks) << "put back before the child has gone";
    for (QWidget* held :
         std::initializer_list<QWidget*>{ui.pButton_Start, ui.pButton_Stop, ui.pButton_TEC_Reset,
                                         ui.cBox_Source, ui.pButton_Tswitch_ON})
        EXPECT_FALSE(held->isEnabled()) << held->objectName().toStdString();
    ASSERT_TRUE(wait_until([&] { return !window->steps_running(); }, 30000));
    sampler.stop();

    EXPECT_FALSE(restoredWhileChildAlive);
    EXPECT_TRUE(acquisitionChildren(sim.pid()).isEmpty());
    EXPECT_EQ(file_text(kTracking), peaks);
    EXPECT_EQ(file_text("Velmora/config.txt"), kDefaultControl);
    EXPECT_TRUE(ui.pButton_Start->isEnabled());
    EXPECT_FALSE(ui.pButton_Stop->isEnabled());
    EXPECT_TRUE(ui.pButton_Tswitch_ON->isEnabled());
    EXPECT_FALSE(ui.pButton_PID_Set->isEnabled()) << "the control is off after Stop";
}

// Closing the window during a run, with the data viewer and a sweep figure open: the run is
// stopped in full (child gone, controller off, defaults in the control file), every window
// closes and the event loop ends, as the program's main loop does.
TEST_F(WindowWithSim, ClosingDuringARunStopsItAndEndsTheProgramWithViewersOpen) {
    MainWindowLayout& ui = window->ui;
    calibrate();
    ui.cBox_Source->setCurrentIndex(int(SourceType::multiscan));
    ui.pButton_Start->click();
    ASSERT_TRUE(window->acquisition_running());
    ASSERT_TRUE(wait_until([&] { return ui.plt->graph(3)->dataCount() > 0; }));
    ui.pButton_Tswitch_ON->click();
    ASSERT_TRUE(wait_until([&] {
        const auto c = received_commands(sim);
        return std::find(c.begin(), c.end(), "X1") != c.end();
    })) << "the run switched the controller on";

    ui.logData_btn->click();
    ASSERT_TRUE(window->window_pro->isVisible());
    ui.rawData_btn->click();
    QPointer<QWidget> figure;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == "SweepFigureWindow" && w->isVisible())
            figure = w;
    ASSERT_TRUE(figure) << "the sweep figure opened";

    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [] { QApplication::exit(99); });
    watchdog.start(60000);
    QTimer::singleShot(0, window.get(), [&] { window->close(); });
    EXPECT_EQ(QApplication::exec(), 0) << "the event loop ended by itself";
    watchdog.stop();

    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->window_pro->isVisible());
    EXPECT_TRUE(!figure || !figure->isVisible());
    EXPECT_FALSE(window->acquisition_running());
    EXPECT_TRUE(acquisitionChildren(sim.pid()).isEmpty());
    EXPECT_EQ(file_text("Velmora/config.txt"), kDefaultControl);
    EXPECT_EQ(file_text(kTracking), file_text(kPeaks));
    const auto commands = received_commands(sim);
    const auto lastSwitch = std::find_if(commands.rbegin(), commands.rend(),
                                         [](const auto& c) { return c == "X0" || c == "X1"; });
    ASSERT_NE(lastSwitch, commands.rend());
    EXPECT_EQ(*lastSwitch, "X0") << "the controller ends switched off";
}

// A scenario of the simulator at one scenario second a sweep, watched in the Shifts view, whose
// remembered choices are forgotten after each test.
class WindowWithScenario : public WindowWithSim {
protected:
    explicit WindowWithScenario(const std::vector<std::string>& scenario) {
        sim_arguments = {"--crystal", "5", "--sweep-clock", "1"};
        sim_arguments.insert(sim_arguments.end(), scenario.begin(), scenario.end());
    }
    void TearDown() override {
        WindowWithSim::TearDown();
        QSettings("Velmora", "Velmora SW").remove("shifts");
    }
    // Calibrates and starts a multiscan.
    void start_multiscan() {
        calibrate();
        window->ui.cBox_Source->setCurrentIndex(int(SourceType::multiscan));
        window->ui.pButton_Start->click();
        ASSERT_TRUE(window->acquisition_running());
    }
};

// A mass step of -20 Hz on a 5 MHz crystal's fundamental (overtone n moves n times as far),
// well after the automatic reference: every overtone shows Δf_n/n = -20 Hz, and the Sauerbrey
// mass is 17.68 ng/cm²/Hz times 20 Hz. Scenario time runs one second per sweep: the warm-up
// ends near second 70, the step comes at 120.
class WindowWithMassStep : public WindowWithScenario {
protected:
    WindowWithMassStep() : WindowWithScenario({"--mass-step", "-20@120"}) {}
};

TEST_F(WindowWithMassStep, ShiftsViewShowsTheStepAndItsSauerbreyMass) {
    MainWindowLayout& ui = window->ui;
    auto* shifts = window->findChild<ShiftsView*>("shiftsView");
    ASSERT_TRUE(shifts);
    EXPECT_FALSE(shifts->shown()) << "the plots are the default view";
    ASSERT_NO_FATAL_FAILURE(start_multiscan());

    auto* toggle = window->findChild<QToolButton*>("toolButton_Shifts");
    ASSERT_TRUE(toggle && toggle->isVisible());
    toggle->click();
    EXPECT_TRUE(shifts->shown());
    for (QWidget* plot : std::initializer_list<QWidget*>{ui.pltB, ui.pltD, ui.plt})
        EXPECT_FALSE(plot->isVisible()) << plot->objectName().toStdString();
    EXPECT_TRUE(shifts->frequency_area()->isVisible());

    const auto newest = [](QCustomPlot* area, int k) {
        const QCPGraph* g = area->graph(k);
        return g->dataCount() > 0 ? g->data()->at(g->dataCount() - 1)->value : NAN;
    };
    const auto stepped = [&] {
        for (int k = 0; k < 5; ++k)
            if (!(std::abs(newest(shifts->frequency_area(), k) + 20) < 0.3))
                return false;
        return true;
    };
    ASSERT_TRUE(wait_until(stepped, 240000));
    EXPECT_EQ(shifts->frequency_area()->legend->itemCount(), 5);
    for (int k = 0; k < 5; ++k) {
        EXPECT_NEAR(newest(shifts->frequency_area(), k), -20, 0.3) << "overtone index " << k;
        EXPECT_LT(std::abs(newest(shifts->dissipation_area(), k)), 5) << "overtone index " << k;
    }
    EXPECT_NEAR(shifts->readout().mass, 354, 0.02 * 354);
    // The plots behind wait, and show the run's histories when the view makes way.
    const auto newest_key = [](QCustomPlot* area) {
        const QCPGraph* g = area->graph(0);
        return g->dataCount() > 0 ? g->data()->at(g->dataCount() - 1)->key : NAN;
    };
    toggle->click();
    EXPECT_FALSE(shifts->shown());
    EXPECT_EQ(newest_key(ui.pltB), newest_key(shifts->frequency_area()));
    EXPECT_EQ(newest_key(ui.pltD), newest_key(shifts->dissipation_area()));
    toggle->click();
    if (const char* folder = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        window->resize(1366, 768);
        QTest::qWait(1000); // the queued replots done
        window->grab().save(QString(folder) + "/screenshot-shifts.png");
    }

    // The fit over the overtones and a denser film.
    shifts->overtone_box()->setCurrentIndex(shifts->overtone_box()->findData(LiveShifts::kFit));
    shifts->density_box()->setValue(2.0);
    EXPECT_NEAR(shifts->readout().mass, 354, 0.02 * 354);
    EXPECT_NEAR(shifts->readout().thickness_nm, 1.77, 0.02 * 1.77);
    EXPECT_TRUE(shifts->readout_label()->text().startsWith(
        "Sauerbrey mass: " + ShiftsView::value_text(shifts->readout().mass, 1) + " ng/cm"))
        << shifts->readout_label()->text().toStdString();
    ASSERT_TRUE(stop_run());

    // The next session opens on the same view and choices.
    MainWindow next;
    auto* again = next.findChild<ShiftsView*>("shiftsView");
    EXPECT_TRUE(again->shown());
    EXPECT_TRUE(next.findChild<QToolButton*>("toolButton_Shifts")->isChecked());
    EXPECT_TRUE(next.ui.pltB->isHidden());
    EXPECT_EQ(again->overtone_box()->currentData().toInt(), LiveShifts::kFit);
    EXPECT_EQ(again->density_box()->value(), 2.0);
    next.findChild<QToolButton*>("toolButton_Shifts")->click();
    EXPECT_FALSE(again->shown());
    EXPECT_FALSE(next.ui.pltB->isHidden());
}

// A damping step alone (the fundamental's full width grows by 1428 Hz, overtone n's by √n
// times as much, as water would widen it; no resonance moves): the fitted shifts show no
// frequency change and ΔD_n = Δw_n / f_n, where the 0.3-dB width's maximum moved by tens of
// hertz and its width changed by far less.
class WindowWithDampingStep : public WindowWithScenario {
protected:
    WindowWithDampingStep() : WindowWithScenario({"--diss-step", "1428@120"}) {}
};

TEST_F(WindowWithDampingStep, ShiftsViewShowsNoFrequencyShiftAndTheWholeDissipation) {
    auto* shifts = window->findChild<ShiftsView*>("shiftsView");
    ASSERT_TRUE(shifts);
    ASSERT_NO_FATAL_FAILURE(start_multiscan());
    window->findChild<QToolButton*>("toolButton_Shifts")->click();
    ASSERT_TRUE(shifts->shown());

    const auto newest = [](QCustomPlot* area, int k) {
        const QCPGraph* g = area->graph(k);
        return g->dataCount() > 0 ? g->data()->at(g->dataCount() - 1)->value : NAN;
    };
    // ΔD_n = √n·1428 Hz / f_n, f_n ≈ n·4.9995 MHz (and a little more for the anharmonic offset).
    const auto expected_dd = [](int k) {
        const double n = 2 * k + 1;
        return std::sqrt(n) * 1428.0 / (n * 4999500.0 * (1 + 2e-4 * (n - 1) / 2)) * 1e6;
    };
    const auto stepped = [&] {
        for (int k = 0; k < 5; ++k)
            if (!(std::abs(newest(shifts->dissipation_area(), k) - expected_dd(k)) <
                  0.03 * expected_dd(k)))
                return false;
        return true;
    };
    ASSERT_TRUE(wait_until(stepped, 240000));
    for (int k = 0; k < 5; ++k) {
        const double n = 2 * k + 1;
        // One sweep's scatter of f/n: well under a hertz on every overtone.
        EXPECT_NEAR(newest(shifts->frequency_area(), k), 0, 1.5 / n + 0.5) << "overtone " << n;
        EXPECT_NEAR(newest(shifts->dissipation_area(), k), expected_dd(k), 0.03 * expected_dd(k))
            << "overtone " << n;
    }
    if (const char* folder = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        shifts->mean_box()->setCurrentIndex(
            shifts->mean_box()->findText("10", Qt::MatchStartsWith));
        window->resize(1366, 768);
        QTest::qWait(10000); // the display mean past the step, and the queued replots done
        window->grab().save(QString(folder) + "/screenshot-shifts-damping.png");
    }
    ASSERT_TRUE(stop_run());
}

// A soft film laid on the simulated crystal after the warm-up (50 µg/cm², 2·10⁷ Pa·g/cm³, 30° in
// air, grown from scenario second 100 over 20 s): the Shifts view's film line gives it back from
// the fits of real sweeps, each shift the mean of ten.
class WindowWithFilm : public WindowWithScenario {
protected:
    WindowWithFilm() : WindowWithScenario({"--film", "50,2e7,30@100:20"}) {}
};

TEST_F(WindowWithFilm, ShiftsViewGivesTheFilmBack) {
    auto* shifts = window->findChild<ShiftsView*>("shiftsView");
    ASSERT_TRUE(shifts);
    ASSERT_NO_FATAL_FAILURE(start_multiscan());
    window->findChild<QToolButton*>("toolButton_Shifts")->click();
    shifts->mean_box()->setCurrentIndex(shifts->mean_box()->findData(10));
    const films::FilmResult& film = shifts->readout().film.result;
    const auto given_back = [&] {
        return film.ok && film.modulus_determined && std::abs(film.drho / 50 - 1) < 0.03 &&
               std::abs(film.grho3 / 2e7 - 1) < 0.05 && std::abs(film.phi - 30) < 2;
    };
    ASSERT_TRUE(wait_until(given_back, 240000)) << shifts->film_label()->text().toStdString();
    EXPECT_TRUE(shifts->film_label()->text().startsWith("Film (3:5,3, air): d\u03c1 "))
        << shifts->film_label()->text().toStdString();
    EXPECT_GT(film.drho_sd, 0);
    if (const char* folder = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        window->resize(1366, 768);
        QTest::qWait(1000); // the queued replots done
        window->grab().save(QString(folder) + "/screenshot-shifts-film.png");
    }
    ASSERT_TRUE(stop_run());
}

} // namespace

// Clearing the console sends a terminal the clear sequence itself, no shell started; output
// piped elsewhere keeps its history.
TEST(ClearConsole, ClearsATerminalAndLeavesAPipeAlone) {
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_EQ(::grantpt(master), 0);
    ASSERT_EQ(::unlockpt(master), 0);
    const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
    ASSERT_GE(terminal, 0);
    int pipe_ends[2];
    ASSERT_EQ(::pipe(pipe_ends), 0);

    clear_console(terminal);
    clear_console(pipe_ends[1]);
    ::close(pipe_ends[1]);
    ASSERT_EQ(::fcntl(master, F_SETFL, O_NONBLOCK), 0); // nothing sent fails, never hangs
    char got[64] = {};
    const ssize_t sent = ::read(master, got, sizeof got);
    EXPECT_EQ(std::string(got, std::size_t(std::max<ssize_t>(sent, 0))), "\x1b[H\x1b[2J\x1b[3J");
    EXPECT_EQ(::read(pipe_ends[0], got, sizeof got), 0) << "nothing in the pipe";
    for (const int fd : {terminal, master, pipe_ends[0]})
        ::close(fd);
}
