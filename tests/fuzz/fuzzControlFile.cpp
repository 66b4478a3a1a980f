// The temperature control file, read from disk exactly as the window and the acquisition
// child read it. What reads back and holds whole-number-sized values must survive a write
// and a second read, truncated toward zero.
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "common/instrumentFiles.h"

namespace {

// Aborts instead of using assert, so the check also holds in NDEBUG builds and the fuzzer records
// the input as a crash.
void require(bool condition) {
    if (!condition)
        std::abort();
}

// The process id keeps parallel fuzzers apart, and the tag keeps input and output apart. Shared
// memory is preferred, as a file is written on each run.
std::string scratch_path(const char* tag) {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/velmora-fuzz-" + std::to_string(getpid()) + tag;
}

// The limit lies just under 2^63, about 9.22e18, so the truncated value fits a signed 64-bit
// integer. NaN and infinity are refused.
bool writable(double v) {
    return std::isfinite(v) && std::fabs(v) < 9.0e18;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string input = scratch_path(".txt");
    static const std::string output = scratch_path("-out.txt");
    FILE* f = std::fopen(input.c_str(), "wb");
    require(f != nullptr);
    if (size)
        require(std::fwrite(data, 1, size, f) == size);
    // Closing flushes the buffered bytes, so it must come before the read.
    std::fclose(f);

    const auto settings = instrument_files::read_config(input);
    if (!settings)
        return 0;
    const TemperatureSettings& s = *settings;
    const double values[] = {s.set_point, s.i_share,     s.cycling_time, s.p_share,
                             s.d_share,   s.pid_pending, s.control};
    // One value outside the range skips the whole round trip.
    for (double v : values)
        if (!writable(v))
            return 0;
    require(bool(instrument_files::write_config(s, output)));
    const auto back = instrument_files::read_config(output);
    require(bool(back));
    // 2.7 must come back as 2 and -2.7 as -2; -0.5 truncates to -0.0, which compares equal to 0.
    require(back->set_point == std::trunc(s.set_point) &&
            back->cycling_time == std::trunc(s.cycling_time) &&
            back->p_share == std::trunc(s.p_share) && back->i_share == std::trunc(s.i_share) &&
            back->d_share == std::trunc(s.d_share) &&
            back->pid_pending == std::trunc(s.pid_pending) &&
            back->control == std::trunc(s.control));
    return 0;
}
