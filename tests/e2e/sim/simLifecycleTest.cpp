// The port's life: successive opens and closes by the host, a host that goes away in the
// middle of a reply, the device vanishing, the link and the signals that end the simulator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ptyClient.h"
#include "simHarness.h"

namespace {

namespace fs = std::filesystem;
using sim_harness::SimProcess;

// The predicate is met as soon as the text holds a newline anywhere, not only at its end. Callers
// compare the whole returned text, so stray bytes ahead of the awaited line fail the test too.
std::string read_line(PtyClient& port) {
    return port.read_until([](const std::string& b) { return b.find('\n') != b.npos; });
}

TEST(SimPort, ServesSuccessiveOpensAndCloses) {
    SimProcess sim;
    const Status started = sim.start();
    ASSERT_TRUE(started) << started.error();
    for (int cycle = 1; cycle <= 4; ++cycle) {
        PtyClient port(sim.device_path());
        ASSERT_TRUE(port.is_open()) << cycle;
        port.send("10000000;10000100;1\n");
        // Both ends of the range are answered: 100 Hz at a 1 Hz step is 101 points.
        EXPECT_EQ(decode_sweep(port.read_replies()).db.size(), 101u) << cycle;
        port.send("F\n");
        EXPECT_EQ(read_line(port), "0.1.5\r\n") << cycle;
        port.close();
        // The output is cumulative, so the nth close needs n matches. With a count of 1, the first
        // close would satisfy every later cycle, and the next open could come before this close
        // was noticed.
        ASSERT_TRUE(sim.wait_for_output("port closed by host", cycle)) << sim.output();
    }
}

TEST(SimPort, ReplyCutShortByACloseLeavesNothingForTheNextOpen) {
    SimProcess sim;
    const Status started = sim.start();
    ASSERT_TRUE(started) << started.error();
    {
        PtyClient port(sim.device_path());
        // The F queued behind the sweep is answered into a closed port: lost, not kept.
        port.send("9988000.0;10006000.0;1\nF\n");
        // Take a part of the 18001 lines, then go away.
        EXPECT_GE(port.read_until([](const std::string& b) { return b.size() > 1000; }).size(),
                  1000u);
    }
    // The close has to be logged before the port is opened again, or the second client could meet
    // the rest of the first reply.
    ASSERT_TRUE(sim.wait_for_output("port closed by host")) << sim.output();
    PtyClient port(sim.device_path());
    port.send("10000000;10000010;1\n");
    const auto sweep = decode_sweep(port.read_replies());
    EXPECT_EQ(sweep.problem, "");
    // Ten steps give 11 points; leftovers of the long sweep or of F would upset the count or the
    // decoding.
    EXPECT_EQ(sweep.db.size(), 11u);
}

TEST(SimPort, CommandsWrittenJustBeforeACloseAreCarriedOut) {
    SimProcess sim;
    const Status started = sim.start();
    ASSERT_TRUE(started) << started.error();
    {
        PtyClient port(sim.device_path());
        port.send("T24000\nX1\n");
    }
    // Waiting for the logged command shows that X1 was read although its sender had already gone.
    // The log line depends on the verbose option, which is on by default.
    ASSERT_TRUE(sim.wait_for_output("< X1")) << sim.output();
    PtyClient port(sim.device_path());
    port.send("10000000;10000010;1\n");
    // Control is off, status 0, at power-up, so a 1 here can only come from the X1 sent before the
    // close.
    EXPECT_EQ(status_fields(decode_sweep(port.read_replies()).status).status, "1");
}

TEST(SimPort, DisconnectAfterTheNthSweepEndsTheDevice) {
    SimProcess sim;
    const Status started = sim.start({"--fault", "disconnect-after=2"}, sim_harness::with_link());
    ASSERT_TRUE(started) << started.error();
    PtyClient port(sim.link_path());
    for (int i = 0; i < 2; ++i) {
        port.send("10000000;10000100;1\n");
        EXPECT_EQ(decode_sweep(port.read_replies()).problem, "") << i;
    }
    EXPECT_TRUE(port.hung_up());
    EXPECT_EQ(sim.wait_for_exit(), 0);
    // symlink_status looks at the link itself. A plain exists would follow it to the vanished
    // device and report false even if the dangling link had been left behind.
    EXPECT_FALSE(fs::exists(fs::symlink_status(sim.link_path())));
}

class SimSignal : public ::testing::TestWithParam<int> {};

TEST_P(SimSignal, EndsCleanlyAndRemovesItsLink) {
    SimProcess sim;
    // A stale link from an earlier run is replaced; its folder already exists then.
    fs::create_directories(sim.work_dir() + "/dev");
    // The target does not exist, so the simulator has to cope with a dangling link, which a check
    // that follows links would miss.
    fs::create_symlink("/nonexistent/pts/99", sim.work_dir() + "/dev/ttyACM0");
    const Status started = sim.start({}, sim_harness::with_link());
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(fs::read_symlink(sim.link_path()), fs::path(sim.device_path()));
    {
        PtyClient port(sim.link_path());
        ASSERT_TRUE(port.is_open());
        port.send("F\n");
        EXPECT_EQ(read_line(port), "0.1.5\r\n");
    }
    // A process killed by the signal would give 128 plus its number, 143 for SIGTERM or 130 for
    // SIGINT, so 0 shows that the simulator caught it and exited normally.
    EXPECT_EQ(sim.stop(GetParam()), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(sim.link_path())));
    EXPECT_NE(sim.output().find("velmora-sim: stopped"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, SimSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

TEST(SimLink, ParentFoldersAreCreatedAndARealFileIsNotReplaced) {
    SimProcess fresh;
    const Status started = fresh.start({}, sim_harness::with_link());
    ASSERT_TRUE(started) << started.error();
    EXPECT_TRUE(fs::is_symlink(fresh.link_path()));

    SimProcess blocked;
    fs::create_directories(blocked.work_dir() + "/dev");
    { std::ofstream(blocked.work_dir() + "/dev/ttyACM0") << "not a link"; }
    EXPECT_FALSE(blocked.start({}, sim_harness::with_link()));
    // start has normally reaped the child already while waiting for the device line; wait_for_exit
    // then hands back the stored exit code.
    EXPECT_EQ(blocked.wait_for_exit(), 1);
    EXPECT_TRUE(fs::is_regular_file(blocked.work_dir() + "/dev/ttyACM0"));
}

} // namespace
