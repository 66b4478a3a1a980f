/*
 * Drives TemperatureLink with a port that cannot be opened and a real config file in a temporary
 * working directory. A command that tries the port therefore fails and one held back during a run
 * succeeds, which makes the two cases visible without a device. The fixture's `running` flag plays
 * the run, and the tests switch it between calls. The file tests put a text in place, act, and
 * compare the whole file and the console, and the last test goes through the steps of
 * RunController that end a command-line run.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>

#include "common/fileManager.h"
#include "control/runController.h"
#include "control/temperatureLink.h"
#include "tempDir.h"

namespace {

// Relative, so it lands in the temporary working directory of the test that is running.
const char* const CONFIG = "Velmora/config.txt";
const char* const MISSING_PORT = "/nonexistent/ttyACM9";

// A file that is not there reads as an empty text, which the tests use to show that nothing was
// written.
std::string configText() {
    std::ifstream in(CONFIG);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void putConfig(const std::string& text) {
    // The stream is a temporary: it replaces the old content and is closed at the end of the
    // statement, so the text is on disk before the link reads it.
    std::ofstream(CONFIG) << text;
}

// The panel as the window hands it in: 31 degrees and a PID set unlike the defaults.
TemperatureSettings panel(bool control_on) {
    TemperatureSettings s;
    // Thousandths of a degree, the same number the T command carries.
    s.set_point = 31000;
    s.cycling_time = 60;
    s.p_share = 700;
    s.i_share = 70;
    s.d_share = 80;
    // Starts at 0, so the 1 that write_pending leaves on the file's sixth line can come from the
    // link alone.
    s.pid_pending = 0;
    s.control = control_on ? 1 : 0;
    return s;
}

bool has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

class TemperatureLinkTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The folder has to exist before a config can be put in it. `dir` is already built by now,
        // so the folder is made inside the temporary directory.
        FileManager::create_dir("Velmora");
        link.set_port(MISSING_PORT);
    }

    TempWorkingDir dir;
    bool running = false;
    // The lambda reads the flag at each call, so assigning `running` in a test takes effect at
    // once on the same link.
    TemperatureLink link{[this] { return running; }};
};

} // namespace

// Idle, every command goes to the port, and one that cannot be opened names the command;
// while a run owns the port nothing is sent, so nothing fails.
TEST_F(TemperatureLinkTest, CommandsGoOutOnlyWhenIdle) {
    struct Case {
        // Serves twice, as the trace and as the exact error expected when the port does not open.
        const char* command;
        std::function<Status(TemperatureLink&)> send;
    };
    const Case cases[] = {
        {"X1", [](TemperatureLink& l) { return l.send_control(true); }},
        {"X0", [](TemperatureLink& l) { return l.send_control(false); }},
        {"T31000", [](TemperatureLink& l) { return l.send_set_point(31000); }},
        {"C, P, I, D", [](TemperatureLink& l) { return l.send_pid(panel(true)); }},
    };
    EXPECT_EQ(link.port(), MISSING_PORT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        running = false;
        const Status idle = c.send(link);
        // error() is looked at after this, so a success has to end the test here.
        ASSERT_FALSE(idle);
        EXPECT_EQ(idle.error(), c.command);
        running = true;
        EXPECT_TRUE(c.send(link));
    }
    EXPECT_EQ(configText(), "") << "sending writes no file";
}

TEST_F(TemperatureLinkTest, ControlFileAfterControlAndSetPoint) {
    const std::string existing = "30000\n50\n500\n50\n300\n1\n0\n";
    struct Case {
        const char* name;
        const char* before; // nullptr: no file
        std::function<void(TemperatureLink&)> act;
        const char* after;
        // Whether the console must say that the file was unusable. A set point over a good file
        // takes the panel's values too, but without this message, because the control flag could
        // be read.
        bool rewritten_from_panel;
    };
    const Case cases[] = {
        {"control on keeps the file's values", existing.c_str(),
         [](TemperatureLink& l) { l.write_control(true, panel(false)); },
         "30000\n50\n500\n50\n300\n1\n1\n", false},
        {"control off keeps the file's values", "30000\n50\n500\n50\n300\n0\n1\n",
         [](TemperatureLink& l) { l.write_control(false, panel(true)); },
         "30000\n50\n500\n50\n300\n0\n0\n", false},
        {"control on without a file takes the panel", nullptr,
         [](TemperatureLink& l) { l.write_control(true, panel(false)); },
         "31000\n60\n700\n70\n80\n0\n1\n", true},
        {"control off over a short file takes the panel", "25000\n50\n",
         [](TemperatureLink& l) { l.write_control(false, panel(true)); },
         "31000\n60\n700\n70\n80\n0\n0\n", true},
        {"a set point keeps the file's control flag", "30000\n50\n500\n50\n300\n0\n1\n",
         [](TemperatureLink& l) { l.write_pending(panel(false)); },
         "31000\n60\n700\n70\n80\n1\n1\n", false},
        {"a set point without a file takes the panel's flag", nullptr,
         [](TemperatureLink& l) { l.write_pending(panel(true)); }, "31000\n60\n700\n70\n80\n1\n1\n",
         true},
        {"defaults", existing.c_str(), [](TemperatureLink& l) { l.write_defaults(); },
         "25000\n50\n500\n50\n300\n0\n0\n", false},
    };
    // The files must come out the same in both states: a run holds back the commands, not the
    // writing.
    for (bool run : {false, true}) {
        running = run;
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (run ? ", running" : ", idle"));
            // Clears what the case before left, so that a case without `before` really starts with
            // no file. There may be nothing to remove, so the result is not looked at.
            std::remove(CONFIG);
            if (c.before)
                putConfig(c.before);
            testing::internal::CaptureStdout();
            c.act(link);
            // Ends the capture, which must happen before the next case starts another.
            const std::string console = testing::internal::GetCapturedStdout();
            EXPECT_EQ(configText(), c.after);
            EXPECT_EQ(has(console, "it is written anew from the panel's values"),
                      c.rewritten_from_panel)
                << console;
        }
    }
}

TEST_F(TemperatureLinkTest, ReadingTheFile) {
    putConfig("30000\n50\n500\n50\n300\n1\n1\n");
    const TemperatureSettings read = link.read_or(panel(false));
    EXPECT_EQ(read.set_point, 30000);
    EXPECT_EQ(read.control, 1);
    // One line that is no number drops the whole file: the good 30000 before it is not kept, and
    // the panel comes back unchanged.
    putConfig("30000\nfifty\n500\n50\n300\n1\n1\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(link.read_or(panel(false)), panel(false));
    EXPECT_TRUE(has(testing::internal::GetCapturedStdout(), "Warning: ")) << "and says so";
}

// The end of a command-line run: the control off, then the defaults, each failure a warning.
static void end_of_run(const std::string& port) {
    // The steps get just the port's name and find the config through the working directory, so the
    // fixture's link takes no part in them.
    const RunController::StopSteps steps = RunController::idle_state_steps(port);
    steps.control_off();
    steps.defaults();
}

TEST_F(TemperatureLinkTest, RestoreIdleStateWarnsAndStillWritesDefaults) {
    putConfig("30000\n60\n700\n70\n80\n1\n1\n");
    testing::internal::CaptureStdout();
    end_of_run(link.port());
    // Compared as a whole, so writing the defaults where the folder exists must print nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " Warning: the temperature control could not be switched off\n");
    EXPECT_EQ(configText(), "25000\n50\n500\n50\n300\n0\n0\n");

    // No data folder: the defaults cannot be written either.
    TempWorkingDir bare;
    testing::internal::CaptureStdout();
    end_of_run(link.port());
    const std::string console = testing::internal::GetCapturedStdout();
    const auto off = console.find("Warning: the temperature control could not be switched off");
    // Starts behind the first warning, so that one cannot be counted twice. Were it missing, npos
    // + 1 would wrap to 0 and search from the start, but the check on `off` fails then anyway.
    const auto write = console.find("Warning: ", off + 1);
    EXPECT_NE(off, std::string::npos) << console;
    EXPECT_NE(write, std::string::npos) << "the write error follows: " << console;
}
