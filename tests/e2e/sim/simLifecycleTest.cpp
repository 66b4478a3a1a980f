// The port's life: successive opens and closes by the host, a host that goes away in the
// middle of a reply, the device vanishing, the link and the signals that end the simulator.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ptyClient.h"
#include "simHarness.h"

namespace {

namespace fs = std::filesystem;
using SimHarness::SimProcess;

std::string readLine(PtyClient& port) {
    return port.readUntil([](const std::string& b) { return b.find('\n') != b.npos; });
}

TEST(SimPort, ServesSuccessiveOpensAndCloses) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.error();
    for (int cycle = 1; cycle <= 4; ++cycle) {
        PtyClient port(sim.devicePath());
        ASSERT_TRUE(port.isOpen()) << cycle;
        port.send("10000000;10000100;1\n");
        EXPECT_EQ(decodeSweep(port.readReplies()).db.size(), 101u) << cycle;
        port.send("F\n");
        EXPECT_EQ(readLine(port), "0.1.5\r\n") << cycle;
        port.close();
        ASSERT_TRUE(sim.waitForOutput("port closed by host", cycle)) << sim.output();
    }
}

TEST(SimPort, ReplyCutShortByACloseLeavesNothingForTheNextOpen) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.error();
    {
        PtyClient port(sim.devicePath());
        // The F queued behind the sweep is answered into a closed port: lost, not kept.
        port.send("9988000.0;10006000.0;1\nF\n");
        // Take a part of the 18001 lines, then go away.
        EXPECT_GE(port.readUntil([](const std::string& b) { return b.size() > 1000; }).size(),
                  1000u);
    }
    ASSERT_TRUE(sim.waitForOutput("port closed by host")) << sim.output();
    PtyClient port(sim.devicePath());
    port.send("10000000;10000010;1\n");
    const auto sweep = decodeSweep(port.readReplies());
    EXPECT_EQ(sweep.problem, "");
    EXPECT_EQ(sweep.db.size(), 11u);
}

TEST(SimPort, CommandsWrittenJustBeforeACloseAreCarriedOut) {
    SimProcess sim;
    ASSERT_TRUE(sim.start()) << sim.error();
    {
        PtyClient port(sim.devicePath());
        port.send("T24000\nX1\n");
    }
    ASSERT_TRUE(sim.waitForOutput("< X1")) << sim.output();
    PtyClient port(sim.devicePath());
    port.send("10000000;10000010;1\n");
    EXPECT_EQ(statusFields(decodeSweep(port.readReplies()).status).status, "1");
}

TEST(SimPort, DisconnectAfterTheNthSweepEndsTheDevice) {
    SimProcess sim;
    ASSERT_TRUE(sim.start({"--fault", "disconnect-after=2"}, SimHarness::withLink()))
        << sim.error();
    PtyClient port(sim.linkPath());
    for (int i = 0; i < 2; ++i) {
        port.send("10000000;10000100;1\n");
        EXPECT_EQ(decodeSweep(port.readReplies()).problem, "") << i;
    }
    EXPECT_TRUE(port.hungUp());
    EXPECT_EQ(sim.waitForExit(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(sim.linkPath())));
}

class SimSignal : public ::testing::TestWithParam<int> {};

TEST_P(SimSignal, EndsCleanlyAndRemovesItsLink) {
    SimProcess sim;
    // A stale link from an earlier run is replaced; its folder already exists then.
    fs::create_directories(sim.workDir() + "/dev");
    fs::create_symlink("/nonexistent/pts/99", sim.workDir() + "/dev/ttyACM0");
    ASSERT_TRUE(sim.start({}, SimHarness::withLink())) << sim.error();
    EXPECT_EQ(fs::read_symlink(sim.linkPath()), fs::path(sim.devicePath()));
    {
        PtyClient port(sim.linkPath());
        ASSERT_TRUE(port.isOpen());
        port.send("F\n");
        EXPECT_EQ(readLine(port), "0.1.5\r\n");
    }
    EXPECT_EQ(sim.stop(GetParam()), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(sim.linkPath())));
    EXPECT_NE(sim.output().find("velmora-sim: stopped"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Signals, SimSignal, ::testing::Values(SIGTERM, SIGINT),
                         [](const auto& info) {
                             return std::string(info.param == SIGTERM ? "SIGTERM" : "SIGINT");
                         });

TEST(SimLink, ParentFoldersAreCreatedAndARealFileIsNotReplaced) {
    SimProcess fresh;
    ASSERT_TRUE(fresh.start({}, SimHarness::withLink())) << fresh.error();
    EXPECT_TRUE(fs::is_symlink(fresh.linkPath()));

    SimProcess blocked;
    fs::create_directories(blocked.workDir() + "/dev");
    { std::ofstream(blocked.workDir() + "/dev/ttyACM0") << "not a link"; }
    EXPECT_FALSE(blocked.start({}, SimHarness::withLink()));
    EXPECT_EQ(blocked.waitForExit(), 1);
    EXPECT_TRUE(fs::is_regular_file(blocked.workDir() + "/dev/ttyACM0"));
}

} // namespace
