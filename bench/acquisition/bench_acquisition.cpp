#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <deque>
#include <random>
#include <string>

#include "acquisition/temperatureStep.h"
#include "common/fileManager.h"
#include "common/instrumentFiles.h"
#include "device/linkCommands.h"
#include "device/sweepReader.h"
#include "run/channelFrames.h"
#include "run/runMessages.h"

namespace {

// The instrument's answer, there at once: what is left of a pass is the host's own work.
class InstantTransport : public SerialTransport {
public:
    explicit InstantTransport(std::string reply) : _reply(std::move(reply)) {}
    bool open() override { return true; }
    void close() override {}
    bool is_open() const override { return true; }
    bool write(const std::string& bytes) override {
        // The first byte decides whether a reply follows: commands starting with one of these six
        // letters get none, anything else arms the reply. The string must therefore hold at least
        // one byte.
        _pending = bytes.front() != 'T' && bytes.front() != 'C' && bytes.front() != 'P' &&
                   bytes.front() != 'I' && bytes.front() != 'D' && bytes.front() != 'X';
        return true;
    }
    // Hands over the whole reply in one piece, once per armed write. Later calls give an empty
    // string, not an empty optional, until the next such write.
    std::optional<std::string> read_waiting() override {
        if (!_pending)
            return std::string();
        _pending = false;
        return _reply;
    }
    void wait_for_bytes(int) override {}
    bool discard_buffers() override { return true; }

private:
    std::string _reply;
    bool _pending = false;
};

// Pauses cost nothing here: they are fixed and not the host's work.
class NoPauseClock : public LinkClock {
public:
    // Each call moves time on by a microsecond, so a wait that polls this clock still reaches its
    // deadline. A 1 s timeout would take about a million calls, however long they really last.
    double now() override { return _t += 1e-6; }
    void sleep(double) override {}

private:
    double _t = 0;
};

class QuietReport : public LinkReport {
public:
    void console(const std::string&) override {}
    void log(const std::string&) override {}
};

// The fixed seed gives the same text on every run with a given standard library, which keeps
// timings comparable. Each sample is a line of two counts from 0 to 4095.
std::string full_reply() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> counts(0, 4095);
    std::string reply;
    for (int i = 0; i < Constants::argument_default_samples; ++i)
        reply += std::to_string(counts(random)) + ";" + std::to_string(counts(random)) + "\n";
    // The closing line has four fields instead of two and no newline after it.
    return reply + "25.12;2;0;s";
}

// One single-measurement pass without its pauses and its analysis: sweep command, reply
// read and decoded, temperature step with nothing to send, tracked resonance written, and
// the frames of the sweep's puts encoded.
void BM_SinglePassHostWork(benchmark::State& state) {
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // Relative paths now resolve inside the temporary directory, so this must come before the
    // files below are written.
    QDir::setCurrent(dir.path());
    FileManager::create_dir("Velmora");
    instrument_files::write_config(TemperatureSettings{}, Constants::manual_frequencies_path);
    instrument_files::write_frequencies_file({10e6, 30e6, 50e6},
                                             Constants::cvs_peakfrequencies_RT_path);

    InstantTransport port(full_reply());
    NoPauseClock clock;
    QuietReport report;
    SweepReader reader(port, clock, report);
    TemperatureStep temperature(port, clock, TemperaturePauses::single(), InstrumentStore());
    temperature._Temperature_PID_control(); // the first step sends the defaults once
    // No analysis runs here, so a constant curve takes the place of its result. Its length matches
    // the sweep requested below: (10006000 − 9988000) / 1 + 1 = 18001.
    const std::vector<double> filtered(18001, -1.0);

    for (auto _ : state) {
        const auto command = link_commands::sweep_measurement(9988000.0, 10006000.0, 1.0);
        const SweepReadResult sweep = reader.read_sweep(*command, SweepReadSettings::single());
        if (!sweep.ok())
            state.SkipWithError("sweep not read");
        temperature._Temperature_PID_control();
        // Works on the file written during setup, so the cost of file access is part of each pass.
        instrument_files::set_frequencies_RT(0, 9998500.0, Constants::cvs_peakfrequencies_RT_path);
        benchmark::DoNotOptimize(encode_frame(ChannelId::queue1, {filtered}));
        benchmark::DoNotOptimize(encode_frame(ChannelId::queue2, {sweep.phase}));
        benchmark::DoNotOptimize(encode_frame(
            ChannelId::queue6,
            run::encode(run::MeasurementStatus{false, false, 5, false, {}, 2.0}).element));
    }
    // The old directory comes back before dir goes out of scope and deletes its folder; a process
    // may be unable to remove its own working directory.
    QDir::setCurrent(previous);
}
BENCHMARK(BM_SinglePassHostWork)->Unit(benchmark::kMillisecond);

// The Worker's share of one multiscan sweep: the bytes of its ten puts arrive and are
// sorted into the channel queues.
void BM_ParentSortsOneMultiscanSweep(benchmark::State& state) {
    const std::vector<double> sweep(18001, 1.0);
    // Ten curves of 18001 values make this element by far the largest, 180010 numbers in a single
    // frame.
    Element curves;
    for (int i = 0; i < 10; ++i)
        curves.push_back(sweep);
    std::string bytes;
    bytes += encode_frame(ChannelId::queue1, {sweep});
    bytes += encode_frame(ChannelId::queue2, {sweep});
    bytes += encode_frame(ChannelId::queue3, {{1.0, 2.0}});
    bytes += encode_frame(ChannelId::queue4, {{1.0, 2.0}});
    bytes += encode_frame(ChannelId::queue5, {{1.0, 2.0}});
    bytes +=
        encode_frame(ChannelId::queue_F_multi, {std::vector<double>(5), std::vector<double>(5)});
    bytes +=
        encode_frame(ChannelId::queue_D_multi, {std::vector<double>(5), std::vector<double>(5)});
    bytes += encode_frame(ChannelId::queue_A_multi, curves);
    bytes +=
        encode_frame(ChannelId::queue6,
                     run::encode(run::MeasurementStatus{false, false, 12, false, 1, 2.0}).element);

    // The decoder lives across iterations. Each one feeds complete frames to the last byte, so the
    // next starts on a frame boundary.
    FrameDecoder decoder;
    std::array<std::deque<Element>, kChannelCount> queues;
    for (auto _ : state) {
        // Sockets hand over data in pieces; 64 kB is a typical read.
        for (std::size_t pos = 0; pos < bytes.size(); pos += 65536) {
            decoder.feed(bytes.data() + pos, std::min<std::size_t>(65536, bytes.size() - pos));
            // One piece can complete several small frames or only part of a large one, so the
            // decoder is drained after every feed.
            while (auto frame = decoder.next())
                queues[std::size_t(frame->channel)].push_back(std::move(frame->element));
        }
        // Emptying the queues is timed too; without it they would grow with every iteration.
        for (auto& q : queues)
            q.clear();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_ParentSortsOneMultiscanSweep)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
