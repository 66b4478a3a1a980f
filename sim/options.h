#pragma once

#include <string>

#include "base/result.h"

#include "crystalModel.h"
#include "faults.h"
#include "scenario.h"

namespace sim {

struct Options {
    CrystalConfig crystal;
    Scenario scenario;
    FaultPlan faults;
    std::string link;
    std::string firmware;
    bool verbose = false;
    unsigned long seed = 1;
    double noise_db = 0.02;
    double noise_deg = 0.1;
    double noise_temperature = 0.005;
    double sweep_clock = 0.0;              // scenario seconds per sweep; 0 = wall clock
    double point_time_us = 0.0;            // per data line; 0 = whole reply at once
    double baseline_tilt_db_per_mhz = 0.0; // measurement sweeps only
    std::string truth_file;                // the truth log; empty: none
};

// A command line read: the options to run with, or only the wish for the usage text.
struct ParsedOptions {
    Options options;
    bool help = false;
};

Result<ParsedOptions> parse_options(int argc, char** argv);
std::string usage();

// Per-point time of --realistic-timing: an 18001-point sweep takes about 1.8 s.
constexpr double kRealisticPointTimeUs = 100.0;

} // namespace sim
