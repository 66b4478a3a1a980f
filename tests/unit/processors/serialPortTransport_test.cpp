/*
 * Runs the serial transport, the sweep reader and the direct commands against a pseudo-terminal
 * whose other end the test holds. Where the host waits for an answer, a second thread plays the
 * instrument: it takes one command line, replies, and is joined before its results are read.
 * Commands without an answer are collected after the send. The pause sequence is checked with a
 * fake clock and an in-memory port, so it needs no real time.
 */
#include "device/directCommands.h"
#include "device/serialPortTransport.h"
#include "device/sweepReader.h"

#include "linkFakes.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace {

// The instrument's end of a pseudo-terminal: the tests play the instrument by hand.
class PtyInstrument {
public:
    // The device must be granted and unlocked before the host can open it. If a step fails, the
    // device name stays empty, which SetUp turns into a failed test. O_NOCTTY keeps the terminal
    // from becoming the controlling one of the test process.
    PtyInstrument() {
        _master = posix_openpt(O_RDWR | O_NOCTTY);
        if (_master >= 0 && grantpt(_master) == 0 && unlockpt(_master) == 0)
            _device = ptsname(_master);
    }
    ~PtyInstrument() { hang_up(); }
    const std::string& device() const { return _device; }
    void hang_up() {
        if (_master >= 0)
            ::close(_master);
        // Marks the descriptor as closed, so the destructor does not close it again after a test
        // has hung up by itself.
        _master = -1;
    }

    // Everything the host sent until `quiet_ms` pass without a byte.
    std::string received(int quiet_ms = 300) {
        std::string bytes;
        pollfd p{_master, POLLIN, 0};
        // The quiet time starts anew after each chunk, so a command sequence with pauses shorter
        // than that is collected whole. A hang-up without data also ends the loop.
        while (poll(&p, 1, quiet_ms) > 0 && (p.revents & POLLIN)) {
            char buf[4096];
            const ssize_t n = ::read(_master, buf, sizeof buf);
            if (n <= 0)
                break;
            bytes.append(buf, std::size_t(n));
        }
        return bytes;
    }
    // Waits for one line from the host, then answers.
    std::string answer_line(const std::string& reply) {
        // Until the host opens its end, the master reads as hung up: keep trying.
        std::string line;
        // Without a limit, a host that sends nothing would block this thread, and with it the join
        // in the test.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        pollfd p{_master, POLLIN, 0};
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < give_up) {
            char c;
            // Reading single bytes leaves whatever follows the LF in the terminal for a later
            // call.
            if (poll(&p, 1, 100) > 0 && ::read(_master, &c, 1) == 1)
                line += c;
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        send(reply);
        return line;
    }
    void send(const std::string& bytes) {
        // An empty reply plays an instrument that takes the command and stays silent.
        if (!bytes.empty())
            (void)!::write(_master, bytes.data(), bytes.size());
    }

private:
    int _master = -1;
    std::string _device;
};

struct PtyTest : ::testing::Test {
    PtyInstrument instrument;
    // Qt's port wants the thread it runs in to be known to Qt, as in the programs.
    static void SetUpTestSuite() {
        // QCoreApplication keeps references to argc and argv, so they must live as long as it
        // does. Being static, the application is also created once and stays for the whole
        // process.
        static int argc = 1;
        static char name[] = "processors_tests";
        static char* argv[] = {name, nullptr};
        static QCoreApplication app(argc, argv);
    }
    void SetUp() override { ASSERT_FALSE(instrument.device().empty()); }
};

TEST_F(PtyTest, SweepOverTheRealPort) {
    SerialPortTransport port(LinkSettings::for_port(instrument.device()));
    ASSERT_TRUE(port.open());
    SteadyClock clock;
    Journal journal;
    RecordingReport report(journal);
    SweepReader reader(port, clock, report);

    std::string line;
    // The instrument has to run beside the read, which blocks until the reply is complete or given
    // up.
    std::thread device([&] { line = instrument.answer_line(make_reply(5, "24.5;2;0;s")); });
    const SweepReadResult r =
        reader.read_sweep("9988000.0;10006000.0;1\n", SweepReadSettings::single(5));
    device.join();
    EXPECT_EQ(line, "9988000.0;10006000.0;1\n");
    ASSERT_TRUE(r.ok());
    // The fifth line of the reply holds the counts 1004 and 2004.
    EXPECT_EQ(r.phase[4], reply_decoder::phase_deg(2004));
    EXPECT_EQ(r.status_line.temperature, 24.5);
    EXPECT_TRUE(journal.console.empty());
}

TEST_F(PtyTest, HangUpWhileReadingFailsTheReadWithoutWaitingOutTheDeadline) {
    SerialPortTransport port(LinkSettings::for_port(instrument.device()));
    ASSERT_TRUE(port.open());
    SteadyClock clock;
    Journal journal;
    RecordingReport report(journal);
    SweepReader reader(port, clock, report);

    // One data line without a status line leaves the reader waiting for more when the terminal
    // closes. The result must then be a port failure and not a time-out.
    std::thread device([&] {
        instrument.answer_line("1000;2000\n");
        instrument.hang_up();
    });
    const SweepReadResult r = reader.read_sweep("1;2;1\n", SweepReadSettings::multiscan(3, 5));
    device.join();
    EXPECT_EQ(r.status, SweepStatus::port_failed);
    // The 3 given to the settings comes back as the overtone in the console line.
    EXPECT_EQ(journal.console, (std::vector<std::string>{
                                   "Info: exception at serial port read process, overtone = 3"}));
}

TEST_F(PtyTest, FirmwareQueryAndDirectCommands) {
    const LinkSettings settings = LinkSettings::for_port(instrument.device());

    std::thread answering([&] { instrument.answer_line("0.1.5\r\n"); });
    const auto answer = direct_commands::query_firmware(settings);
    answering.join();
    EXPECT_TRUE(answer.ok);
    // The count covers the raw answer: five characters and the CR LF that the version text drops.
    EXPECT_EQ(answer.bytes, 7);
    EXPECT_EQ(answer.version, "0.1.5");

    // The thread still takes the query off the terminal, or it would turn up in the commands
    // collected below. Silence is not a failure: the result is ok with zero bytes.
    std::thread silent([&] { instrument.answer_line(""); });
    const auto none = direct_commands::query_firmware(settings);
    silent.join();
    EXPECT_TRUE(none.ok);
    EXPECT_EQ(none.bytes, 0);
    EXPECT_EQ(none.version, "");

    EXPECT_TRUE(direct_commands::send_set_point(settings, 30000.0));
    EXPECT_EQ(instrument.received(), "T30000\n");
    EXPECT_TRUE(direct_commands::send_control(settings, true));
    EXPECT_EQ(instrument.received(), "X1\n");
    EXPECT_TRUE(direct_commands::send_pid(settings, 50, 500, 50, 300));
    EXPECT_EQ(instrument.received(), "C50\nP500\nI50\nD300\n");
}

TEST(DirectCommands, PidSequencePausesBeforeEveryLineAndBeforeClosing) {
    Journal journal;
    FakeClock clock(journal);
    MemoryTransport port(clock, journal);
    EXPECT_TRUE(direct_commands::send_pid(port, clock, 50.9, 1000, 200, 100));
    EXPECT_EQ(port.written, (std::vector<std::string>{"C50\n", "P1000\n", "I200\n", "D100\n"}));
    // Five pauses surround four writes. The last one comes after the final line and before the
    // close.
    EXPECT_EQ(journal.events, (std::vector<std::string>{"open", "sleep 0.1", "write", "sleep 0.1",
                                                        "write", "sleep 0.1", "write", "sleep 0.1",
                                                        "write", "sleep 0.1", "close"}));
}

// With no such device, each command must return a failed result, since an exception would end the
// test here.
TEST(DirectCommands, UnopenablePortIsReportedNotThrown) {
    const LinkSettings missing = LinkSettings::for_port("/nonexistent/ttyACM0");
    EXPECT_FALSE(direct_commands::query_firmware(missing).ok);
    EXPECT_FALSE(direct_commands::send_set_point(missing, 25000));
    EXPECT_FALSE(direct_commands::send_control(missing, false));
    EXPECT_FALSE(direct_commands::send_pid(missing, 50, 500, 50, 300));
}

} // namespace
