// Faults on demand: each one shows on the sweep it is scheduled for, and the next sweep is
// clean again.
#include <gtest/gtest.h>

#include "ptyClient.h"
#include "simHarness.h"

namespace {

using sim_harness::SimProcess;

constexpr const char* kSweep = "10000000;10000100;1\n"; // 101 points
constexpr size_t kPoints = 101;

struct FaultCase {
    const char* fault;
    int end_marks; // letters s in the two replies together
    // Checks the bytes of both replies (the faulty first, the clean second).
    std::function<void(const std::string& both, const std::vector<std::string>& pieces)> check;
};

std::string first_reply(const std::string& both) {
    return both.substr(0, both.find('s') + 1);
}

const FaultCase kFaults[] = {
    {"no-end-mark", 1,
     [](const std::string&, const std::vector<std::string>& pieces) {
         // The unterminated status line runs into the next reply's first data line.
         ASSERT_EQ(pieces.size(), 2 * kPoints + 1);
         EXPECT_EQ(std::count(pieces[kPoints].begin(), pieces[kPoints].end(), ';'), 4)
             << pieces[kPoints];
     }},
    {"too-long", 2,
     [](const std::string& both, const std::vector<std::string>&) {
         EXPECT_EQ(split_at_lf(first_reply(both)).size(), kPoints + 3);
         EXPECT_EQ(decode_sweep(first_reply(both)).problem, "");
     }},
    {"too-long=1", 2,
     [](const std::string& both, const std::vector<std::string>&) {
         EXPECT_EQ(split_at_lf(first_reply(both)).size(), kPoints + 2);
     }},
    {"fewer-lines", 2,
     [](const std::string& both, const std::vector<std::string>&) {
         EXPECT_EQ(split_at_lf(first_reply(both)).size(), kPoints + 1 - 3);
         EXPECT_EQ(decode_sweep(first_reply(both)).problem, "");
     }},
    {"garbage", 2,
     [](const std::string& both, const std::vector<std::string>&) {
         const std::string first = first_reply(both);
         EXPECT_EQ(split_at_lf(first).size(), kPoints + 1);
         EXPECT_NE(decode_sweep(first).problem.find("bad data line"), std::string::npos);
         EXPECT_TRUE(std::any_of(first.begin(), first.end(),
                                 [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; }));
     }},
    {"status-minus-one", 2,
     [](const std::string& both, const std::vector<std::string>&) {
         EXPECT_EQ(status_fields(decode_sweep(first_reply(both)).status).status, "-1");
     }},
    {"error-bits=80", 2,
     [](const std::string& both, const std::vector<std::string>&) {
         EXPECT_EQ(status_fields(decode_sweep(first_reply(both)).status).reg, 80);
     }},
    {"decimal-status", 2,
     [](const std::string& both, const std::vector<std::string>&) {
         EXPECT_EQ(status_fields(decode_sweep(first_reply(both)).status).status, "0.0");
     }},
    {"crlf", 2,
     [](const std::string& both, const std::vector<std::string>&) {
         const auto pieces = split_at_lf(first_reply(both));
         ASSERT_EQ(pieces.size(), kPoints + 1);
         for (size_t i = 0; i < kPoints; ++i)
             ASSERT_EQ(pieces[i].back(), '\r') << i;
     }},
    {"extra-fields", 2,
     [](const std::string& both, const std::vector<std::string>&) {
         const auto pieces = split_at_lf(first_reply(both));
         ASSERT_EQ(pieces.size(), kPoints + 1);
         EXPECT_EQ(std::count(pieces[0].begin(), pieces[0].end(), ';'), 2) << pieces[0];
     }},
    {"silent", 1,
     [](const std::string&, const std::vector<std::string>& pieces) {
         EXPECT_EQ(pieces.size(), kPoints + 1); // only the second sweep was answered
     }},
    {"after-end-mark", 2,
     [](const std::string& both, const std::vector<std::string>&) {
         EXPECT_EQ(both.substr(both.find('s'), 2), "s\n");
     }},
};

class SimFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SimFault, ShowsOnTheScheduledSweepOnly) {
    const auto& c = GetParam();
    SimProcess sim;
    const Status started = sim.start({"--fault", std::string(c.fault) + "@1"});
    ASSERT_TRUE(started) << started.error();
    PtyClient port(sim.device_path());
    port.send(std::string(kSweep) + kSweep);
    const std::string both = port.read_replies(c.end_marks);
    ASSERT_EQ(std::count(both.begin(), both.end(), 's'), c.end_marks) << both;
    ASSERT_EQ(both.back(), 's');
    const auto pieces = split_at_lf(both);
    c.check(both, pieces);

    // The second reply follows the first one's status line directly and is clean.
    std::string second = both.substr(both.find('s') + 1);
    if (c.end_marks == 1) {
        size_t from = 0;
        if (std::string(c.fault) == "no-end-mark") {
            for (size_t i = 0; i < kPoints; ++i)
                from = both.find('\n', from) + 1;
            for (int i = 0; i < 3; ++i)
                from = both.find(';', from) + 1;
        }
        second = both.substr(from);
    } else if (!second.empty() && second.front() == '\n') {
        second.erase(0, 1);
    }
    const auto clean = decode_sweep(second);
    EXPECT_EQ(clean.problem, "");
    EXPECT_EQ(status_fields(clean.status).status, "0");
    EXPECT_EQ(status_fields(clean.status).reg, 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, SimFault, ::testing::ValuesIn(kFaults), [](const auto& info) {
    std::string name = info.param.fault;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

TEST(SimFaultSchedule, RangesSelectTheSweepsTheyName) {
    SimProcess sim;
    const Status started =
        sim.start({"--fault", "error-bits=80@2-3", "--fault", "status-minus-one@4+"});
    ASSERT_TRUE(started) << started.error();
    PtyClient port(sim.device_path());
    std::vector<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        port.send(kSweep);
        const auto f = status_fields(decode_sweep(port.read_replies()).status);
        seen.push_back(f.status + "/" + std::to_string(f.reg));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"0/0", "0/80", "0/80", "-1/0", "-1/0"}));
}

TEST(SimFaultSchedule, BadSpecificationsAreRefusedWithAMessage) {
    for (const char* bad : {"no-such-fault", "error-bits", "too-long=x", "garbage@0", "garbage@3-2",
                            "disconnect-after=2@1"}) {
        SimProcess sim;
        EXPECT_FALSE(sim.start({"--fault", bad})) << bad;
        EXPECT_EQ(sim.wait_for_exit(), 2) << bad;
        const std::string out = sim.output();
        EXPECT_NE(out.substr(0, out.find('\n')).find("fault"), std::string::npos) << out;
    }
}

struct FirmwareCase {
    std::vector<std::string> args;
    std::string first;  // answer to the first F ("" for none)
    std::string second; // answer to the second F
};

std::string firmware_case_name(size_t index) {
    const char* names[] = {"default_version", "version_option", "wrong_once", "wrong_text",
                           "silent_once"};
    return names[index];
}

class SimFirmware : public ::testing::TestWithParam<FirmwareCase> {};

TEST_P(SimFirmware, AnswersTheVersionWithCrLf) {
    const auto& c = GetParam();
    SimProcess sim;
    const Status started = sim.start(c.args);
    ASSERT_TRUE(started) << started.error();
    PtyClient port(sim.device_path());
    // Both queries at once: a silent first answer leaves only the second in the buffer.
    port.send("F\nF\n");
    const int answers = (c.first.empty() ? 0 : 1) + 1;
    const std::string got = port.read_until([answers](const std::string& b) {
        return std::count(b.begin(), b.end(), '\n') >= answers;
    });
    EXPECT_EQ(got, c.first + c.second);
}

INSTANTIATE_TEST_SUITE_P(
    Versions, SimFirmware,
    ::testing::Values(FirmwareCase{{}, "0.1.5\r\n", "0.1.5\r\n"},
                      FirmwareCase{{"--firmware", "0.2.0"}, "0.2.0\r\n", "0.2.0\r\n"},
                      FirmwareCase{{"--fault", "wrong-firmware@1"}, "0.1.4\r\n", "0.1.5\r\n"},
                      FirmwareCase{{"--fault", "wrong-firmware=9.9"}, "9.9\r\n", "9.9\r\n"},
                      FirmwareCase{{"--fault", "silent-firmware@1"}, "", "0.1.5\r\n"}),
    [](const auto& info) { return firmware_case_name(info.index); });

} // namespace
