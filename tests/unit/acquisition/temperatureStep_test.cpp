/*
 * Drives the temperature step against an in-memory port and a fake clock, and compares the exact
 * order of commands and pauses with a one-line trace. Each test writes settings to the config file
 * in a temporary working directory and then calls step(). The step object remembers what it has
 * sent, so repeated calls on the same object build on each other, while a new object starts from
 * nothing. Some tests also read the file back to see what the step left in it.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <utility>

#include "../processors/linkFakes.h"
#include "../tempDir.h"
#include "acquisition/temperatureStep.h"
#include "common/fileManager.h"

namespace {

// The journal's writes and pauses as one line: "T25000 | s0.2 C50 s0.2 | ...".
std::string trace(const Journal& journal, const MemoryTransport& port) {
    std::string out;
    // The journal records that a write happened but not its text, so the n-th "write" event is
    // paired with the n-th stored command. A failed write leaves an event without a command, and
    // running out of commands is what reveals it; that holds only while no write succeeds after a
    // failed one.
    std::size_t w = 0;
    for (const auto& e : journal.events) {
        if (!out.empty())
            out += ' ';
        if (e == "write") {
            if (w >= port.written.size()) {
                out += "write-failed";
                continue;
            }
            const std::string& c = port.written[w++];
            out += c.substr(0, c.size() - 1) + (c.back() == '\n' ? "" : "<no LF>");
        } else if (e.rfind("sleep ", 0) == 0) {
            out += "s" + e.substr(6);
        } else {
            out += e;
        }
    }
    return out;
}

std::string config_text() {
    std::ifstream in("Velmora/config.txt");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs `during` once, inside the next pause: the window writing the file mid-step.
class PausingClock : public FakeClock {
public:
    using FakeClock::FakeClock;
    std::function<void()> during;
    void sleep(double seconds) override {
        FakeClock::sleep(seconds);
        // The callback is emptied before it is called, so it runs once and later pauses are plain.
        if (auto act = std::exchange(during, nullptr))
            act();
    }
};

class TemperatureStepTest : public ::testing::Test {
protected:
    void SetUp() override {
        FileManager::create_dir("Velmora");
        instrument_files::write_config(TemperatureSettings{}, Constants::manual_frequencies_path);
    }
    void write(const TemperatureSettings& s) {
        ASSERT_TRUE(instrument_files::write_config(s, Constants::manual_frequencies_path));
    }
    // The journal and the written commands are cleared together because trace() pairs them by
    // position. A bare "FAILED " means that the step failed before any write or pause.
    std::string step(TemperatureStep& t) {
        journal.events.clear();
        port.written.clear();
        const Status st = t._Temperature_PID_control();
        return (st ? "" : "FAILED ") + trace(journal, port);
    }

    TempWorkingDir dir;
    Journal journal;
    PausingClock clock{journal};
    MemoryTransport port{clock, journal};
};

} // namespace

TEST_F(TemperatureStepTest, FirstStepSendsEveryNonzeroSettingThenNothing) {
    TemperatureStep single(port, clock, TemperaturePauses::single(), InstrumentStore());
    EXPECT_EQ(step(single), "T25000 s0.2 C50 s0.2 s0.2 P500 s0.2 s0.2 I50 s0.2 s0.2 D300 s0.2");
    EXPECT_EQ(step(single), "");

    TemperatureStep multi(port, clock, TemperaturePauses::multiscan(), InstrumentStore());
    EXPECT_EQ(step(multi), "T25000 s0.1 C50 s0.1 s0.1 P500 s0.1 s0.1 I50 s0.1 s0.1 D300 s0.1");
}

TEST_F(TemperatureStepTest, WindowChangesDuringARun) {
    TemperatureStep single(port, clock, TemperaturePauses::single(), InstrumentStore());
    step(single);

    TemperatureSettings s;
    s.set_point = 36000;
    s.pid_pending = 1;
    write(s); // "Temperature set": a new set point is sent as changed and as pending
    EXPECT_EQ(step(single), "T36000 s0.5 T36000 s0.5");
    // The sixth line is the pending flag, which the step has cleared; the settings stay as
    // written.
    EXPECT_EQ(config_text(), "36000\n50\n500\n50\n300\n0\n0\n");

    s.pid_pending = 1;
    write(s); // pending only: one T between two pauses
    EXPECT_EQ(step(single), "s0.5 T36000 s0.5");

    s.pid_pending = 0;
    s.control = 1;
    write(s);
    EXPECT_EQ(step(single), "s0.5 X1 s0.5");
    EXPECT_EQ(step(single), "") << "X is sent once while it stays on";

    s.control = 0;
    s.p_share = 1000;
    write(s);
    EXPECT_EQ(step(single), "s0.2 P1000 s0.2 s0.5 X0 s0.5");
}

TEST_F(TemperatureStepTest, ZeroSettingsAndFailures) {
    TemperatureSettings s;
    s.cycling_time = 0;
    write(s);
    TemperatureStep single(port, clock, TemperaturePauses::single(), InstrumentStore());
    EXPECT_EQ(step(single), "T25000 s0.2 P500 s0.2 s0.2 I50 s0.2 s0.2 D300 s0.2")
        << "a zero equals the empty memory";

    std::remove("Velmora/config.txt");
    EXPECT_EQ(step(single), "FAILED ") << "nothing is sent without the file";

    // A new object is needed here: the earlier one already remembers T25000, P500, I50 and D300.
    TemperatureStep fresh(port, clock, TemperaturePauses::multiscan(), InstrumentStore());
    write(TemperatureSettings{});
    port.fail_write = true;
    EXPECT_EQ(step(fresh), "FAILED write-failed");
    port.fail_write = false;
    EXPECT_EQ(step(fresh), "T25000 s0.1 C50 s0.1 s0.1 P500 s0.1 s0.1 I50 s0.1 s0.1 D300 s0.1")
        << "what failed is sent by a later step";
}

TEST_F(TemperatureStepTest, AWindowWriteDuringTheStepIsNotLost) {
    TemperatureStep single(port, clock, TemperaturePauses::single(), InstrumentStore());
    step(single);

    TemperatureSettings s;
    s.set_point = 36000;
    s.pid_pending = 1;
    write(s);
    TemperatureSettings later = s;
    later.set_point = 40000;
    later.p_share = 900;
    // The first pause comes after the changed T36000, so the step is already working from the
    // values it read; the second T is therefore still 36000 and P900 waits for the next step.
    clock.during = [&] { write(later); }; // lands between the read and the flag's clear
    EXPECT_EQ(step(single), "T36000 s0.5 T36000 s0.5");
    EXPECT_EQ(config_text(), "40000\n50\n900\n50\n300\n1\n0\n")
        << "the window's newer values and their flag stay";

    EXPECT_EQ(step(single), "T40000 s0.2 P900 s0.2 s0.5 T40000 s0.5");
    EXPECT_EQ(config_text(), "40000\n50\n900\n50\n300\n0\n0\n");
}
