/*
 * Times the decoding of one full sweep reply and reports throughput in bytes of text. The reply is
 * built once, before the timed loop, from a fixed seed, so every iteration decodes the same text.
 */
#include "base/constants.h"
#include "device/replyDecoder.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

// A full measurement reply: 18001 data lines of 12-bit counts and the status line.
std::string full_reply() {
    std::mt19937 random(7);
    std::uniform_int_distribution<int> counts(0, 4095);
    std::string reply;
    for (int i = 0; i < Constants::argument_default_samples; ++i)
        reply += std::to_string(counts(random)) + ";" + std::to_string(counts(random)) + "\n";
    // The status line closes the reply without a newline, unlike the data lines.
    return reply + "25.12;2;0;s";
}

void BM_DecodeSweepReply(benchmark::State& state) {
    const std::string reply = full_reply();
    for (auto _ : state) {
        SweepDecode decoded = reply_decoder::decode_sweep(
            reply, Constants::argument_default_samples, ControlStatusForm::decimal);
        if (decoded.status != DecodeStatus::ok)
            state.SkipWithError("reply not decoded");
        benchmark::DoNotOptimize(decoded.magnitude.data());
    }
    // Taken from the real text size, since a data line varies from 4 bytes (0;0) to 10
    // (4095;4095), newline included.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(reply.size()));
}
BENCHMARK(BM_DecodeSweepReply)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
