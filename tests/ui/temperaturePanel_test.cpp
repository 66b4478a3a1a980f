/*
 * Drives a MainWindow's temperature controls against a simulated instrument and compares two
 * results: the lines of Velmora/config.txt and the commands the simulator has received. While
 * idle, a change goes to both; during a run the window writes only the file, and the run's
 * temperature step sends what it finds there. The fixture starts the simulator, lists its link as
 * a port and then builds the window with its default values. Steps within a test build on each
 * other, since the file and the command record carry over from one step to the next.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "../unit/tempDir.h"
#include "boxDriver.h"
#include "common/fileManager.h"
#include "common/instrumentFiles.h"
#include "ui/mainWindow.h"

namespace {

// Relative to the working directory, so it reads the fixture's temporary folder; a file that
// cannot be opened gives an empty string. The seven lines are the set point times 1000, cycling
// time, P, I, D, the pending flag and the control flag.
std::string config_text() {
    std::ifstream in("Velmora/config.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Compares whole commands, so "T30000" is not counted as "T3000".
long count(const std::vector<std::string>& commands, const std::string& command) {
    return std::count(commands.begin(), commands.end(), command);
}

// The window under test, offscreen, with the simulator as its instrument: the simulator's
// link is the only listed port and the window's port selector names it.
class PanelTest : public ::testing::Test {
protected:
    // A failed start returns here with `window` still null; the test body is then skipped, but
    // TearDown runs all the same.
    void SetUp() override {
        const Status started = sim.start({"--crystal", "10"}, sim_harness::with_link());
        ASSERT_TRUE(started) << started.error();
        glob.emplace("VELMORA_PORT_GLOB", QByteArray::fromStdString(sim.link_glob()));
        FileManager::create_dir("Velmora");
        window = std::make_unique<MainWindow>();
        ui().cBox_Port->setCurrentText(QString::fromStdString(sim.link_path()));
        window->_set_PID_T_default();
    }
    // The window goes while the simulator still runs and the port list still names its link.
    void TearDown() override {
        close_open_boxes();
        window.reset();
    }
    MainWindowLayout& ui() { return window->ui; }
    // `times` is a total since the simulator started, not a number of new commands: to see a
    // repeat of something sent once, wait for 2. The wait runs the event loop, so the window and
    // its run carry on meanwhile.
    bool wait_for_command(const std::string& command, long times = 1, int ms = 30000) {
        return QTest::qWaitFor([&] { return count(received_commands(sim), command) >= times; }, ms);
    }
    // Names those of the eight panel widgets that are enabled. isEnabledTo() stops at the window,
    // so the window's own enabled state does not affect the result.
    std::vector<std::string> panel_widgets() {
        std::vector<std::string> enabled;
        for (QWidget* w : std::initializer_list<QWidget*>{
                 ui().pButton_PID_Set, ui().pButton_Temperature_Set, ui().spinBox_Cycling_Time,
                 ui().spinBox_P_Share, ui().spinBox_I_Share, ui().spinBox_D_Share,
                 ui().doubleSpinBox_Temperature, ui().cBox_PID})
            if (w->isEnabledTo(window.get()))
                enabled.push_back(w->objectName().toStdString());
        return enabled;
    }

    // Members are destroyed in reverse order, so the temporary folder outlives the simulator and
    // the window that work in it.
    TempWorkingDir dir;
    sim_harness::SimProcess sim;
    std::optional<ScopedEnv> glob;
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(PanelTest, IdleCommandsGoStraightToTheInstrument) {
    ui().doubleSpinBox_Temperature->setValue(30);
    window->temperatureSet();
    // 30 degrees is written as 30000. The sixth line, the pending flag, becomes 1 and the control
    // flag stays 0.
    EXPECT_EQ(config_text(), "30000\n50\n500\n50\n300\n1\n0\n");
    ASSERT_TRUE(wait_for_command("T30000"));

    ui().spinBox_Cycling_Time->setValue(60);
    ui().spinBox_P_Share->setValue(700);
    ui().spinBox_I_Share->setValue(70);
    ui().spinBox_D_Share->setValue(80);
    window->PID_Set();
    EXPECT_EQ(config_text(), "30000\n60\n700\n70\n80\n1\n0\n");
    ASSERT_TRUE(wait_for_command("D80"));

    window->Temperature_Control_ON();
    EXPECT_EQ(config_text(), "30000\n60\n700\n70\n80\n1\n1\n") << "only the control flag changes";
    EXPECT_EQ(panel_widgets().size(), 8u);
    window->Temperature_Control_OFF();
    EXPECT_EQ(config_text(), "30000\n60\n700\n70\n80\n1\n0\n");
    // Switching off puts the panel back to 25 degrees, yet the file keeps 30000 as its set point.
    EXPECT_EQ(ui().doubleSpinBox_Temperature->value(), 25.0);
    EXPECT_TRUE(panel_widgets().empty());
    ASSERT_TRUE(wait_for_command("X0"));

    // The whole record is compared, so a repeated or extra command fails too: PID_Set, for
    // example, must not send the set point again.
    EXPECT_EQ(received_commands(sim),
              (std::vector<std::string>{"T30000", "C60", "P700", "I70", "D80", "X1", "X0"}));
}

TEST_F(PanelTest, PresetsAndSamplingTimeChangeOnlyThePanel) {
    // Compared with itself later, so the test holds whether or not a control file exists yet.
    const std::string before = config_text();
    window->_PID_setting_changed(0);
    EXPECT_EQ(ui().spinBox_Cycling_Time->value(), 50);
    EXPECT_EQ(ui().spinBox_P_Share->value(), 1000);
    EXPECT_EQ(ui().spinBox_I_Share->value(), 200);
    EXPECT_EQ(ui().spinBox_D_Share->value(), 100);
    window->_PID_setting_changed(1);
    EXPECT_EQ(ui().spinBox_P_Share->value(), 500);
    EXPECT_EQ(config_text(), before);

    // The list is refilled here to make index 0 known: that entry gives -1 instead of a number,
    // while "60" gives 60.
    ui().cBox_sampling_time->clear();
    for (const auto& entry : Constants::SAMPLING_TIME_LIST)
        ui().cBox_sampling_time->addItem(QString::fromStdString(entry));
    ui().cBox_sampling_time->setCurrentIndex(0);
    EXPECT_EQ(window->_get_sampling_time(), -1);
    ui().cBox_sampling_time->setCurrentText("60");
    EXPECT_EQ(window->_get_sampling_time(), 60);

    window->_set_PID_T_default();
    EXPECT_TRUE(received_commands(sim).empty()) << "presets and defaults send nothing";
}

TEST_F(PanelTest, StatusLooksAndTheErrorBoxOncePerEntry) {
    struct Look {
        std::optional<double> status;
        const char* text;
        const char* background;
        bool reset;
    };
    // The order matters: the last two rows expect the look that status 2 left behind.
    const Look looks[] = {
        {-1, "Temperature Control: Error, please reset the TEC controller ", "red", true},
        {0, "Temperature Control: Not active ", "white", false},
        {1, "Temperature Control: Active getting setpoint ", "yellow", false},
        {2.0, "Temperature Control: Status in range ", "rgba(0, 142, 192, 0.4)", false},
        {std::nullopt, "Temperature Control: Status in range ", "rgba(0, 142, 192, 0.4)",
         false}, // calibration reports nothing: the look stays
        {7, "Temperature Control: Status in range ", "rgba(0, 142, 192, 0.4)", false},
    };
    for (const Look& look : looks) {
        // The button starts in the opposite of the expected state, so a call that fails to touch
        // it is noticed.
        ui().pButton_TEC_Reset->setEnabled(!look.reset);
        window->_update_TEC_status(look.status);
        const bool unchanged = !look.status || *look.status == 7;
        SCOPED_TRACE(look.text);
        EXPECT_EQ(ui().label_Temperature_state->text().toStdString(), look.text);
        EXPECT_NE(ui().label_Temperature_state->styleSheet().indexOf(QString("background-color: ") +
                                                                     look.background),
                  -1);
        if (!unchanged) {
            EXPECT_EQ(ui().pButton_TEC_Reset->isEnabled(), look.reset);
        }
    }
    close_open_boxes();

    const auto errorBoxes = [] {
        const auto boxes = open_boxes();
        return std::count_if(boxes.begin(), boxes.end(),
                             [](QMessageBox* b) { return b->windowTitle() == "TEC Status Error"; });
    };
    for (int tick = 0; tick < 20; ++tick)
        window->_update_TEC_status(-1);
    EXPECT_EQ(errorBoxes(), 1);
    // Status 2 leaves the error, the next -1 enters it again and the one after adds nothing. The
    // first box is still open, so two are counted.
    window->_update_TEC_status(2);
    window->_update_TEC_status(-1);
    window->_update_TEC_status(-1);
    EXPECT_EQ(errorBoxes(), 2) << "entering the error again raises the box again";
}

TEST_F(PanelTest, UnopenablePortAndBrokenControlFile) {
    ui().cBox_Port->setCurrentText("/nonexistent/ttyACM9");
    std::remove("Velmora/config.txt");
    ui().doubleSpinBox_Temperature->setValue(31);
    testing::internal::CaptureStdout();
    window->temperatureSet();
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("T31000 not sent"), std::string::npos) << console;
    EXPECT_NE(ui().infobar->text().indexOf("/nonexistent/ttyACM9"), -1);
    EXPECT_EQ(config_text(), "31000\n50\n500\n50\n300\n1\n0\n")
        << "a missing file is written whole";

    {
        std::ofstream short_file("Velmora/config.txt");
        short_file << "25000\n50\n";
    }
    // With only two of seven lines to go on, the values come from the panel. The pending flag is 0
    // because switching the control on changes no value.
    window->Temperature_Control_ON();
    EXPECT_EQ(config_text(), "31000\n50\n500\n50\n300\n0\n1\n") << "a short file is written whole";
    ui().spinBox_D_Share->setValue(90);
    std::remove("Velmora/config.txt");
    window->PID_Set();
    EXPECT_EQ(config_text(), "31000\n50\n500\n50\n90\n1\n1\n") << "control on comes from the panel";
    EXPECT_TRUE(received_commands(sim).empty());
}

// A real run: calibration, then a single measurement. During the run the window only writes
// the control file, and the acquisition's temperature step sends what it finds there.
TEST_F(PanelTest, DuringARunTheFileCarriesTheValues) {
    ui().cBox_Source->setCurrentIndex(int(SourceType::calibration));
    ui().cBox_Speed->setCurrentText("@10MHz_QCM");
    ui().cBox_Port->setCurrentText(QString::fromStdString(sim.link_path()));
    window->start();
    ASSERT_TRUE(window->acquisition_running());
    // Both conditions are needed: a calibration that ends without leaving its peak file must not
    // let the measurement start.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !window->acquisition_running() &&
                   FileManager::file_exists("Velmora/PeakFrequencies.txt");
        },
        180000));

    ui().cBox_Source->setCurrentIndex(int(SourceType::serial));
    ui().cBox_Port->setCurrentText(QString::fromStdString(sim.link_path()));
    window->start();
    ASSERT_TRUE(window->acquisition_running());
    ASSERT_TRUE(wait_for_command("D300")) << "the first step sends the defaults";

    ui().spinBox_P_Share->setValue(900);
    testing::internal::CaptureStdout();
    window->PID_Set();
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_NE(console.find("the worker is still running "), std::string::npos);
    ASSERT_TRUE(wait_for_command("P900"));
    ASSERT_TRUE(wait_for_command("T25000", 2)) << "the pending flag sends the set point again";
    // The flag falls back to 0 once the step has sent the change; waiting for that keeps the next
    // change apart from this one.
    ASSERT_TRUE(
        QTest::qWaitFor([] { return config_text() == "25000\n50\n900\n50\n300\n0\n0\n"; }, 30000));

    ui().doubleSpinBox_Temperature->setValue(30);
    testing::internal::CaptureStdout();
    window->temperatureSet();
    // The run holds the port exclusively, so a send by the window would fail and say so.
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("not sent"), std::string::npos);
    ASSERT_TRUE(wait_for_command("T30000", 2)) << "sent as changed and as pending";

    window->get_firmware_version(false);
    const auto boxes = open_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0]->windowTitle(), "Firmware information");
    close_open_boxes();

    window->stop(); // ends the run, then the window itself switches the control off
    ASSERT_TRUE(wait_for_command("X0"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !window->steps_running(); }, 30000));
    // Read after the steps have ended, so the counts are final. P900 appears once because the
    // pending flag repeats only the set point, and F is absent because the firmware box opened
    // without asking the instrument.
    const auto commands = received_commands(sim);
    EXPECT_EQ(count(commands, "P900"), 1);
    EXPECT_EQ(count(commands, "T30000"), 2) << "the window sent nothing during the run";
    EXPECT_EQ(count(commands, "F"), 0);
}
