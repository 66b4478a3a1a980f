#pragma once

#include <string>

#include "crystalModel.h"
#include "faults.h"
#include "scenario.h"

namespace Sim {

struct Options {
    CrystalConfig crystal;
    Scenario scenario;
    FaultPlan faults;
    std::string link;
    std::string firmware;
    bool verbose = false;
    unsigned long seed = 1;
    double noiseDb = 0.02;
    double noiseDeg = 0.1;
    double noiseTemperature = 0.005;
    double sweepClock = 0.0;  // scenario seconds per sweep; 0 = wall clock
    double pointTimeUs = 0.0; // per data line; 0 = whole reply at once
};

enum class ParseResult { Ok, Help, Error };

ParseResult parseOptions(int argc, char** argv, Options& options, std::string& error);
std::string usage();

// Per-point time of --realistic-timing: an 18001-point sweep takes about 1.8 s.
constexpr double kRealisticPointTimeUs = 100.0;

} // namespace Sim
