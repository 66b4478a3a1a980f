#pragma once

#include <chrono>
#include <optional>
#include <random>
#include <string>

#include "crystalModel.h"
#include "options.h"
#include "protocol.h"
#include "tecModel.h"

// The simulated instrument behind the port: takes one command line, updates its state and
// gives the bytes it answers with. Knows nothing about the pseudo-terminal.
namespace sim {

// The resonance a measurement sweep was answered with, at its scenario time.
struct SweepTruth {
    double time = 0.0;
    OvertoneResonance overtone;
};

struct Reply {
    std::string bytes;               // nothing for the silent commands
    long data_lines = 0;             // for paced writing
    bool disconnect = false;         // the device goes away once this reply is out
    std::string summary;             // for --verbose
    std::optional<SweepTruth> truth; // measurement sweeps only, not calibration sections
    bool flood = false;              // after the bytes, data lines until the host sends again
};

class Instrument {
public:
    explicit Instrument(const Options& options);

    Reply handle(const std::string& line);

    // Scenario time in seconds: sweeps × --sweep-clock, or wall time since start.
    double now() const;
    const CrystalModel& crystal() const { return _crystal; }

private:
    Reply sweep(const Command& cmd);
    Reply firmware();
    void set(const Command& cmd);
    void catch_up();

    const Options& _options;
    CrystalModel _crystal;
    TecModel _tec;
    std::mt19937_64 _rng;
    std::normal_distribution<double> _gauss{0.0, 1.0};
    std::chrono::steady_clock::time_point _started;
    double _last_time = 0.0;
    long _sweeps = 0;
    long _firmware_queries = 0;
};

} // namespace sim
