#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "base/result.h"

#include "crystalModel.h"

// The truth log: per measurement sweep, the resonance the simulator answered it with, so tests
// can hold the program's results against it. A CSV appended to, one row per sweep, flushed at
// once:
//     time_s,unix_time,overtone,f0_hz,width_hz,gamma_hz
// time_s on the scenario clock, unix_time in seconds since 1970 UTC, width the full width at
// half power and gamma half of it.
namespace sim {

class TruthLog {
public:
    // Opens path for appending; writes the header when the file is new or empty.
    Status open(const std::string& path);
    bool is_open() const { return bool(_file); }

    Status append(double time_s, double unix_time, const OvertoneResonance& overtone);

    static constexpr const char* kHeader = "time_s,unix_time,overtone,f0_hz,width_hz,gamma_hz";

private:
    struct Close {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Close> _file;
    std::string _path;
};

} // namespace sim
