#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <QTimer>

#include <QElapsedTimer>

#include <algorithm>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <unistd.h>

#include "../e2e/measurementCsv.h"
#include "base/constants.h"
#include "boxDriver.h"
#include "childProcesses.h"
#include "common/fileManager.h"
#include "simFolder.h"
#include "ui/mainWindow.h"

// The real window offscreen, with the real acquisition child, while the instrument
// misbehaves: the port vanishes mid-run, the controller reports an error, the acquisition
// child is killed from outside. The window keeps ticking, Stop ends the run, the CSV file
// keeps every row written before the fault, and Start works again once the instrument is back.

namespace {

class WindowUnderFaults : public ::testing::Test {
protected:
    void SetUp() override {
        const Status entered = instrument.enter();
        ASSERT_TRUE(entered) << entered.error();
        window = std::make_unique<MainWindow>();
        window->show();
        QObject::connect(window.get(), &MainWindow::plot_updated, [this] { ++updates; });
        calibrate();
    }
    void TearDown() override {
        close_open_boxes();
        window.reset();
    }
    MainWindowLayout& ui() { return window->ui; }

    void calibrate() {
        ui().cBox_Source->setCurrentIndex(int(SourceType::calibration));
        ui().pButton_Start->click();
        ASSERT_TRUE(window->acquisition_running());
        ASSERT_TRUE(QTest::qWaitFor([&] { return ui().pButton_Start->isEnabled(); }, 120000));
    }
    // The instrument unplugged and plugged in again, at the same port, perhaps misbehaving.
    void replug(std::vector<std::string> args) {
        sim.stop();
        args.insert(args.begin(), {"--crystal", "5"});
        const Status started = sim.start(args, sim_harness::with_link());
        ASSERT_TRUE(started) << started.error();
    }
    // Starts a single measurement of the fundamental and waits for its first results.
    void start_monitoring() {
        ui().cBox_Source->setCurrentIndex(int(SourceType::serial));
        ui().pButton_Start->click();
        ASSERT_TRUE(window->acquisition_running());
        ASSERT_TRUE(QTest::qWaitFor([&] { return ui().infostatus->text().endsWith("Monitoring"); },
                                    120000));
    }
    // The window still runs its update pipeline: a few more ticks come.
    bool keeps_ticking() {
        const int seen = updates;
        return QTest::qWaitFor([&] { return updates >= seen + 3; }, 30000);
    }
    int file_rows() { return measurement_rows(Constants::csv_export_path.c_str()).size(); }
    static std::string control_file() {
        std::ifstream in("Velmora/config.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The switch commands the instrument received from the index `from` on.
    std::vector<std::string> switches_since(std::size_t from) {
        const auto all = received_commands(sim);
        std::vector<std::string> out;
        for (std::size_t i = from; i < all.size(); ++i)
            if (all[i] == "X0" || all[i] == "X1")
                out.push_back(all[i]);
        return out;
    }
    void stop_and_check() {
        ui().pButton_Stop->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !window->steps_running(); }, 30000));
        EXPECT_FALSE(window->acquisition_running());
        EXPECT_TRUE(ui().pButton_Start->isEnabled());
        EXPECT_FALSE(ui().pButton_Stop->isEnabled());
        EXPECT_EQ(ui().infostatus->text(), "<font color=#000000 > Program Status Stanby</font>");
    }
    void newRunWorksOnceTheInstrumentIsBack() {
        QDir(QString::fromStdString(Constants::csv_export_path)).removeRecursively();
        ASSERT_TRUE(FileManager::create_dir(Constants::csv_export_path));
        replug({});
        start_monitoring();
        EXPECT_TRUE(keeps_ticking());
        stop_and_check();
        EXPECT_GT(file_rows(), 0);
    }

    SimFolder instrument;
    sim_harness::SimProcess& sim = instrument.sim;
    std::unique_ptr<MainWindow> window;
    int updates = 0;
};

} // namespace

TEST_F(WindowUnderFaults, PortVanishesMidRunThenTheInstrumentComesBack) {
    replug({"--fault", "disconnect-after=30"});
    start_monitoring();
    ASSERT_EQ(sim.wait_for_exit(120.0), 0) << "the device vanished";
    EXPECT_TRUE(keeps_ticking());
    EXPECT_TRUE(window->acquisition_running()) << "the run waits for Stop";
    const int before = file_rows();
    EXPECT_GT(before, 0);
    stop_and_check();
    EXPECT_GE(file_rows(), before) << "no row written before the loss is lost";

    newRunWorksOnceTheInstrumentIsBack();
}

// Every temperature the instrument reports is not a number: every sweep fails, and once
// stopped the window says why the run kept no row instead of leaving an empty file unexplained.
TEST_F(WindowUnderFaults, ARunThatWritesNoRowSaysWhy) {
    replug({"--fault", "temperature=nan"});
    ui().cBox_Source->setCurrentIndex(int(SourceType::serial));
    ui().pButton_Start->click();
    ASSERT_TRUE(window->acquisition_running());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sim.output().find("sweep #12") != std::string::npos; },
                                120000));
    stop_and_check();
    EXPECT_TRUE(ui().infobar->text().contains("no row was written: every sweep failed"))
        << ui().infobar->text().toStdString();
}

TEST_F(WindowUnderFaults, ControllerErrorIsShownAndAKilledChildLeavesAWorkingWindow) {
    replug({"--fault", "status-minus-one@20+"});
    start_monitoring();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ui().label_Temperature_state->text().contains("Error"); }, 60000));
    EXPECT_EQ(ui().label_Temperature_state->text(),
              "Temperature Control: Error, please reset the TEC controller ");
    EXPECT_TRUE(ui().pButton_TEC_Reset->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !open_boxes().empty(); }, 10000));
    EXPECT_EQ(open_boxes().front()->windowTitle(), "TEC Status Error");
    close_open_boxes();

    const QList<pid_t> children = acquisitionChildren(sim.pid());
    ASSERT_FALSE(children.isEmpty());
    for (pid_t child : children)
        ::kill(child, SIGKILL);
    EXPECT_TRUE(keeps_ticking());
    const int before = file_rows();
    stop_and_check();
    EXPECT_EQ(file_rows(), before) << "the file stays as the child left it";

    newRunWorksOnceTheInstrumentIsBack();
}

// The measurements' folder vanishes (a stick pulled out) and comes back: the info bar turns red
// at once with the system's reason while the run goes on, and once the folder is there again
// the rows kept meanwhile are written and the bar is no longer red.
TEST_F(WindowUnderFaults, AFolderThatCannotBeWrittenIsShownInRedAndItsRowsFollowLater) {
    start_monitoring();
    ASSERT_TRUE(QTest::qWaitFor([&] { return file_rows() >= 2; }, 60000));
    const QString folder = QString::fromStdString(Constants::csv_export_path);
    ASSERT_TRUE(QDir(folder).removeRecursively());
    const auto bar = [&] { return ui().infobar->text(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return bar().contains("rows wait to be written"); }, 60000))
        << bar().toStdString();
    EXPECT_TRUE(bar().contains("No such file or directory. The measurement goes on"))
        << bar().toStdString();
    EXPECT_TRUE(bar().contains("<font color=#ff0000>")) << bar().toStdString();
    EXPECT_TRUE(window->acquisition_running());

    ASSERT_TRUE(QDir().mkpath(folder));
    // The CSV is made again with the kept rows in it.
    const auto made_again = [&] {
        return QDir(folder).entryList({"*.csv"}).size() >
               QDir(folder).entryList({"*.sweeps.csv"}).size();
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return made_again() && file_rows() >= 3; }, 60000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !bar().contains("#ff0000"); }, 10000))
        << bar().toStdString();
    stop_and_check();
}

// The reset the error state offers, during the run: the control file carries off, on, off two
// seconds apart and then the defaults, the acquisition forwards each switch to the instrument
// in that order, and the plots keep updating in the pauses while Stop and the reset are held.
TEST_F(WindowUnderFaults, TecResetDuringARunSwitchesOffOnOffWithItsPauses) {
    replug({"--fault", "status-minus-one@20+"});
    start_monitoring();
    ui().pButton_Tswitch_ON->click();
    ui().doubleSpinBox_Temperature->setValue(30);
    ui().pButton_Temperature_Set->click();
    const std::string on = "30000\n50\n500\n50\n300\n0\n1\n";
    const std::string off = "30000\n50\n500\n50\n300\n0\n0\n";
    ASSERT_TRUE(QTest::qWaitFor([&] { return control_file() == on; }, 30000))
        << "the acquisition sent the set point and cleared the pending flag";
    ASSERT_TRUE(QTest::qWaitFor([&] { return ui().pButton_TEC_Reset->isEnabled(); }, 60000));
    close_open_boxes();
    const std::size_t before = received_commands(sim).size();

    // Every change of the control file with its time, and whether the controls stayed held.
    std::vector<std::pair<std::string, qint64>> changes;
    bool heldThroughout = true;
    QElapsedTimer clock;
    const auto sample = [&] {
        const std::string now = control_file();
        if (now.empty() || (!changes.empty() && changes.back().first == now))
            return;
        changes.emplace_back(now, clock.elapsed());
        if (window->steps_running())
            heldThroughout = heldThroughout && !ui().pButton_Stop->isEnabled() &&
                             !ui().pButton_TEC_Reset->isEnabled() &&
                             !ui().pButton_Tswitch_ON->isEnabled();
    };
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, sample);
    const int ticksBefore = updates;
    clock.start();
    ui().pButton_TEC_Reset->click();
    ASSERT_TRUE(window->steps_running());
    sampler.start(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->steps_running(); }, 30000));
    const int ticksDuring = updates - ticksBefore;
    sampler.stop();
    sample(); // the last step and the end of the sequence can fall between two samples

    ASSERT_EQ(changes.size(), 4u);
    const std::string defaults = "25000\n50\n500\n50\n300\n0\n0\n";
    EXPECT_EQ(changes[0].first, off);
    EXPECT_EQ(changes[1].first, on);
    EXPECT_EQ(changes[2].first, off);
    EXPECT_EQ(changes[3].first, defaults);
    EXPECT_GE(changes[1].second - changes[0].second, 1900) << "2 s off";
    EXPECT_GE(changes[2].second - changes[1].second, 1900) << "2 s on";
    EXPECT_GE(changes[3].second - changes[2].second, 450) << "0.5 s before the defaults";
    EXPECT_TRUE(heldThroughout);
    EXPECT_GE(ticksDuring, 2) << "the plots kept updating during the reset";

    ASSERT_TRUE(QTest::qWaitFor([&] { return switches_since(before).size() >= 3; }, 30000));
    EXPECT_EQ(switches_since(before), (std::vector<std::string>{"X0", "X1", "X0"}));
    EXPECT_TRUE(ui().pButton_Stop->isEnabled());
    EXPECT_FALSE(ui().pButton_PID_Set->isEnabled()) << "the control ends switched off";
    EXPECT_EQ(ui().doubleSpinBox_Temperature->value(), 25.0);
    stop_and_check();
}

// A multiscan whose instrument is unplugged and plugged in again a few seconds later: the
// window says Reconnecting…, the run goes on by itself in the same file with no Start pressed,
// and the markers made with the field, the Mark button and Ctrl+M, and the instrument's loss
// and return, are in the metadata file and on the live plots. Unplugged once more, Stop ends
// the run while it waits.
TEST_F(WindowUnderFaults, MultiscanGoesOnByItselfWhenTheInstrumentComesBack) {
    // The multiscan file's rows, without its header.
    const QDir folder(QString::fromStdString(Constants::csv_export_path));
    const auto multiscan_rows = [&] {
        QFile csv(folder.filePath(folder.entryList({"*_multi_.csv"}).value(0)));
        return csv.open(QIODevice::ReadOnly) ? csv.readAll().count('\n') - 1 : 0;
    };
    EXPECT_FALSE(ui().pButton_Mark->isEnabled()) << "no run";
    ui().cBox_Source->setCurrentIndex(int(SourceType::multiscan));
    ui().pButton_Start->click();
    ASSERT_TRUE(window->acquisition_running());
    EXPECT_TRUE(ui().pButton_Mark->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return multiscan_rows() >= 3; }, 120000));
    ui().lineEdit_Marker->setText("injection");
    ui().pButton_Mark->click();
    EXPECT_TRUE(ui().lineEdit_Marker->text().isEmpty());
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_M, Qt::ControlModifier);

    const int before = multiscan_rows();
    sim.stop();
    const auto reconnecting = [&] { return ui().infostatus->text().contains("Reconnecting"); };
    ASSERT_TRUE(QTest::qWaitFor(reconnecting, 60000));
    QTest::qWait(3000);
    replug({});
    ASSERT_TRUE(QTest::qWaitFor([&] { return multiscan_rows() >= before + 3; }, 120000));
    EXPECT_FALSE(reconnecting());
    EXPECT_TRUE(window->acquisition_running());

    const QStringList labels = {"injection", "Mark 2", "instrument lost", "instrument back"};
    QFile json(folder.filePath(folder.entryList({"*_multi_.json"}).value(0)));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    QStringList written;
    for (const QJsonValue& e : QJsonDocument::fromJson(json.readAll())["events"].toArray())
        written << e["label"].toString();
    EXPECT_EQ(written, labels);
    for (QCustomPlot* plot :
         {static_cast<QCustomPlot*>(ui().pltB), static_cast<QCustomPlot*>(ui().pltD)}) {
        QStringList drawn;
        for (int i = 0; i < plot->itemCount(); ++i)
            if (auto* text = qobject_cast<QCPItemText*>(plot->item(i)))
                drawn << text->text();
        EXPECT_EQ(drawn, labels) << plot->objectName().toStdString();
    }

    sim.stop();
    ASSERT_TRUE(QTest::qWaitFor(reconnecting, 60000));
    stop_and_check();
}
