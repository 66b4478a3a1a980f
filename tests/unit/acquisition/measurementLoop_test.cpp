#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "../processors/linkFakes.h"
#include "../tempDir.h"
#include "acquisition/acquisitionParts.h"
#include "acquisition/multiscanProcess.h"
#include "acquisition/serialProcess.h"
#include "base/numberText.h"
#include "common/instrumentStore.h"
#include "device/linkCommands.h"
#include "run/runMessages.h"

namespace {

constexpr int kSamples = Constants::argument_default_samples;
const std::vector<double> kPeaks = {10.0e6, 30.0e6, 50.0e6};
// Each overtone resonates 3 kHz below its calibrated peak, inside the sweep window.
constexpr double kShift = -3000;

// An instrument in memory: a crystal whose overtones resonate at given frequencies. Every
// sweep command gets the next scripted reply; the controller's commands get none.
class Resonator : public MemoryTransport {
public:
    enum class Reply { good, silent, short_reply, refused };

    Resonator(FakeClock& clock, Journal& journal, const InstrumentStore& store)
        : MemoryTransport(clock, journal), _store(store) {}

    std::deque<Reply> script; // one per sweep; good once it runs out
    struct Sweep {
        std::string command;
        std::vector<double> tracked; // the tracked peak list when the command went out
    };
    std::vector<Sweep> sweeps;
    std::vector<std::string> sent; // every write tried, in order
    int gone_for = 0;      // opens that fail after a refused sweep: the instrument unplugged
    int refused_opens = 0; // opens still to fail

    bool open() override {
        if (refused_opens > 0) {
            --refused_opens;
            return false;
        }
        return MemoryTransport::open();
    }

    bool write(const std::string& bytes) override {
        sent.push_back(bytes);
        if (bytes.find(';') == std::string::npos)
            return MemoryTransport::write(bytes);
        const Reply reply = script.empty() ? Reply::good : script.front();
        if (!script.empty())
            script.pop_front();
        sweeps.push_back({bytes, _store.load_peaks(PeakList::tracked).value()});
        fail_write = reply == Reply::refused;
        if (fail_write)
            refused_opens = gone_for;
        const bool written = MemoryTransport::write(bytes);
        fail_write = false;
        if (written && reply != Reply::silent)
            arrive(0.05, answer(bytes, reply == Reply::short_reply));
        return written;
    }

private:
    // A Lorentzian 15 dB above a flat -20 dB line, 800 Hz half width at half height.
    static std::string answer(const std::string& command, bool short_reply) {
        const double start = std::stod(command);
        const double stop = std::stod(command.substr(command.find(';') + 1));
        double resonance = 0;
        for (double peak : kPeaks)
            if (peak + kShift > start && peak + kShift < stop)
                resonance = peak + kShift;
        const double step = (stop - start) / (kSamples - 1);
        const int phase_counts = int(std::lround(0.9 * 1.5 * 4096 / 3.3));
        std::string reply;
        for (int i = 0; i < kSamples - (short_reply ? 1 : 0); ++i) {
            const double x = (start + i * step - resonance) / 800.0;
            const double db = -20 + 15 / (1 + x * x);
            reply += std::to_string(std::lround((db * 0.03 + 0.9) * 2 * 4096 / 3.3)) + ";" +
                     std::to_string(phase_counts) + "\n";
        }
        return reply + "25.00;1;0;s";
    }

    const InstrumentStore& _store;
};

class RecordingSink : public run::Sink {
public:
    void send(const run::Message& message) override { sent.push_back(message); }

    // The status records as "counter/overtone/read_error" ("-" for no overtone).
    std::vector<std::string> statuses() const {
        std::vector<std::string> out;
        for (const auto& m : sent)
            if (const auto* s = std::get_if<run::MeasurementStatus>(&m))
                out.push_back(std::to_string(s->counter) + "/" +
                              (s->overtone ? std::to_string(*s->overtone) : "-") + "/" +
                              (s->read_error ? "error" : "ok"));
        return out;
    }

    std::vector<run::Message> sent;
};

std::string command_for(const std::vector<double>& peaks, int overtone) {
    const auto plan = sweep_planning::plan_overtone(peaks, overtone, kSamples, "list");
    return link_commands::sweep_measurement(plan->start, plan->stop, plan->step).value();
}

class MeasurementLoop : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<double>& axis = Constants::calibration_readFREQ;
        ASSERT_TRUE(store.write_calibration(CrystalType::MHz10, kPeaks, axis,
                                            std::vector<double>(axis.size(), -20.0),
                                            std::vector<double>(axis.size(), 0.0)));
        ASSERT_TRUE(store.write_config(TemperatureSettings{}));
    }

    // Runs a measurement of the 3rd overtone (multiscan: all three) until `stop_after`
    // sweep commands have gone out, or the exit event's own condition holds.
    void run(SourceType source, int stop_after, std::function<bool()> stop = {}) {
        std::unique_ptr<MeasurementProcess> process;
        if (source == SourceType::serial)
            process = std::make_unique<SerialProcess>(store);
        else
            process = std::make_unique<MultiscanProcess>(store);
        process->configure("ttyMemory", number_text::shortest(kPeaks[1]));
        ASSERT_FALSE(process->readiness());
        ExitEvent exit({},
                       [&] { return int(port.sweeps.size()) >= stop_after || (stop && stop()); });
        AcquisitionParts parts{port, clock, report, store, sink, exit};
        process->run(parts);
    }

    TempWorkingDir dir;
    InstrumentStore store{dir.path() + "/data"};
    Journal journal;
    FakeClock clock{journal};
    Resonator port{clock, journal, store};
    RecordingReport report{journal};
    RecordingSink sink;
};

} // namespace

// The first sweeps are planned from the calibrated peaks; from the environment's end on, from
// the tracked list, which every analysed sweep moves to the resonance it found.
TEST_F(MeasurementLoop, PlansSwitchFromTheCalibratedToTheTrackedPeaks) {
    const struct {
        SourceType source;
        int overtones; // swept per pass
        int sweeps;
        int first_tracked; // index of the first sweep planned from the tracked list
    } cases[] = {
        {SourceType::serial, 1, Constants::environment + 1, Constants::environment - 1},
        {SourceType::multiscan, 3, 3 * (Constants::environment + 1), 3 * Constants::environment},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.overtones);
        port.sweeps.clear();
        ASSERT_TRUE(store.restore_tracked_peaks());
        run(c.source, c.sweeps);
        ASSERT_EQ(int(port.sweeps.size()), c.sweeps);
        for (int i = 0; i < c.sweeps; ++i) {
            SCOPED_TRACE(i);
            const int overtone = c.overtones == 1 ? 1 : i % 3;
            const auto& sweep = port.sweeps[std::size_t(i)];
            if (i < c.first_tracked) {
                EXPECT_EQ(sweep.command, command_for(kPeaks, overtone));
                continue;
            }
            EXPECT_EQ(sweep.command, command_for(sweep.tracked, overtone));
            EXPECT_NEAR(sweep.tracked[std::size_t(overtone)],
                        kPeaks[std::size_t(overtone)] + kShift, 100);
        }
        const auto tracked = store.load_peaks(PeakList::tracked).value();
        for (int j = 0; j < 3; ++j) {
            if (c.overtones == 1 && j != 1)
                EXPECT_EQ(tracked[std::size_t(j)], kPeaks[std::size_t(j)]) << "not swept";
            else
                EXPECT_NEAR(tracked[std::size_t(j)], kPeaks[std::size_t(j)] + kShift, 100);
        }
    }
}

// A sweep that did not arrive whole only sends its status with the read error: nothing is
// analysed or tracked. The temperature step follows a sweep that went out, except in the
// multiscan after a time-out.
TEST_F(MeasurementLoop, FailedSweepIsReportedAndNotAnalysed) {
    using Reply = Resonator::Reply;
    const struct {
        SourceType source;
        Reply reply;
        bool temperature_step;
        const char* status;
    } cases[] = {
        {SourceType::serial, Reply::silent, true, "0/-/error"},
        {SourceType::serial, Reply::short_reply, true, "0/-/error"},
        {SourceType::serial, Reply::refused, false, "0/-/error"},
        {SourceType::multiscan, Reply::silent, false, "0/0/error"},
        {SourceType::multiscan, Reply::short_reply, true, "0/0/error"},
        {SourceType::multiscan, Reply::refused, false, "0/0/error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.reply));
        SCOPED_TRACE(int(c.source));
        port.sweeps.clear();
        port.sent.clear();
        sink.sent.clear();
        port.script = {c.reply};
        run(c.source, 1);
        ASSERT_EQ(port.sweeps.size(), 1u);
        EXPECT_EQ(sink.statuses(), std::vector<std::string>{c.status});
        EXPECT_EQ(sink.sent.size(), 1u) << "no analysis record";
        const bool controller_written = port.sent.size() > 1;
        EXPECT_EQ(controller_written, c.temperature_step);
        EXPECT_EQ(store.load_peaks(PeakList::tracked).value(), kPeaks);
    }
}

// A time-out ends the multiscan's cycle: the next sweep is the next cycle's fundamental.
TEST_F(MeasurementLoop, MultiscanTimeOutEndsTheCycle) {
    port.script = {Resonator::Reply::good, Resonator::Reply::silent};
    run(SourceType::multiscan, 3);
    ASSERT_EQ(port.sweeps.size(), 3u);
    EXPECT_EQ(port.sweeps[1].command, command_for(kPeaks, 1));
    EXPECT_EQ(port.sweeps[2].command, command_for(kPeaks, 0));
    EXPECT_EQ(sink.statuses(), (std::vector<std::string>{"0/0/ok", "0/1/error", "1/0/ok"}));
}

// The exit event ends the loop after the sweep in flight, in the middle of a multiscan cycle
// too, and the port is closed.
TEST_F(MeasurementLoop, StopEndsTheLoopAfterTheCurrentSweep) {
    const struct {
        SourceType source;
        int stop_after;
        std::vector<std::string> statuses;
    } cases[] = {
        {SourceType::serial, 2, {"0/-/ok", "1/-/ok"}},
        {SourceType::multiscan, 2, {"0/0/ok", "0/1/ok"}},
        {SourceType::multiscan, 4, {"0/0/ok", "0/1/ok", "0/2/ok", "1/0/ok"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stop_after);
        port.sweeps.clear();
        sink.sent.clear();
        journal.events.clear();
        run(c.source, c.stop_after);
        EXPECT_EQ(int(port.sweeps.size()), c.stop_after);
        EXPECT_EQ(sink.statuses(), c.statuses);
        EXPECT_EQ(journal.events.front(), "open");
        EXPECT_EQ(journal.events.back(), "close");
    }
}

// A port that fails and does not open again is an instrument that has gone: the loop tells
// the window, tries the port every half second until it opens, says it is back, sends every
// temperature setting again and goes on (a multiscan with a new cycle); Stop ends the wait.
TEST_F(MeasurementLoop, GoneInstrumentIsWaitedForAndTheRunGoesOnOrStops) {
    using Reply = Resonator::Reply;
    const auto links = [&] {
        std::vector<bool> out;
        for (const auto& m : sink.sent)
            if (const auto* l = std::get_if<run::LinkState>(&m))
                out.push_back(l->connected);
        return out;
    };
    const auto count = [](const std::vector<std::string>& all, const std::string& one) {
        return std::count(all.begin(), all.end(), one);
    };
    const std::string set_point = link_commands::set_point(25000).value();
    const std::string gone =
        "Info: the instrument at ttyMemory has gone; waiting for it to come back";
    const struct {
        SourceType source;
        int refused_opens;
        bool stopped; // Stop comes while the instrument is away
        std::vector<bool> links;
        std::vector<std::string> statuses;
    } cases[] = {
        {SourceType::serial, 3, false, {false, true}, {"0/-/ok", "1/-/error", "2/-/ok"}},
        {SourceType::multiscan, 3, false, {false, true}, {"0/0/ok", "0/1/error", "1/0/ok"}},
        {SourceType::multiscan, 1000, true, {false}, {"0/0/ok", "0/1/error"}},
        // A port that opens again at once was a hiccup: nothing is said.
        {SourceType::serial, 0, false, {}, {"0/-/ok", "1/-/error", "2/-/ok"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.source) * 10000 + c.refused_opens);
        port.sweeps.clear();
        port.sent.clear();
        sink.sent.clear();
        journal.events.clear();
        journal.console.clear();
        port.script = {Reply::good, Reply::refused};
        port.gone_for = c.refused_opens;
        port.refused_opens = 0;
        run(c.source, 3, [&] { return c.stopped && count(journal.console, gone) > 0; });
        EXPECT_EQ(links(), c.links);
        EXPECT_EQ(sink.statuses(), c.statuses);
        EXPECT_EQ(count(journal.console, gone), c.links.empty() ? 0 : 1);
        if (!c.stopped) {
            EXPECT_EQ(count(port.sent, set_point), c.links.empty() ? 1 : 2)
                << "the settings go again to an instrument that came back";
        }
        EXPECT_EQ(journal.events.back(), "close");
    }
}
