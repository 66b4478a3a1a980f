#include "options.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "core/constants.h"

namespace Sim {

namespace {

bool number(const std::string& text, double& out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

} // namespace

std::string usage() {
    return std::string(
               "usage: velmora-sim [options]\n"
               "Simulated QCM instrument on a pseudo-terminal. Prints \"velmora-sim: DEVICE\"\n"
               "as its first line, then serves sweeps, TEC commands and F until SIGINT/SIGTERM.\n"
               "\n"
               "  --link PATH            symlink PATH to the device (parent folders created,\n"
               "                         an old link replaced, removed at exit)\n"
               "  --verbose              print every command received and every reply sent\n"
               "  --crystal 5|10         nominal crystal frequency in MHz (default 10)\n"
               "  --f0 HZ                fundamental resonance (default nominal - 100 ppm)\n"
               "  --q Q                  quality factor of the fundamental (default 8000)\n"
               "  --peak-db DB           fundamental peak above the baseline (default 5)\n"
               "  --anharmonic X         relative overtone offset per step (default 2e-4)\n"
               "  --tempco HZ            fundamental shift per K from 25 C (default 0)\n"
               "  --noise-db DB          magnitude noise, standard deviation (default 0.02)\n"
               "  --noise-deg DEG        phase noise, standard deviation (default 0.1)\n"
               "  --seed N               noise seed (default 1)\n"
               "  --firmware TEXT        answer to F (default ") +
           Constants::FW_VERSION +
           ")\n"
           "  --ambient C            room temperature at start (default 23)\n"
           "  --temp-drift K         room temperature drift per minute (default 0)\n"
           "  --mass-step DF@T[:TAU] fundamental shift DF Hz from scenario time T s, settling\n"
           "                         with TAU s; overtone n shifts n*DF (repeatable)\n"
           "  --diss-step DW@T[:TAU] fundamental bandwidth change DW Hz; overtone n changes\n"
           "                         sqrt(n)*DW (repeatable)\n"
           "  --sweep-clock S        scenario time advances S s per sweep instead of with\n"
           "                         the wall clock (reproducible runs)\n"
           "  --realistic-timing     stream replies at about 100 us per point\n"
           "  --point-time-us US     stream replies at US microseconds per point\n"
           "  --fault SPEC           misbehave on demand (repeatable). SPEC is NAME[=VALUE]\n"
           "                         [@N|@N+|@N-M]: the Nth sweep (F query for firmware\n"
           "                         faults) only, from the Nth on, or N to M; without @\n"
           "                         every one. NAME is one of\n"
           "    " +
           faultNames() +
           "\n"
           "  --help                 this text\n";
}

ParseResult parseOptions(int argc, char** argv, Options& o, std::string& error) {
    o.firmware = Constants::FW_VERSION;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inlineValue = false;
        const auto eq = name.find('=');
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        auto take = [&](std::string& out) {
            if (inlineValue) {
                out = value;
                return true;
            }
            if (i + 1 >= args.size()) {
                error = name + " needs a value";
                return false;
            }
            out = args[++i];
            return true;
        };
        auto takeNumber = [&](double& out) {
            std::string text;
            if (!take(text))
                return false;
            if (!number(text, out)) {
                error = name + ": not a number: '" + text + "'";
                return false;
            }
            return true;
        };
        std::string text;
        double x = 0.0;
        if (name == "--help" || name == "-h")
            return ParseResult::Help;
        if (name == "--verbose" || name == "-v") {
            o.verbose = true;
        } else if (name == "--realistic-timing") {
            o.pointTimeUs = kRealisticPointTimeUs;
        } else if (name == "--link") {
            if (!take(o.link))
                return ParseResult::Error;
        } else if (name == "--firmware") {
            if (!take(o.firmware))
                return ParseResult::Error;
        } else if (name == "--crystal") {
            if (!takeNumber(x))
                return ParseResult::Error;
            if (x != 5.0 && x != 10.0) {
                error = "--crystal must be 5 or 10";
                return ParseResult::Error;
            }
            o.crystal.nominalMHz = int(x);
        } else if (name == "--f0") {
            if (!takeNumber(o.crystal.fundamental))
                return ParseResult::Error;
        } else if (name == "--q") {
            if (!takeNumber(o.crystal.quality))
                return ParseResult::Error;
        } else if (name == "--peak-db") {
            if (!takeNumber(o.crystal.peakDb))
                return ParseResult::Error;
        } else if (name == "--anharmonic") {
            if (!takeNumber(o.crystal.anharmonic))
                return ParseResult::Error;
        } else if (name == "--tempco") {
            if (!takeNumber(o.crystal.tempcoHzPerK))
                return ParseResult::Error;
        } else if (name == "--noise-db") {
            if (!takeNumber(o.noiseDb))
                return ParseResult::Error;
        } else if (name == "--noise-deg") {
            if (!takeNumber(o.noiseDeg))
                return ParseResult::Error;
        } else if (name == "--seed") {
            if (!takeNumber(x))
                return ParseResult::Error;
            o.seed = (unsigned long)(x);
        } else if (name == "--ambient") {
            if (!takeNumber(o.scenario.ambient))
                return ParseResult::Error;
        } else if (name == "--temp-drift") {
            if (!takeNumber(o.scenario.driftPerMinute))
                return ParseResult::Error;
        } else if (name == "--sweep-clock") {
            if (!takeNumber(o.sweepClock))
                return ParseResult::Error;
        } else if (name == "--point-time-us") {
            if (!takeNumber(o.pointTimeUs))
                return ParseResult::Error;
        } else if (name == "--mass-step" || name == "--diss-step") {
            if (!take(text))
                return ParseResult::Error;
            const auto step = parseStep(text);
            if (!step) {
                error = name + ": expected DELTA@T or DELTA@T:TAU, got '" + text + "'";
                return ParseResult::Error;
            }
            (name == "--mass-step" ? o.scenario.massSteps : o.scenario.dissipationSteps)
                .push_back(*step);
        } else if (name == "--fault") {
            if (!take(text))
                return ParseResult::Error;
            const auto rule = parseFault(text, error);
            if (!rule)
                return ParseResult::Error;
            o.faults.add(*rule);
        } else {
            error = "unknown option '" + args[i] + "'";
            return ParseResult::Error;
        }
    }
    if (o.crystal.quality <= 0.0 || o.noiseDb < 0.0 || o.noiseDeg < 0.0 || o.sweepClock < 0.0 ||
        o.pointTimeUs < 0.0) {
        error = "--q must be positive; noise, --sweep-clock and --point-time-us non-negative";
        return ParseResult::Error;
    }
    return ParseResult::Ok;
}

} // namespace Sim
