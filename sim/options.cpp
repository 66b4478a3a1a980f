#include "options.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/constants.h"

namespace sim {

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
           fault_names() +
           "\n"
           "  --help                 this text\n";
}

Result<ParsedOptions> parse_options(int argc, char** argv) {
    using Parsed = Result<ParsedOptions>;
    ParsedOptions parsed;
    Options& o = parsed.options;
    o.firmware = Constants::FW_VERSION;
    std::vector<std::string> args(argv + 1, argv + argc);
    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::string value;
        bool inline_value = false;
        const auto eq = name.find('=');
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inline_value = true;
        }
        // The option's value: after its "=", or the next argument.
        const auto take = [&]() -> Result<std::string> {
            if (inline_value)
                return value;
            if (i + 1 >= args.size())
                return Result<std::string>::failure(name + " needs a value");
            return args[++i];
        };
        const auto take_number = [&]() -> Result<double> {
            const Result<std::string> text = take();
            if (!text)
                return Result<double>::failure(text.error());
            double x = 0.0;
            if (!number(*text, x))
                return Result<double>::failure(name + ": not a number: '" + *text + "'");
            return x;
        };
        const auto set_text = [&](std::string& field) {
            const Result<std::string> text = take();
            if (!text)
                return Status::failure(text.error());
            field = *text;
            return Status::success();
        };
        const auto set_number = [&](double& field) {
            const Result<double> x = take_number();
            if (!x)
                return Status::failure(x.error());
            field = *x;
            return Status::success();
        };
        if (name == "--help" || name == "-h") {
            parsed.help = true;
            return parsed;
        }
        Status read = Status::success();
        if (name == "--verbose" || name == "-v") {
            o.verbose = true;
        } else if (name == "--realistic-timing") {
            o.point_time_us = kRealisticPointTimeUs;
        } else if (name == "--link") {
            read = set_text(o.link);
        } else if (name == "--firmware") {
            read = set_text(o.firmware);
        } else if (name == "--crystal") {
            const Result<double> x = take_number();
            if (!x)
                return Parsed::failure(x.error());
            if (*x != 5.0 && *x != 10.0)
                return Parsed::failure("--crystal must be 5 or 10");
            o.crystal.nominal_mhz = int(*x);
        } else if (name == "--f0") {
            read = set_number(o.crystal.fundamental);
        } else if (name == "--q") {
            read = set_number(o.crystal.quality);
        } else if (name == "--peak-db") {
            read = set_number(o.crystal.peak_db);
        } else if (name == "--anharmonic") {
            read = set_number(o.crystal.anharmonic);
        } else if (name == "--tempco") {
            read = set_number(o.crystal.tempco_hz_per_k);
        } else if (name == "--noise-db") {
            read = set_number(o.noise_db);
        } else if (name == "--noise-deg") {
            read = set_number(o.noise_deg);
        } else if (name == "--seed") {
            const Result<double> x = take_number();
            if (!x)
                return Parsed::failure(x.error());
            o.seed = (unsigned long)(*x);
        } else if (name == "--ambient") {
            read = set_number(o.scenario.ambient);
        } else if (name == "--temp-drift") {
            read = set_number(o.scenario.drift_per_minute);
        } else if (name == "--sweep-clock") {
            read = set_number(o.sweep_clock);
        } else if (name == "--point-time-us") {
            read = set_number(o.point_time_us);
        } else if (name == "--mass-step" || name == "--diss-step") {
            const Result<std::string> text = take();
            if (!text)
                return Parsed::failure(text.error());
            const auto step = parse_step(*text);
            if (!step)
                return Parsed::failure(name + ": expected DELTA@T or DELTA@T:TAU, got '" + *text +
                                       "'");
            (name == "--mass-step" ? o.scenario.mass_steps : o.scenario.dissipation_steps)
                .push_back(*step);
        } else if (name == "--fault") {
            const Result<std::string> text = take();
            if (!text)
                return Parsed::failure(text.error());
            const Result<FaultRule> rule = parse_fault(*text);
            if (!rule)
                return Parsed::failure(rule.error());
            o.faults.add(*rule);
        } else {
            return Parsed::failure("unknown option '" + args[i] + "'");
        }
        if (!read)
            return Parsed::failure(read.error());
    }
    if (o.crystal.quality <= 0.0 || o.noise_db < 0.0 || o.noise_deg < 0.0 || o.sweep_clock < 0.0 ||
        o.point_time_us < 0.0)
        return Parsed::failure(
            "--q must be positive; noise, --sweep-clock and --point-time-us non-negative");
    return parsed;
}

} // namespace sim
