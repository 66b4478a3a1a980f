// Faults on demand: each one shows on the sweep it is scheduled for, and the next sweep is
// clean again.
#include <gtest/gtest.h>

#include "ptyClient.h"
#include "simHarness.h"

namespace {

using sim_harness::SimProcess;

// Start, stop and step, both ends measured: (10000100 - 10000000) / 1 + 1 = 101 data lines, so a
// regular reply splits at LF into kPoints + 1 = 102 pieces, the status line last.
constexpr const char* kSweep = "10000000;10000100;1\n"; // 101 points
constexpr size_t kPoints = 101;

// `fault` carries no schedule; the test appends "@1" to it, so an entry must not bring its own.
struct FaultCase {
    const char* fault;
    // Tells the test when to stop reading and how to find the second reply. It is 1 where the
    // first reply has no s; too high a value would keep the read waiting until its time-out.
    int end_marks; // letters s in the two replies together
    // Checks the bytes of both replies (the faulty first, the clean second).
    std::function<void(const std::string& both, const std::vector<std::string>& pieces)> check;
};

// Ends with the first s. Where the first reply has none, that s belongs to the second reply, so
// the entries with one end mark work on the pieces instead.
std::string first_reply(const std::string& both) {
    return both.substr(0, both.find('s') + 1);
}

const FaultCase kFaults[] = {
    {"no-end-mark", 1,
     [](const std::string&, const std::vector<std::string>& pieces) {
         // The unterminated status line runs into the next reply's first data line.
         ASSERT_EQ(pieces.size(), 2 * kPoints + 1);
         // Three separators come from the status line and one from the data line glued to it. That
         // merged piece also explains the total of 203: 101 data lines, the merged one, 100 data
         // lines and the last status line.
         EXPECT_EQ(std::count(pieces[kPoints].begin(), pieces[kPoints].end(), ';'), 4)
             << pieces[kPoints];
     }},
    {"too-long", 2,
     [](const std::string& both, const std::vector<std::string>&) {
         // Two surplus data lines unless the fault names a number: 101 + 2 + the status line = 104
         // pieces. They follow the grammar, so only the count gives them away.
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
         // The cast is needed because a plain char may be signed, and then no byte would compare
         // as 0x80 or more.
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
         // Compared as text, since a number would not tell "0.0" from "0".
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
         // A regular data line has one separator.
         EXPECT_EQ(std::count(pieces[0].begin(), pieces[0].end(), ';'), 2) << pieces[0];
     }},
    {"silent", 1,
     [](const std::string&, const std::vector<std::string>& pieces) {
         EXPECT_EQ(pieces.size(), kPoints + 1); // only the second sweep was answered
     }},
    {"after-end-mark", 2,
     [](const std::string& both, const std::vector<std::string>&) {
         // The stray LF sits between the two replies; the test drops it before it decodes the
         // second.
         EXPECT_EQ(both.substr(both.find('s'), 2), "s\n");
     }},
    {"reading", 2,
     [](const std::string& both, const std::vector<std::string>& pieces) {
         // The line hit is 101 / 4 = 25. Five digits still pass parse_data_line, which takes up to
         // six, so it is the 4095 limit that reports the count.
         EXPECT_EQ(pieces[kPoints / 4].substr(0, 6), "99999;");
         EXPECT_EQ(decode_sweep(first_reply(both)).problem,
                   "count beyond 12 bits in line " + std::to_string(kPoints / 4));
     }},
    {"reading=5000", 2,
     [](const std::string&, const std::vector<std::string>& pieces) {
         EXPECT_EQ(pieces[kPoints / 4].substr(0, 5), "5000;");
     }},
    {"temperature=nan", 2,
     [](const std::string& both, const std::vector<std::string>&) {
         // decode_sweep stores the status line before matching it, so the text is available
         // although "nan" does not fit the pattern.
         const std::string status = decode_sweep(first_reply(both)).status;
         EXPECT_EQ(status.substr(0, 4), "nan;") << status;
         EXPECT_EQ(status.back(), 's');
     }},
};

class SimFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(SimFault, ShowsOnTheScheduledSweepOnly) {
    const auto& c = GetParam();
    SimProcess sim;
    const Status started = sim.start({"--fault", std::string(c.fault) + "@1"});
    ASSERT_TRUE(started) << started.error();
    PtyClient port(sim.device_path());
    // Both commands go out before anything is read, because a silent first sweep gives no reply to
    // wait for.
    port.send(std::string(kSweep) + kSweep);
    const std::string both = port.read_replies(c.end_marks);
    // A read that timed out ends here, before the checks index into pieces that may not exist.
    ASSERT_EQ(std::count(both.begin(), both.end(), 's'), c.end_marks) << both;
    ASSERT_EQ(both.back(), 's');
    const auto pieces = split_at_lf(both);
    // A failed ASSERT inside the check returns from the lambda only, so the second reply is still
    // examined.
    c.check(both, pieces);

    // The second reply follows the first one's status line directly and is clean.
    std::string second = both.substr(both.find('s') + 1);
    // With one end mark the text after the first s is empty, so the start of the second reply is
    // found another way. For "silent" it is the very beginning of the buffer.
    if (c.end_marks == 1) {
        size_t from = 0;
        if (std::string(c.fault) == "no-end-mark") {
            // Skips the 101 data lines, then the three separators of the unterminated status line;
            // the second reply starts right behind the third.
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
    // Test names may hold only letters, digits and underscores and must differ: "too-long=1"
    // becomes "too_long_1", apart from "too_long".
    std::string name = info.param.fault;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch)))
            ch = '_';
    return name;
});

// A device stuck in its send loop: data lines and no end mark for as long as the host listens,
// until it sends again; what it sends next is answered as usual.
TEST(SimFaultFlood, DataLinesWithoutEndUntilTheHostSendsAgain) {
    SimProcess sim;
    const Status started = sim.start({"--fault", "flood@1"});
    ASSERT_TRUE(started) << started.error();
    PtyClient port(sim.device_path());
    port.send(kSweep);
    // Far more than a 101-point reply, and still coming.
    const std::size_t plenty = 4 << 20;
    // The buffer grows by whole chunks and may overshoot, hence the comparison with >=.
    const std::string flood =
        port.read_until([&](const std::string& b) { return b.size() >= plenty; });
    ASSERT_GE(flood.size(), plenty);
    EXPECT_EQ(flood.find('s'), std::string::npos) << "no end mark";
    const auto lines = split_at_lf(flood);
    int mag = 0, ph = 0;
    // A sample of the lines is enough for this volume. The last piece is left out because the read
    // may have cut it.
    for (std::size_t i = 0; i + 1 < lines.size(); i += 997)
        ASSERT_TRUE(parse_data_line(lines[i], mag, ph)) << i << ": " << lines[i];

    port.send(kSweep);
    const std::string rest = port.read_replies();
    ASSERT_EQ(rest.back(), 's');
    // The clean reply is the last kPoints + 1 pieces; the flood's tail may come before it.
    const auto pieces = split_at_lf(rest);
    // Also keeps the unsigned subtraction below from wrapping around.
    ASSERT_GE(pieces.size(), kPoints + 1);
    std::string reply;
    // LF goes back between the pieces but not after the last, so that decode_sweep again finds the
    // status line at the end.
    for (std::size_t i = pieces.size() - kPoints - 1; i < pieces.size(); ++i)
        reply += pieces[i] + (i + 1 < pieces.size() ? "\n" : "");
    EXPECT_EQ(decode_sweep(reply).problem, "");
}

TEST(SimFaultSchedule, RangesSelectTheSweepsTheyName) {
    SimProcess sim;
    // Sweeps count from 1, "2-3" includes both ends and "4+" has no end. One sweep is sent at a
    // time, so entry i of `seen` belongs to sweep i + 1.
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
    // Among them an unknown name, missing or malformed values, sweep 0 and a range that runs
    // backwards.
    for (const char* bad :
         {"no-such-fault", "error-bits", "too-long=x", "garbage@0", "garbage@3-2",
          "disconnect-after=2@1", "temperature", "temperature=1;2", "reading=-5"}) {
        SimProcess sim;
        EXPECT_FALSE(sim.start({"--fault", bad})) << bad;
        EXPECT_EQ(sim.wait_for_exit(), 2) << bad;
        const std::string out = sim.output();
        // The first line of output must itself mention the fault; a mention further down does not
        // count.
        EXPECT_NE(out.substr(0, out.find('\n')).find("fault"), std::string::npos) << out;
    }
}

struct FirmwareCase {
    std::vector<std::string> args;
    std::string first;  // answer to the first F ("" for none)
    std::string second; // answer to the second F
};

std::string firmware_case_name(size_t index) {
    // Matched by position to the Values list below: a case added or moved there needs the same
    // change here, or the index names the wrong case or runs past the array.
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
    // One LF ends each answer, so an empty `first` lowers the number to wait for from 2 to 1.
    const int answers = (c.first.empty() ? 0 : 1) + 1;
    const std::string got = port.read_until([answers](const std::string& b) {
        return std::count(b.begin(), b.end(), '\n') >= answers;
    });
    // Exact equality covers the order of the answers, their CRLF and the absence of other bytes.
    EXPECT_EQ(got, c.first + c.second);
}

// With "@1" only the first query is affected and the second gets the default 0.1.5;
// "wrong-firmware=9.9" has no schedule and changes both.
INSTANTIATE_TEST_SUITE_P(
    Versions, SimFirmware,
    ::testing::Values(FirmwareCase{{}, "0.1.5\r\n", "0.1.5\r\n"},
                      FirmwareCase{{"--firmware", "0.2.0"}, "0.2.0\r\n", "0.2.0\r\n"},
                      FirmwareCase{{"--fault", "wrong-firmware@1"}, "0.1.4\r\n", "0.1.5\r\n"},
                      FirmwareCase{{"--fault", "wrong-firmware=9.9"}, "9.9\r\n", "9.9\r\n"},
                      FirmwareCase{{"--fault", "silent-firmware@1"}, "", "0.1.5\r\n"}),
    [](const auto& info) { return firmware_case_name(info.index); });

} // namespace
