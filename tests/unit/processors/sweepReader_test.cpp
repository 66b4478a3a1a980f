#include "device/sweepReader.h"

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
        port.arrive(0.3, make_reply(samples, "25.0;1;0;"));
        port.arrive(0.6, "s");
        const SweepReadResult r = reader.read_sweep(command, settings);
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(port.written.back(), command);
        EXPECT_EQ(journal.events, (Events{"write", "sleep 0.1", pause}));
        EXPECT_EQ(r.data_lines, samples);
        EXPECT_EQ(r.magnitude[samples - 1], reply_decoder::magnitude_db(1000 + samples - 1));
        EXPECT_EQ(r.status_line.temperature, 25.0);
        EXPECT_TRUE(journal.console.empty());
        EXPECT_TRUE(journal.log.empty());
    }
}

// A missing line would leave a 0 dB point, far above the baseline, that pulls the
// resonance to the end of the window: such a reply is a failed read, told and logged,
// without a pause or a buffer reset since the reply itself ended properly.
TEST_F(SweepReaderTest, ShortReplyIsAFailedRead) {
    const struct {
        SweepReadSettings settings;
        int missing;
        const char* line;
    } cases[] = {
        {SweepReadSettings::single(samples), 1, "Info: short reply: 5 of 6 data lines"},
        {SweepReadSettings::single(samples), 3, "Info: short reply: 3 of 6 data lines"},
        {SweepReadSettings::multiscan(2, samples), 1,
         "Info: short reply: 5 of 6 data lines, overtone = 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        journal = {};
        port.arrive(0.1, make_reply(samples - c.missing));
        const SweepReadResult r = reader.read_sweep(command, c.settings);
        EXPECT_EQ(r.status, SweepStatus::short_reply);
        EXPECT_TRUE(r.is_short());
        EXPECT_EQ(r.data_lines, samples - c.missing);
        EXPECT_EQ(r.magnitude, std::vector<double>(samples, 0.0)) << "nothing to analyse";
        EXPECT_EQ(journal.console, Events{c.line});
        EXPECT_EQ(journal.log, Events{c.line});
        EXPECT_EQ(std::count(journal.events.begin(), journal.events.end(), "discard"), 0);
    }
}

// A reading the converter cannot give or a temperature no sensor reads is refused like a short
// reply: failed, told with its reason and logged, nothing to analyse, no buffer reset.
TEST_F(SweepReaderTest, ImpossibleValueIsAFailedRead) {
    const struct {
        SweepReadSettings settings;
        std::string reply;
        const char* line;
    } cases[] = {
        {SweepReadSettings::single(samples), "99999;2000\n" + make_reply(samples - 1),
         "Info: impossible value in the reply: data line 0 reads 99999.0, outside the "
         "converter's 0..4095"},
        {SweepReadSettings::multiscan(2, samples), make_reply(samples, "nan;1;0;s"),
         "Info: impossible value in the reply: temperature nan C is no sensor reading "
         "(-100.0..250.0 C), overtone = 2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        journal = {};
        port.arrive(0.1, c.reply);
        const SweepReadResult r = reader.read_sweep(command, c.settings);
        EXPECT_EQ(r.status, SweepStatus::impossible);
        EXPECT_TRUE(r.is_doubtful());
        EXPECT_EQ(r.magnitude, std::vector<double>(samples, 0.0)) << "nothing to analyse";
        EXPECT_EQ(journal.console, Events{c.line});
        EXPECT_EQ(journal.log, Events{c.line});
        EXPECT_EQ(std::count(journal.events.begin(), journal.events.end(), "discard"), 0);
    }
}

// A device that floods without an end mark: the reader stops taking bytes once the reply is
// longer than the plan allows, long before the deadline, and fails the sweep as a too long
// one. What it holds stays within one arrival of the bound, however much more is coming.
TEST_F(SweepReaderTest, FloodIsCutAtTheLongestReplyThePlanAllows) {
    const std::string chunk(4000, '7'); // "7777…": no LF, no end mark
    const std::size_t limit = reply_decoder::max_reply_bytes(samples);
    for (const auto& [settings, suffix] :
         {std::pair{SweepReadSettings::single(samples), ""},
          std::pair{SweepReadSettings::multiscan(3, samples), ", overtone = 3"}}) {
        journal = {};
        port.delivered = 0;
        started = clock.now();
        for (int i = 0; i < 1000; ++i)
            port.arrive(0.2 + 0.001 * i, chunk); // 4 MB within a second, after the write pause
        const SweepReadResult r = reader.read_sweep(command, settings);
        EXPECT_EQ(r.status, SweepStatus::too_long);
        EXPECT_LE(port.delivered, limit + chunk.size());
        EXPECT_GT(port.delivered, limit);
        const std::string line =
            "Info: reply longer than the sweep allows: " + std::to_string(port.delivered) +
            " bytes read, at most " + std::to_string(limit) + " expected" + suffix;
        EXPECT_EQ(journal.console, Events{line});
        EXPECT_EQ(journal.log, Events{line});
        EXPECT_EQ(std::vector<std::string>(journal.events.end() - 3, journal.events.end()),
                  (Events{"sleep 0.5", "discard", "sleep 0.5"}));
        EXPECT_LT(elapsed(), 0.2 + 0.01 + 1.0 + 0.01) << "cut on arrival, not at the deadline";
    }

    // A calibration section the same, with the reason for the calibration's own words.
    journal = {};
    port.delivered = 0;
    for (int i = 0; i < 1000; ++i)
        port.arrive(0.001 * i, chunk);
    const SweepReadResult section = reader.read_section("1000000;6000000;500\n", samples);
    EXPECT_EQ(section.status, SweepStatus::too_long);
    EXPECT_LE(port.delivered, limit + chunk.size());
    EXPECT_NE(section.reason.find("reply longer than the sweep allows"), std::string::npos);
    EXPECT_TRUE(journal.console.empty());
}

// Every sweep shows the set bits on the console; the log gets them when the register
// changes, so a lasting fault leaves one record instead of one per sweep. A control error
// (status -1) is logged once when it appears.
TEST_F(SweepReaderTest, ControllerErrorsReachTheLogWhenTheyChange) {
    const std::string sensor = "WARNING: MTD415T Temperature control error:  No Sensor detected";
    const std::string mispoled = "WARNING: MTD415T Temperature control error:  TEC mispoled";
    const std::string reset = "WARNING: temperature control error: the controller must be reset";
    const struct {
        const char* status;
        Events console, log;
    } sweeps[] = {
        {"25.0;2;80;s", {sensor, mispoled}, {sensor, mispoled}},
        {"25.0;2;80;s", {sensor, mispoled}, {}},
        {"25.0;2;16;s", {sensor}, {sensor}},
        {"25.0;-1;0;s", {}, {reset}},
        {"25.0;-1;0;s", {}, {}},
        {"25.0;2;80;s", {sensor, mispoled}, {sensor, mispoled}},
        {"25.0;-1;1;s", {}, {reset}},
    };
    for (const auto& sweep : sweeps) {
        SCOPED_TRACE(sweep.status);
        journal = {};
        port.arrive(0.1, make_reply(samples, sweep.status));
        ASSERT_TRUE(reader.read_sweep(command, SweepReadSettings::single(samples)).ok());
        EXPECT_EQ(journal.console, sweep.console);
        EXPECT_EQ(journal.log, sweep.log);
    }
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
    EXPECT_EQ(journal.log, journal.console);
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
    EXPECT_EQ(journal.log, journal.console);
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
        EXPECT_EQ(journal.log, console);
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
    port.arrive(5.0, make_reply(8, "garbage;s"));
    const SweepReadResult r = reader.read_section("1000000;6000000;500\n", 8);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.magnitude.size(), 8u);
    EXPECT_EQ(r.data_lines, 8);
    EXPECT_EQ(journal.events, (Events{"write"}));
    EXPECT_TRUE(journal.console.empty());

    // A short section is told apart from the other failures: the calibration repeats it.
    journal = {};
    port.arrive(0.1, make_reply(7, "garbage;s"));
    const SweepReadResult short_section = reader.read_section("1000000;6000000;500\n", 8);
    EXPECT_TRUE(short_section.is_short());
    EXPECT_FALSE(short_section.is_value_error());
    EXPECT_EQ(short_section.data_lines, 7);
    EXPECT_EQ(short_section.magnitude, std::vector<double>(8, 0.0));
    EXPECT_TRUE(journal.console.empty());

    journal = {};
    started = clock.now();
    EXPECT_EQ(reader.read_section("1000000;6000000;500\n", 10001).status, SweepStatus::timed_out);
    EXPECT_GT(elapsed(), SweepReader::CALIBRATION_SECTION_DEADLINE);
    EXPECT_LT(elapsed(), SweepReader::CALIBRATION_SECTION_DEADLINE + 0.01);
    EXPECT_TRUE(journal.console.empty());
}

} // namespace
