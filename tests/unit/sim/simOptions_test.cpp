// The simulator's command line: the load, film, medium, asymmetry, tilt and truth options, and
// what a mistyped one answers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "options.h"

namespace {

// Runs the parser as a program's main would, with writable char pointers. They point into args,
// this function's own copy, so they are good only until the return.
Result<sim::ParsedOptions> parse(std::vector<std::string> args) {
    // This comes before any pointer is taken: inserting at the front moves the strings and may
    // reallocate the vector, which would leave earlier pointers dangling. It also fills argv[0],
    // so the options under test start at index 1.
    args.insert(args.begin(), "velmora-sim");
    std::vector<char*> argv;
    // By reference, since a copy's buffer would be gone at the end of each pass and argv would
    // point at freed memory.
    for (auto& a : args)
        argv.push_back(a.data());
    return sim::parse_options(int(argv.size()), argv.data());
}

// One accepted command line with the checks for it. The check gets the parsed options only after
// parsing has succeeded, so it need not test for failure itself.
struct GoodCase {
    const char* label;
    std::vector<std::string> args;
    std::function<void(const sim::Options&)> check;
};

// Each row is parsed on its own and looks only at the fields it is about. The rows mix the two
// spellings, "--name value" and "--name=value", and take both ends of the accepted ranges, such as
// a branch phase of exactly -180.
TEST(SimOptions, ReadsTheLoadFilmMediumAsymmetryTiltAndTruthOptions) {
    const GoodCase cases[] = {
        {"defaults change nothing",
         {},
         [](const sim::Options& o) {
             EXPECT_EQ(o.crystal.branch_phase_deg, 0.0);
             EXPECT_EQ(o.baseline_tilt_db_per_mhz, 0.0);
             EXPECT_TRUE(o.scenario.liquid_steps.empty());
             EXPECT_FALSE(o.scenario.film);
             EXPECT_EQ(o.scenario.medium.rho_eta, 0.0);
             EXPECT_EQ(o.truth_file, "");
         }},
        {"branch phase",
         {"--branch-phase", "30"},
         [](const sim::Options& o) { EXPECT_EQ(o.crystal.branch_phase_deg, 30.0); }},
        {"branch phase at the limit, inline",
         {"--branch-phase=-180"},
         [](const sim::Options& o) { EXPECT_EQ(o.crystal.branch_phase_deg, -180.0); }},
        {"baseline tilt",
         {"--baseline-tilt", "-12.5"},
         [](const sim::Options& o) { EXPECT_EQ(o.baseline_tilt_db_per_mhz, -12.5); }},
        {"truth file",
         {"--truth", "run/truth.csv"},
         [](const sim::Options& o) { EXPECT_EQ(o.truth_file, "run/truth.csv"); }},
        {"liquid steps, each to its own list",
         {"--liquid-step", "-714@60:5", "--liquid-step=714@120", "--diss-step", "40@10"},
         [](const sim::Options& o) {
             const auto& liquid = o.scenario.liquid_steps;
             // The size comes first and must be an ASSERT: with fewer than two steps the indexing
             // below would read past the end of the list.
             ASSERT_EQ(liquid.size(), 2u);
             // "-714@60:5" splits at '@' and ':' into delta -714, at 60 and tau 5. A leading minus
             // belongs to the value and is not taken for another option.
             EXPECT_EQ(liquid[0].delta, -714.0);
             EXPECT_EQ(liquid[0].at, 60.0);
             EXPECT_EQ(liquid[0].tau, 5.0);
             EXPECT_EQ(liquid[1].delta, 714.0);
             // "714@120" has no ':' part, so tau is 0. The steps keep the order of the command
             // line.
             EXPECT_EQ(liquid[1].tau, 0.0);
             // The "--diss-step" given between the same arguments lands here alone, and the mass
             // list, for which no option was given, stays empty.
             ASSERT_EQ(o.scenario.dissipation_steps.size(), 1u);
             EXPECT_EQ(o.scenario.dissipation_steps[0].delta, 40.0);
             EXPECT_TRUE(o.scenario.mass_steps.empty());
         }},
        {"a film growing under a medium",
         {"--film", "50,2e7,30@60:60", "--medium=1.0"},
         [](const sim::Options& o) {
             // The film is optional, and dereferencing it while empty is undefined, so the test
             // for it has to stop the check.
             ASSERT_TRUE(o.scenario.film);
             const sim::FilmGrowth& growth = *o.scenario.film;
             // In "50,2e7,30@60:60" the three numbers before '@' are drho, grho3 and phi in that
             // order; the two after it are at and tau.
             EXPECT_EQ(growth.film.drho_ug_cm2, 50.0);
             EXPECT_EQ(growth.film.grho3_pa_g_cm3, 2e7);
             EXPECT_EQ(growth.film.phi_deg, 30.0);
             EXPECT_EQ(growth.at, 60.0);
             EXPECT_EQ(growth.tau, 60.0);
             EXPECT_EQ(o.scenario.medium.rho_eta, 1.0);
         }},
        {"a film at once, inline, at the ends of the phase range",
         {"--film=2.5,1e8,0@0", "--medium", "0"},
         [](const sim::Options& o) {
             ASSERT_TRUE(o.scenario.film);
             // Both ends of the phase range are allowed: 0 here and 90 in the next row, while the
             // refusal test below shows -1 and 91 turned down.
             EXPECT_EQ(o.scenario.film->film.phi_deg, 0.0);
             EXPECT_EQ(o.scenario.film->tau, 0.0);
             // Zero is accepted and equals the default; only a negative value is refused.
             EXPECT_EQ(o.scenario.medium.rho_eta, 0.0);
         }},
        {"a purely viscous film",
         {"--film", "10,1e5,90@5:1"},
         [](const sim::Options& o) {
             ASSERT_TRUE(o.scenario.film);
             EXPECT_EQ(o.scenario.film->film.phi_deg, 90.0);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto parsed = parse(c.args);
        // A refused row ends the whole test with the parser's own message, because there would be
        // no options to hand to the check.
        ASSERT_TRUE(parsed) << parsed.error();
        // A failed ASSERT inside the check returns from the lambda only, so the remaining rows
        // still run.
        c.check(parsed->options);
    }
}

// The full message is compared, so any change of wording must be made here too. Text of the wrong
// shape gets the expected format: "50,2e7@60" has two numbers instead of three, and a negative tau
// counts as wrong shape as well. Text that reads well but lies out of range gets its own reason:
// "50,0,30@60" has three numbers, yet GRHO3 is 0 and must be positive.
TEST(SimOptions, RefusesBadValuesSayingWhichOptionAndWhy) {
    const struct {
        std::vector<std::string> args;
        const char* error;
    } cases[] = {
        {{"--branch-phase", "abc"}, "--branch-phase: not a number: 'abc'"},
        {{"--branch-phase", "181"}, "--branch-phase must lie within -180..180 degrees"},
        {{"--baseline-tilt"}, "--baseline-tilt needs a value"},
        {{"--baseline-tilt", "1dB"}, "--baseline-tilt: not a number: '1dB'"},
        {{"--truth="}, "--truth needs a file name"},
        {{"--liquid-step", "-714"},
         "--liquid-step: expected DELTA@T or DELTA@T:TAU (TAU >= 0), got '-714'"},
        {{"--liquid-step", "-714@5:-1"},
         "--liquid-step: expected DELTA@T or DELTA@T:TAU (TAU >= 0), got '-714@5:-1'"},
        {{"--liquid-step", "water@5"},
         "--liquid-step: expected DELTA@T or DELTA@T:TAU (TAU >= 0), got 'water@5'"},
        {{"--mass-step", "-20@"},
         "--mass-step: expected DELTA@T or DELTA@T:TAU (TAU >= 0), got '-20@'"},
        {{"--film", "50,2e7@60"},
         "--film: expected DRHO,GRHO3,PHI@T or DRHO,GRHO3,PHI@T:TAU (TAU >= 0), got '50,2e7@60'"},
        {{"--film", "50,2e7,30,1@60"},
         "--film: expected DRHO,GRHO3,PHI@T or DRHO,GRHO3,PHI@T:TAU (TAU >= 0), got "
         "'50,2e7,30,1@60'"},
        {{"--film", "50,2e7,30,@60"},
         "--film: expected DRHO,GRHO3,PHI@T or DRHO,GRHO3,PHI@T:TAU (TAU >= 0), got "
         "'50,2e7,30,@60'"},
        {{"--film", "50,2e7,30"},
         "--film: expected DRHO,GRHO3,PHI@T or DRHO,GRHO3,PHI@T:TAU (TAU >= 0), got '50,2e7,30'"},
        {{"--film", "50,2e7,30@60:-1"},
         "--film: expected DRHO,GRHO3,PHI@T or DRHO,GRHO3,PHI@T:TAU (TAU >= 0), got "
         "'50,2e7,30@60:-1'"},
        {{"--film", "50,soft,30@60"},
         "--film: expected DRHO,GRHO3,PHI@T or DRHO,GRHO3,PHI@T:TAU (TAU >= 0), got "
         "'50,soft,30@60'"},
        {{"--film", "-50,2e7,30@60"},
         "--film: DRHO and GRHO3 must be positive, got '-50,2e7,30@60'"},
        {{"--film", "50,0,30@60"}, "--film: DRHO and GRHO3 must be positive, got '50,0,30@60'"},
        {{"--film", "50,2e7,91@60"},
         "--film: PHI must lie within 0..90 degrees, got '50,2e7,91@60'"},
        {{"--film", "50,2e7,-1@60"},
         "--film: PHI must lie within 0..90 degrees, got '50,2e7,-1@60'"},
        {{"--film", "50,2e7,30@60", "--film", "5,1e8,10@90"}, "--film: one film only"},
        {{"--film"}, "--film needs a value"},
        {{"--medium", "water"}, "--medium: not a number: 'water'"},
        {{"--medium", "-1"}, "--medium: the liquid's rho*eta must not be negative"},
    };
    for (const auto& c : cases) {
        const auto parsed = parse(c.args);
        // The first argument tells which row was wrongly accepted; the test stops there, as a
        // success has no error to compare.
        ASSERT_FALSE(parsed) << c.args.front();
        EXPECT_EQ(parsed.error(), c.error);
    }
}

} // namespace
