/*
 * Reads sweeps and sends direct commands over a pseudo-terminal to a running velmora-sim, then
 * checks the decoded data, the console messages and the commands the simulator says it received.
 * Each test starts its simulator through SimTest, builds a LinkSession on the device path, opens
 * the port and then sweeps; the firmware and direct commands take link settings instead of an open
 * session. Faults are requested on the simulator's command line, where a suffix such as @1 picks
 * the sweep or query they hit, so the number and order of calls in a test matter. The last tests
 * follow the simulator's link through the port list, in this process and through velmora-cli.
 */
#include "device/deviceLink.h"
#include "device/directCommands.h"
#include "device/linkCommands.h"
#include "device/serialPortTransport.h"
#include "device/sweepReader.h"

#include "simHarness.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

// The real device link (Qt SerialPort on a pseudo-terminal) against velmora-sim.
namespace {

using Lines = std::vector<std::string>;

// A 10 MHz crystal whose fundamental sits at 9 999 000 Hz; the measurement window runs
// 12 000 Hz below and 6 000 Hz above it in 1 Hz steps, so the peak is point 12000.
constexpr double F0 = 9999000.0;
// Counts 1 Hz steps from the window's start at F0 - LEFT, so a change to LEFT or to the step in
// SWEEP has to change this as well.
constexpr int PEAK_INDEX = 12000;
// With both ends counted, 12 000 + 6 000 steps make 18 001 points, the number the short-reply
// messages below expect. The result is dereferenced unchecked, so the bounds must stay ones that
// sweep_measurement accepts.
const std::string SWEEP =
    *link_commands::sweep_measurement(F0 - Constants::LEFT, F0 + Constants::RIGHT, 1.0);

// Keeps console and log lines apart and in order of arrival, so a test can compare the complete
// console output with an expected list. Lines pile up over sweeps until a test clears them.
class CollectingReport : public LinkReport {
public:
    Lines console_lines;
    Lines log_lines;
    void console(const std::string& text) override { console_lines.push_back(text); }
    void log(const std::string& text) override { log_lines.push_back(text); }
};

// The first of equal maxima wins, and an empty vector gives 0.
int peak_index(const std::vector<double>& magnitude) {
    return int(std::max_element(magnitude.begin(), magnitude.end()) - magnitude.begin());
}

// The reader is built from port, clock and report, so it has to be declared after them.
// Constructing a session leaves opening the port to the test.
struct LinkSession {
    SerialPortTransport port;
    SteadyClock clock;
    CollectingReport report;
    SweepReader reader{port, clock, report};

    explicit LinkSession(const std::string& device) : port(LinkSettings::for_port(device)) {}
    // The command is fixed to SWEEP, so the settings must expect its full number of points; a
    // shorter sweep has to go through reader directly with its own command.
    SweepReadResult sweep(const SweepReadSettings& settings = SweepReadSettings::single()) {
        return reader.read_sweep(SWEEP, settings);
    }
};

// A failed ASSERT here ends this helper only; the calling test carries on with its next line.
void expect_good_sweep(const SweepReadResult& r,
                       int samples = Constants::argument_default_samples) {
    ASSERT_EQ(r.status, SweepStatus::ok);
    EXPECT_EQ(r.data_lines, samples);
    EXPECT_EQ(r.magnitude.size(), std::size_t(samples));
    // A short sweep starts at F0 itself and spans a few hertz, so PEAK_INDEX would lie outside its
    // data.
    if (samples == Constants::argument_default_samples) {
        EXPECT_NEAR(peak_index(r.magnitude), PEAK_INDEX, 60); // quantisation and noise
    }
}

// The crystal frequency is passed to the simulator as text and has to agree with F0, or the peak
// moves away from PEAK_INDEX. With link set, the simulator also offers a link path that the
// port-list tests look for.
struct SimTest : ::testing::Test {
    sim_harness::SimProcess sim;
    void start(std::vector<std::string> args, bool link = false) {
        args.insert(args.begin(), {"--f0", "9999000"});
        sim_harness::StartOptions options;
        options.link = link;
        const Status started = sim.start(args, options);
        ASSERT_TRUE(started) << started.error();
    }
};

TEST_F(SimTest, FullSweepPutsThePeakWhereTheModelDoes) {
    start({"--noise-db", "0", "--noise-deg", "0"});
    LinkSession link(sim.device_path());
    ASSERT_TRUE(link.port.open());
    const SweepReadResult r = link.sweep();
    expect_good_sweep(r);
    // With the noise switched off the peak has to lie within 30 points, half the tolerance of
    // expect_good_sweep.
    EXPECT_NEAR(peak_index(r.magnitude), PEAK_INDEX, 30);
    // A resonance stands well above the baseline at either end of the window.
    EXPECT_GT(r.magnitude[PEAK_INDEX] - r.magnitude.front(), 2.0);
    EXPECT_GT(r.magnitude[PEAK_INDEX] - r.magnitude.back(), 2.0);
    EXPECT_TRUE(link.report.console_lines.empty());
    // The simulator prints each command it receives after "< "; the last character of SWEEP, its
    // terminator, is cut off for the match.
    EXPECT_TRUE(sim.wait_for_output("< " + SWEEP.substr(0, SWEEP.size() - 1)));
}

// One fault on the first sweep only; the second sweep must come through clean.
struct FaultCase {
    // Becomes the last part of the test's name, so it has to be unique and hold only letters,
    // digits and underscores.
    const char* name;
    // May carry a value: "too-long=5" reaches the simulator as "too-long=5@1".
    const char* fault;
    SweepCaller caller;
    SweepStatus status;
    // The complete list of expected lines; empty means the sweep must print nothing.
    Lines console;
    int samples = Constants::argument_default_samples;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

// SimTest already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
struct FaultTest : SimTest, ::testing::WithParamInterface<FaultCase> {};

// Both sweeps use the same open port and the same reader, so whatever the faulty reply leaves
// unread must not spoil the next one.
TEST_P(FaultTest, FailsAsDocumentedThenRecovers) {
    const FaultCase& c = GetParam();
    start({"--fault", std::string(c.fault) + "@1"});
    LinkSession link(sim.device_path());
    ASSERT_TRUE(link.port.open());
    // The 2 is the overtone index that the multiscan messages below repeat.
    const auto settings = c.caller == SweepCaller::single
                              ? SweepReadSettings::single(c.samples)
                              : SweepReadSettings::multiscan(2, c.samples);
    // The command has to ask for exactly as many points as the settings expect: with 11 samples it
    // runs from F0 to F0 + 10 in 1 Hz steps.
    const std::string command =
        c.samples == Constants::argument_default_samples
            ? SWEEP
            : *link_commands::sweep_measurement(F0, F0 + c.samples - 1, 1.0);

    const SweepReadResult faulty = link.reader.read_sweep(command, settings);
    EXPECT_EQ(faulty.status, c.status);
    EXPECT_EQ(link.report.console_lines, c.console);
    // A failed read still hands back magnitude and phase filled with a zero for each sample, not
    // empty or partly filled vectors.
    if (!faulty.ok()) {
        EXPECT_EQ(std::count(faulty.magnitude.begin(), faulty.magnitude.end(), 0.0), c.samples);
        EXPECT_EQ(std::count(faulty.phase.begin(), faulty.phase.end(), 0.0), c.samples);
    }

    // The report still holds the faulty sweep's lines, which would fail the check for an empty
    // console below.
    link.report.console_lines.clear();
    expect_good_sweep(link.reader.read_sweep(command, settings), c.samples);
    EXPECT_TRUE(link.report.console_lines.empty());
}

const Lines READ_EXCEPTION = {"Info: exception at serial port read process"};

// Messages are compared literally, double spaces included, and multiscan rows name overtone 2
// where single rows do not. The counts follow from 18001 points: fewer-lines=1 leaves 18000, and
// plain fewer-lines leaves 17998. The caller can also decide the outcome: a decimal status fails a
// single sweep but passes in a multiscan. The error-bits row shows that a sweep can be ok and
// still print warnings.
INSTANTIATE_TEST_SUITE_P(
    Sim, FaultTest,
    ::testing::Values(FaultCase{"no_end_mark",
                                "no-end-mark",
                                SweepCaller::single,
                                SweepStatus::timed_out,
                                {"Info: timeout on serial read"}},
                      FaultCase{"silent_multiscan",
                                "silent",
                                SweepCaller::multiscan,
                                SweepStatus::timed_out,
                                {"Info: timeout at overtone index =  2"}},
                      FaultCase{"too_long",
                                "too-long",
                                SweepCaller::single,
                                SweepStatus::too_long,
                                {"Info: exceed read buffer length =  18004"}},
                      FaultCase{"too_long_multiscan",
                                "too-long=5",
                                SweepCaller::multiscan,
                                SweepStatus::too_long,
                                {"Info: exceed read buffer length =  18007",
                                 "Info: current overtone index =  2"}},
                      FaultCase{"lf_after_end_mark",
                                "after-end-mark",
                                SweepCaller::single,
                                SweepStatus::too_long,
                                {"Info: exceed read buffer length =  13"},
                                11},
                      FaultCase{"garbage", "garbage", SweepCaller::single,
                                SweepStatus::not_convertible, READ_EXCEPTION},
                      FaultCase{"garbage_multiscan",
                                "garbage",
                                SweepCaller::multiscan,
                                SweepStatus::not_convertible,
                                {"Info: exception at serial port read process, overtone = 2"}},
                      FaultCase{"decimal_status_single", "decimal-status", SweepCaller::single,
                                SweepStatus::not_convertible, READ_EXCEPTION},
                      FaultCase{"decimal_status_multiscan",
                                "decimal-status",
                                SweepCaller::multiscan,
                                SweepStatus::ok,
                                {}},
                      // Missing points would be read as 0 dB: a failed read, not zeros.
                      FaultCase{"fewer_lines",
                                "fewer-lines",
                                SweepCaller::single,
                                SweepStatus::short_reply,
                                {"Info: short reply: 17998 of 18001 data lines"}},
                      FaultCase{"one_line_fewer_multiscan",
                                "fewer-lines=1",
                                SweepCaller::multiscan,
                                SweepStatus::short_reply,
                                {"Info: short reply: 18000 of 18001 data lines, overtone = 2"}},
                      FaultCase{"cr_lf", "crlf", SweepCaller::single, SweepStatus::ok, {}},
                      FaultCase{
                          "extra_fields", "extra-fields", SweepCaller::single, SweepStatus::ok, {}},
                      FaultCase{"error_bits",
                                "error-bits=80",
                                SweepCaller::single,
                                SweepStatus::ok,
                                {"WARNING: MTD415T Temperature control error:  No Sensor detected",
                                 "WARNING: MTD415T Temperature control error:  TEC mispoled"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SimTest, ControlStatusMinusOneIsDecoded) {
    start({"--fault", "status-minus-one@1"});
    LinkSession link(sim.device_path());
    ASSERT_TRUE(link.port.open());
    const SweepReadResult r = link.sweep();
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.status_line.control_status, Constants::STATUS_CONTROL_ACTIVE_LOW_CURRENT_NULL);
    // The fault ended with the first sweep, so this read has to decode its own status line.
    EXPECT_NE(link.sweep().status_line.control_status, -1.0);
}

TEST_F(SimTest, FirmwareQueryAnswers) {
    // The suffixes count firmware queries, so the three calls below have to stay in this order:
    // right, wrong, silent.
    start({"--fault", "wrong-firmware=0.1.4@2", "--fault", "silent-firmware@3"});
    const LinkSettings settings = LinkSettings::for_port(sim.device_path());
    const auto right = direct_commands::query_firmware(settings);
    EXPECT_TRUE(right.ok);
    EXPECT_EQ(right.version, Constants::FW_VERSION);
    // The count is two bytes more than the version text that is returned.
    EXPECT_EQ(right.bytes, int(Constants::FW_VERSION.size()) + 2);

    const auto wrong = direct_commands::query_firmware(settings);
    // ok does not vouch for the version: the caller has to compare it with FW_VERSION itself.
    EXPECT_TRUE(wrong.ok);
    EXPECT_EQ(wrong.version, "0.1.4");

    const auto silent = direct_commands::query_firmware(settings);
    // Silence counts as ok too; only the zero byte count and the empty version show that nothing
    // came back.
    EXPECT_TRUE(silent.ok);
    EXPECT_EQ(silent.bytes, 0);
    EXPECT_EQ(silent.version, "");
}

TEST_F(SimTest, SuccessiveOpenCloseCyclesWithDirectCommandsBetween) {
    start({});
    const LinkSettings settings = LinkSettings::for_port(sim.device_path());
    LinkSession link(sim.device_path());
    // Each pass reopens the long-lived session and then a new one on the same device. The first is
    // closed before the second opens, and the second goes out of scope before the next pass.
    for (int cycle = 0; cycle < 4; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_TRUE(link.port.open());
        expect_good_sweep(link.sweep(SweepReadSettings::multiscan(0)));
        link.port.close();
        LinkSession fresh(sim.device_path());
        ASSERT_TRUE(fresh.port.open());
        expect_good_sweep(fresh.sweep());
    }
    // The window's commands reach the instrument between runs; control on shows in the
    // status of the next sweep.
    EXPECT_TRUE(direct_commands::send_set_point(settings, 30000));
    EXPECT_TRUE(direct_commands::send_pid(settings, 50, 500, 50, 300));
    EXPECT_TRUE(direct_commands::send_control(settings, true));
    // X1 belongs to the last command sent, so once it shows, the output searched below should hold
    // the earlier ones too.
    EXPECT_TRUE(sim.wait_for_output("< X1"));
    // A missing text gives npos, the largest value, so this also fails when T30000 never arrived.
    EXPECT_EQ(sim.output().find("< T30000\n") < sim.output().find("< C50\n"), true);
    // One unbroken string: send_pid(50, 500, 50, 300) has to arrive as C, P, I, D in that order
    // with nothing in between.
    EXPECT_NE(
        sim.output().find("< C50\nvelmora-sim: < P500\nvelmora-sim: < I50\nvelmora-sim: < D300\n"),
        std::string::npos);
    ASSERT_TRUE(link.port.open());
    const SweepReadResult on = link.sweep();
    ASSERT_TRUE(on.ok());
    EXPECT_GT(on.status_line.control_status, 0.0);
}

TEST_F(SimTest, DisconnectedInstrumentFailsTheSweepAndLeavesThePortList) {
    start({"--fault", "disconnect-after=1"}, true);
    // Set in this process because _is_port_available is called here; it makes the port search look
    // for the simulator's link.
    setenv(DeviceLink::PORT_GLOB_ENV, sim.link_glob().c_str(), 1);
    EXPECT_TRUE(DeviceLink::_is_port_available(sim.link_path()));
    LinkSession link(sim.link_path());
    ASSERT_TRUE(link.port.open());
    expect_good_sweep(link.sweep());
    // Without this wait the second sweep could start before the simulator has gone.
    ASSERT_TRUE(sim.wait_for_output("disconnected"));
    const SweepReadResult gone = link.sweep();
    // Either status will do, since the loss may show while writing the command or as an error of
    // the port.
    EXPECT_TRUE(gone.status == SweepStatus::write_failed || gone.status == SweepStatus::port_failed)
        << int(gone.status);
    EXPECT_FALSE(DeviceLink::_is_port_available(sim.link_path()));
    // The environment is shared by the tests of this process, so the simulator's pattern must not
    // stay for the next one.
    unsetenv(DeviceLink::PORT_GLOB_ENV);
}

TEST_F(SimTest, CliListsTheSimulatorLink) {
    start({}, true);
    const QString bin = qEnvironmentVariable("VELMORA_BIN_DIR") + "/velmora-cli";
    QProcess cli;
    // The pattern goes into the child's copy of the environment, so this process needs no clean-up
    // afterwards.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(DeviceLink::PORT_GLOB_ENV, QString::fromStdString(sim.link_glob()));
    cli.setProcessEnvironment(env);
    cli.start(bin, {"ports"});
    ASSERT_TRUE(cli.waitForFinished(10000));
    EXPECT_EQ(cli.exitCode(), 0);
    // The whole output is compared: the simulator's link has to be the only port listed, on one
    // line.
    EXPECT_EQ(cli.readAllStandardOutput().toStdString(), sim.link_path() + "\n");

    // The same QProcess can be started again because the first run has finished.
    cli.start(bin, {"no-such-command"});
    ASSERT_TRUE(cli.waitForFinished(10000));
    EXPECT_EQ(cli.exitCode(), 2);
    EXPECT_NE(cli.readAllStandardError().indexOf("usage: velmora-cli"), -1);
}

} // namespace
