#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <memory>
#include <unistd.h>

#include "../e2e/measurementCsv.h"
#include "boxDriver.h"
#include "common/fileManager.h"
#include "core/constants.h"
#include "ui/mainWindow.h"

// The real window offscreen, with the real acquisition child, while the instrument
// misbehaves: the port vanishes mid-run, the controller reports an error, the acquisition
// child is killed from outside. The window keeps ticking, Stop ends the run, the CSV file
// keeps every row written before the fault, and Start works again once the instrument is back.

namespace {

// Processes started by this test program, except the simulator: the acquisition children.
QList<pid_t> acquisitionChildren(pid_t sim) {
    QFile f(QString("/proc/%1/task/%1/children").arg(::getpid()));
    QList<pid_t> out;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& id : f.readAll().split(' '))
            if (const pid_t pid = pid_t(id.trimmed().toLongLong()); pid > 0 && pid != sim)
                out << pid;
    return out;
}

class WindowUnderFaults : public ::testing::Test {
protected:
    void SetUp() override {
        previous = QDir::currentPath();
        ASSERT_TRUE(sim.start({"--crystal", "5"}, SimHarness::withLink())) << sim.error();
        ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(sim.workDir())));
        glob.emplace("VELMORA_PORT_GLOB", QByteArray::fromStdString(sim.linkGlob()));
        for (const std::string& path :
             {Constants::csv_calibration_export_path, Constants::paths().sweep_data_path,
              Constants::csv_export_path})
            ASSERT_TRUE(FileManager::create_dir(path));
        window = std::make_unique<MainWindow>();
        window->show();
        QObject::connect(window.get(), &MainWindow::plot_updated, [this] { ++updates; });
        calibrate();
    }
    void TearDown() override {
        closeOpenBoxes();
        window.reset();
        QDir::setCurrent(previous);
    }
    Ui_MainWindow& ui() { return window->ui; }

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
        ASSERT_TRUE(sim.start(args, SimHarness::withLink())) << sim.error();
    }
    // Starts a single measurement of the fundamental and waits for its first results.
    void startMonitoring() {
        ui().cBox_Source->setCurrentIndex(int(SourceType::serial));
        ui().pButton_Start->click();
        ASSERT_TRUE(window->acquisition_running());
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return ui().infostatus->text().endsWith("Monitoring"); }, 120000));
    }
    // The window still runs its update pipeline: a few more ticks come.
    bool keepsTicking() {
        const int seen = updates;
        return QTest::qWaitFor([&] { return updates >= seen + 3; }, 30000);
    }
    int fileRows() { return measurementRows(Constants::csv_export_path.c_str()).size(); }
    void stopAndCheck() {
        ui().pButton_Stop->click();
        EXPECT_FALSE(window->acquisition_running());
        EXPECT_TRUE(ui().pButton_Start->isEnabled());
        EXPECT_FALSE(ui().pButton_Stop->isEnabled());
        EXPECT_EQ(ui().infostatus->text(), "<font color=#000000 > Program Status Stanby</font>");
    }
    void newRunWorksOnceTheInstrumentIsBack() {
        QDir(QString::fromStdString(Constants::csv_export_path)).removeRecursively();
        ASSERT_TRUE(FileManager::create_dir(Constants::csv_export_path));
        replug({});
        startMonitoring();
        EXPECT_TRUE(keepsTicking());
        stopAndCheck();
        EXPECT_GT(fileRows(), 0);
    }

    QString previous;
    SimHarness::SimProcess sim;
    std::optional<ScopedEnv> glob;
    std::unique_ptr<MainWindow> window;
    int updates = 0;
};

} // namespace

TEST_F(WindowUnderFaults, PortVanishesMidRunThenTheInstrumentComesBack) {
    replug({"--fault", "disconnect-after=30"});
    startMonitoring();
    ASSERT_EQ(sim.waitForExit(120.0), 0) << "the device vanished";
    EXPECT_TRUE(keepsTicking());
    EXPECT_TRUE(window->acquisition_running()) << "the run waits for Stop";
    const int before = fileRows();
    EXPECT_GT(before, 0);
    stopAndCheck();
    EXPECT_GE(fileRows(), before) << "no row written before the loss is lost";

    newRunWorksOnceTheInstrumentIsBack();
}

TEST_F(WindowUnderFaults, ControllerErrorIsShownAndAKilledChildLeavesAWorkingWindow) {
    replug({"--fault", "status-minus-one@20+"});
    startMonitoring();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return ui().label_Temperature_state->text().contains("Error"); }, 60000));
    EXPECT_EQ(ui().label_Temperature_state->text(),
              "Temperature Control: Error, please reset the TEC controller ");
    EXPECT_TRUE(ui().pButton_TEC_Reset->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !openBoxes().empty(); }, 10000));
    EXPECT_EQ(openBoxes().front()->windowTitle(), "TEC Status Error");
    closeOpenBoxes();

    const QList<pid_t> children = acquisitionChildren(sim.pid());
    ASSERT_FALSE(children.isEmpty());
    for (pid_t child : children)
        ::kill(child, SIGKILL);
    EXPECT_TRUE(keepsTicking());
    const int before = fileRows();
    stopAndCheck();
    EXPECT_EQ(fileRows(), before) << "the file stays as the child left it";

    newRunWorksOnceTheInstrumentIsBack();
}
