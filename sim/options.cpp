/*
 * Reads the arguments once from left to right into the options and stops at the first error with a
 * message. Each argument is split into a name and an inline value, then a chain of name tests
 * picks the field; shared helpers fetch, convert and store the value. Some failures return on the
 * spot, while those of the storing helpers wait in one status checked at the end of each pass.
 * Texts for steps, the film and faults go to their own parsers, and a few ranges are checked once
 * the arguments are read.
 */
#include "options.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "base/constants.h"

#include "filmGrowth.h"
#include "optionNumber.h"

namespace sim {

namespace {

// Every step option takes DELTA@T[:TAU] and adds to its own list of the scenario.
struct StepOption {
    const char* name;
    // A member pointer, so one parser branch can fill whichever list the name selects.
    std::vector<SettlingStep> Scenario::*steps;
};
const StepOption kStepOptions[] = {
    {"--mass-step", &Scenario::mass_steps},
    {"--diss-step", &Scenario::dissipation_steps},
    {"--liquid-step", &Scenario::liquid_steps},
};

// Gives null for other names, which lets the parser's chain of tests go on to the next option; a
// match points into the static table and stays valid.
const StepOption* step_option(const std::string& name) {
    for (const auto& option : kStepOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

} // namespace

// A repeated option overwrites its earlier value, but steps and faults add up and a second film is
// an error.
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
        // Only the first = splits, so --link=a=b gives the value a=b.
        const auto eq = name.find('=');
        if (name.rfind("--", 0) == 0 && eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inline_value = true;
        }
        // The option's value: after its "=", or the next argument.
        const auto take = [&]() -> Result<std::string> {
            // May be empty: --link= yields an empty text, not an error.
            if (inline_value)
                return value;
            if (i + 1 >= args.size())
                return Result<std::string>::failure(name + " needs a value");
            // Moves the loop past the value so that it is not read as an option. A leading dash is
            // no obstacle, so --tempco -8 works; call this once per option, as a second call would
            // take another argument.
            return args[++i];
        };
        const auto take_number = [&]() -> Result<double> {
            const Result<std::string> text = take();
            if (!text)
                return Result<double>::failure(text.error());
            double x = 0.0;
            if (!option_number(*text, x))
                return Result<double>::failure(name + ": not a number: '" + *text + "'");
            return x;
        };
        // On failure the field keeps its old value and the message travels in the returned status.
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
            // Ends parsing here: later arguments and the closing range checks are skipped, but an
            // error further left has already won.
            parsed.help = true;
            return parsed;
        }
        Status read = Status::success();
        if (name == "--verbose" || name == "-v") {
            o.verbose = true;
        } else if (name == "--realistic-timing") {
            // Shares its field with --point-time-us, so whichever comes last counts.
            o.point_time_us = kRealisticPointTimeUs;
        } else if (name == "--link") {
            read = set_text(o.link);
        } else if (name == "--firmware") {
            read = set_text(o.firmware);
        } else if (name == "--crystal") {
            const Result<double> x = take_number();
            if (!x)
                return Parsed::failure(x.error());
            // 5 and 10 are exact as doubles, so the direct comparison holds, also for 5.0 or 1e1.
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
        } else if (name == "--branch-phase") {
            read = set_number(o.crystal.branch_phase_deg);
            if (read && std::fabs(o.crystal.branch_phase_deg) > 180.0)
                return Parsed::failure("--branch-phase must lie within -180..180 degrees");
        } else if (name == "--baseline-tilt") {
            read = set_number(o.baseline_tilt_db_per_mhz);
        } else if (name == "--truth") {
            read = set_text(o.truth_file);
            // An empty name stands for no log, so --truth= is refused rather than silently writing
            // none.
            if (read && o.truth_file.empty())
                return Parsed::failure("--truth needs a file name");
        } else if (const StepOption* option = step_option(name)) {
            const Result<std::string> text = take();
            if (!text)
                return Parsed::failure(text.error());
            const auto step = parse_step(*text);
            if (!step)
                return Parsed::failure(
                    name + ": expected DELTA@T or DELTA@T:TAU (TAU >= 0), got '" + *text + "'");
            (o.scenario.*option->steps).push_back(*step);
        } else if (name == "--film") {
            const Result<std::string> text = take();
            if (!text)
                return Parsed::failure(text.error());
            if (o.scenario.film)
                return Parsed::failure("--film: one film only");
            const Result<FilmGrowth> film = parse_film(*text);
            if (!film)
                return Parsed::failure("--film: " + film.error());
            o.scenario.film = *film;
        } else if (name == "--medium") {
            read = set_number(o.scenario.medium.rho_eta);
            if (read && o.scenario.medium.rho_eta < 0.0)
                return Parsed::failure("--medium: the liquid's rho*eta must not be negative");
        } else if (name == "--fault") {
            const Result<std::string> text = take();
            if (!text)
                return Parsed::failure(text.error());
            const Result<FaultRule> rule = parse_fault(*text);
            if (!rule)
                return Parsed::failure(rule.error());
            o.faults.add(*rule);
        } else {
            // No value has been taken, so i still points at this argument and the message shows it
            // as typed, with any = part.
            return Parsed::failure("unknown option '" + args[i] + "'");
        }
        if (!read)
            return Parsed::failure(read.error());
    }
    // Checked on the final values, so order does not matter and a bad value replaced by a later
    // good one passes. Zero is allowed for all of these but the quality.
    if (o.crystal.quality <= 0.0 || o.noise_db < 0.0 || o.noise_deg < 0.0 || o.sweep_clock < 0.0 ||
        o.point_time_us < 0.0)
        return Parsed::failure(
            "--q must be positive; noise, --sweep-clock and --point-time-us non-negative");
    return parsed;
}

} // namespace sim
