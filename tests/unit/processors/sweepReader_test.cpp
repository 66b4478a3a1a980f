#include "processors/sweepReader.h"

#include "linkFakes.h"

#include <gtest/gtest.h>

namespace {

using Events = std::vector<std::string>;

struct SweepReaderTest : ::testing::Test {
    Journal journal;
    FakeClock clock{journal};
    MemoryTransport port{clock, journal};
    RecordingReport report{journal};
    SweepReader reader{port, clock, report};
    const std::string command = "9988000.0;10006000.0;1\n";
    static constexpr int samples = 6;

    double started = clock.now();
    double elapsed() { return clock.now() - started; }
};

TEST_F(SweepReaderTest, GoodReplyPausesAfterWriteAndEndMark) {
    for (const auto& [settings, pause] :
         {std::pair{SweepReadSettings::single(samples), "sleep 0.2"},
          std::pair{SweepReadSettings::multiscan(3, samples), "sleep 0.05"}}) {
        journal = {};
        port.arrive(0.3, make_reply(samples - 1, "25.0;1;0;"));
        port.arrive(0.6, "s");
        const SweepReadResult r = reader.read_sweep(command, settings);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(port.written.back(), command);
        EXPECT_EQ(journal.events, (Events{"write", "sleep 0.1", pause}));
        EXPECT_EQ(r.data_lines, samples - 1);
        EXPECT_EQ(r.magnitude[samples - 1], 0.0);
        EXPECT_EQ(r.status_line.temperature, 25.0);
        EXPECT_TRUE(journal.console.empty());
    }
}

TEST_F(SweepReaderTest, ErrorRegisterIsReportedOnConsoleOnly) {
    port.arrive(0.1, make_reply(samples, "25.0;2;80;s"));
    const SweepReadResult r = reader.read_sweep(command, SweepReadSettings::single(samples));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(journal.console,
              (Events{"WARNING: MTD415T Temperature control error:  No Sensor detected",
                      "WARNING: MTD415T Temperature control error:  TEC mispoled"}));
    EXPECT_TRUE(journal.log.empty());
}

TEST_F(SweepReaderTest, DeadlineCountsFromBeforeTheWrite) {
    // The write itself takes 0.3 s and the pause after it 0.1 s: both count, so a reply
    // 3.75 s after the write (4.05 s after t0) is too late.
    port.write_takes = 0.3;
    port.arrive(3.75, make_reply(samples));
    const SweepReadResult r = reader.read_sweep(command, SweepReadSettings::single(samples));
    EXPECT_EQ(r.status, SweepStatus::timed_out);
    // Gave up on the first pass after 4.0 s, then 0.5 s, discard, 0.5 s.
    EXPECT_GT(elapsed(), 4.0 + 1.0);
    EXPECT_LT(elapsed(), 4.0 + 1.0 + 0.01);
    EXPECT_EQ(journal.events, (Events{"write", "sleep 0.1", "sleep 0.5", "discard", "sleep 0.5"}));
    EXPECT_EQ(journal.console, (Events{"Info: timeout on serial read"}));
    EXPECT_EQ(r.magnitude, std::vector<double>(samples, 0.0));
}

TEST_F(SweepReaderTest, ReplyJustInsideDeadlineIsRead) {
    port.write_takes = 0.3;
    port.arrive(3.65, make_reply(samples));
    EXPECT_TRUE(reader.read_sweep(command, SweepReadSettings::single(samples)).ok());
}

TEST_F(SweepReaderTest, EndMarkTestComesBeforeDeadlineTest) {
    // The wait oversleeps past the deadline; the end mark that arrived meanwhile wins.
    port.deaf = true;
    port.arrive(3.5, make_reply(samples));
    const SweepReadResult r = reader.read_sweep(command, SweepReadSettings::single(samples));
    EXPECT_TRUE(r.ok());
    EXPECT_GT(elapsed(), 4.0);
}

TEST_F(SweepReaderTest, MultiscanTimeoutNamesTheOvertone) {
    EXPECT_EQ(reader.read_sweep(command, SweepReadSettings::multiscan(2, samples)).status,
              SweepStatus::timed_out);
    EXPECT_EQ(journal.console, (Events{"Info: timeout at overtone index =  2"}));
}

TEST_F(SweepReaderTest, TooLongReplyDiscardsBuffersAndFails) {
    for (const auto& [settings, console] :
         {std::pair{SweepReadSettings::single(samples),
                    Events{"Info: exceed read buffer length =  9"}},
          std::pair{SweepReadSettings::multiscan(4, samples),
                    Events{"Info: exceed read buffer length =  9",
                           "Info: current overtone index =  4"}}}) {
        journal = {};
        port.arrive(0.2, make_reply(samples + 2));
        const SweepReadResult r = reader.read_sweep(command, settings);
        EXPECT_EQ(r.status, SweepStatus::too_long);
        EXPECT_EQ(r.pieces, samples + 3);
        EXPECT_EQ(r.magnitude, std::vector<double>(samples, 0.0));
        EXPECT_EQ(journal.events,
                  (Events{"write", "sleep 0.1",
                          settings.caller == SweepCaller::single ? "sleep 0.2" : "sleep 0.05",
                          "sleep 0.5", "discard", "sleep 0.5"}));
        EXPECT_EQ(journal.console, console);
        EXPECT_TRUE(journal.log.empty());
    }
}

TEST_F(SweepReaderTest, ConversionFailureIsLoggedAndKeepsBuffers) {
    // Decimal control status: fine for multiscan, a conversion failure for single.
    port.arrive(0.1, make_reply(samples, "25.0;1.0;0;s"));
    const SweepReadResult single = reader.read_sweep(command, SweepReadSettings::single(samples));
    EXPECT_EQ(single.status, SweepStatus::not_convertible);
    EXPECT_EQ(single.magnitude, std::vector<double>(samples, 0.0));
    EXPECT_EQ(journal.console, (Events{"Info: exception at serial port read process"}));
    EXPECT_EQ(journal.log, (Events{"Info: exception at serial port read process"}));
    EXPECT_EQ(std::count(journal.events.begin(), journal.events.end(), "discard"), 0);

    journal = {};
    port.arrive(0.1, make_reply(samples, "25.0;1.0;0;s"));
    EXPECT_TRUE(reader.read_sweep(command, SweepReadSettings::multiscan(1, samples)).ok());

    journal = {};
    port.arrive(0.1, make_reply(samples, "25.0;1;zero;s"));
    EXPECT_EQ(reader.read_sweep(command, SweepReadSettings::multiscan(1, samples)).status,
              SweepStatus::not_convertible);
    EXPECT_EQ(journal.console,
              (Events{"Info: exception at serial port read process, overtone = 1"}));
    EXPECT_EQ(journal.log, (Events{"Info: exception at serial port read process"}));
}

// A refused write reads nothing and pauses as after a time-out, so that a vanished port
// is retried about once a second instead of thousands of times.
TEST_F(SweepReaderTest, WriteFailureReadsNothingAndPauses) {
    port.fail_write = true;
    port.arrive(0.0, make_reply(samples));
    EXPECT_EQ(reader.read_sweep(command, SweepReadSettings::single(samples)).status,
              SweepStatus::write_failed);
    EXPECT_EQ(journal.console, (Events{"Info: exception at serial write fail"}));
    EXPECT_EQ(journal.log, journal.console);
    EXPECT_EQ(journal.events, (Events{"write", "sleep 0.5", "discard", "sleep 0.5"}));

    journal = {};
    EXPECT_EQ(reader.read_sweep(command, SweepReadSettings::multiscan(0, samples)).status,
              SweepStatus::write_failed);
    EXPECT_EQ(journal.console, (Events{"Info: exception serial write fail"}));
    EXPECT_EQ(journal.log, journal.console);
}

TEST_F(SweepReaderTest, PortFailureWhileReadingIsAReadException) {
    port.fail_read = true;
    const SweepReadResult r = reader.read_sweep(command, SweepReadSettings::single(samples));
    EXPECT_EQ(r.status, SweepStatus::port_failed);
    EXPECT_EQ(journal.console, (Events{"Info: exception at serial port read process"}));
    EXPECT_EQ(journal.log, journal.console);
    EXPECT_EQ(std::vector<std::string>(journal.events.end() - 3, journal.events.end()),
              (Events{"sleep 0.5", "discard", "sleep 0.5"}));
}

TEST_F(SweepReaderTest, BytesAfterTheEndMarkStayAtThePort) {
    port.arrive(0.1, make_reply(samples));
    port.arrive(0.5, "next");
    EXPECT_TRUE(reader.read_sweep(command, SweepReadSettings::single(samples)).ok());
    EXPECT_EQ(port.unread(), "next");
}

TEST_F(SweepReaderTest, SectionReadHasNoPausesAndItsOwnDeadline) {
    port.arrive(5.0, make_reply(4, "garbage;s"));
    const SweepReadResult r = reader.read_section("1000000;6000000;500\n", 10001);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.magnitude.size(), 10001u);
    EXPECT_EQ(r.data_lines, 4);
    EXPECT_EQ(journal.events, (Events{"write"}));
    EXPECT_TRUE(journal.console.empty());

    journal = {};
    started = clock.now();
    EXPECT_EQ(reader.read_section("1000000;6000000;500\n", 10001).status, SweepStatus::timed_out);
    EXPECT_GT(elapsed(), SweepReader::CALIBRATION_SECTION_DEADLINE);
    EXPECT_LT(elapsed(), SweepReader::CALIBRATION_SECTION_DEADLINE + 0.01);
    EXPECT_TRUE(journal.console.empty());
}

} // namespace
