#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "data_stats/stepFinder.h"

// The step finder on made-up runs of a 5 MHz crystal: overtones 1, 3 and 5 are swept in
// turn, each once every 3 s, for 20 minutes. Every f_n/n scatters by 0.05 Hz and every Γ_n
// by 0.1 Hz from sweep to sweep; the cases put steps, settling, drift and gaps on top.
namespace {

constexpr double kCycleS = 3;
constexpr double kRunS = 1200;
constexpr double kNoiseHz = 0.05;
constexpr double kGammaNoiseHz = 0.1;

// Δf_n/n and ΔΓ_n (Hz) at time t; whether the sweep's fit failed.
using Shape = std::function<double(double t, int n)>;
using Failed = std::function<bool(double t, int n)>;

double none(double, int) {
    return 0;
}

bool never(double, int) {
    return false;
}

resonance_series::Series run(const Shape& shift_over_n, const Shape& gamma_shift = none,
                             const Failed& failed = never, unsigned seed = 7) {
    std::mt19937 random(seed);
    std::normal_distribution<double> normal(0, 1);
    resonance_series::Series s;
    s.source = resonance_series::Source::kFit;
    for (const int n : {1, 3, 5})
        s.overtones.push_back({n, {}, {}, {}});
    for (double cycle = 0; cycle < kRunS; cycle += kCycleS)
        for (auto& o : s.overtones) {
            const double t = cycle + 0.6 * o.n / 3;
            const bool ok = !failed(t, o.n);
            o.time_s.push_back(t);
            o.frequency.push_back(
                ok ? o.n * (5e6 + shift_over_n(t, o.n) + kNoiseHz * normal(random)) : NAN);
            o.width.push_back(
                ok ? 100.0 * o.n + gamma_shift(t, o.n) + kGammaNoiseHz * normal(random) : NAN);
        }
    return s;
}

// A step of `size` at `at`, reached at once or with time constant `tau`.
double step(double t, double at, double size, double tau = 0) {
    if (t < at)
        return 0;
    return tau > 0 ? size * (1 - std::exp(-(t - at) / tau)) : size;
}

// Three additions and a rinse: Δf_n/n falls by 8, 6 and 4 Hz and comes back up by 3 Hz.
double additions(double t, double tau = 0) {
    return step(t, 240, -8, tau) + step(t, 480, -6, tau) + step(t, 720, -4, tau) +
           step(t, 960, 3, tau);
}

const std::vector<double> kAdditionTimes = {240, 480, 720, 960};
const std::vector<double> kAdditionLevels = {0, -8, -14, -18, -15};

} // namespace

TEST(StepFinder, FindsTheChangesThatSettleAndNothingElse) {
    const struct {
        const char* name;
        resonance_series::Series series;
        std::vector<double> changes; // when each begins
        std::vector<double> levels;  // Δf_3/3 of each plateau
        double settles_s;            // how long a change may take to be found, after it begins
    } cases[] = {
        {"clean steps", run([](double t, int) { return additions(t); }), kAdditionTimes,
         kAdditionLevels, kCycleS},
        {"steps that settle exponentially", run([](double t, int) { return additions(t, 8); }),
         kAdditionTimes, kAdditionLevels, 40},
        {"noise only", run(none), {}, {0}, 0},
        // 60 noise SDs over the run, which a piecewise-constant fit would cut into levels.
        {"slow drift", run([](double t, int) { return 3 * t / kRunS; }), {}, {1.5}, 0},
        {"drift and steps",
         run([](double t, int) { return 3 * t / kRunS + additions(t); }),
         kAdditionTimes,
         // The drift moves each plateau's mean by its middle's share.
         {0.3, -8 + 0.9, -14 + 1.5, -18 + 2.1, -15 + 2.7},
         kCycleS},
        // Three noise SDs is noise that happened to line up, not a change.
        {"a step below the threshold",
         run([](double t, int) { return step(t, 600, -0.15); }),
         {},
         {-0.075},
         0},
        // Liquid flowing faster for 15 s, then as before.
        {"a disturbance that comes back",
         run([](double t, int) { return step(t, 600, -5) - step(t, 615, -5); }),
         {},
         {0},
         0},
        {"a damping change alone",
         run(none, [](double t, int n) { return step(t, 600, 5.0 * n); }),
         {600},
         {0, 0},
         kCycleS},
        {"gaps and wild fits",
         run([](double t, int) { return additions(t) + (std::fmod(t, 97) < 0.5 ? 40 : 0); }, none,
             [](double t, int n) {
                 return (t > 300 && t < 360) || (n == 3 && std::fmod(t, 31) < 3);
             }),
         kAdditionTimes, kAdditionLevels, kCycleS},
        {"the 5th overtone lost for good",
         run([](double t, int) { return additions(t); }, none,
             [](double t, int n) { return n == 5 && t > 600; }),
         kAdditionTimes, kAdditionLevels, kCycleS},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = step_finder::find(c.series, 5e6);
        ASSERT_TRUE(found) << found.error();
        ASSERT_EQ(found->changes.size(), c.changes.size());
        ASSERT_EQ(found->plateaus.size(), c.changes.size() + 1);
        for (std::size_t k = 0; k < c.changes.size(); ++k) {
            const auto& change = found->changes[k];
            EXPECT_GE(change.time_s, c.changes[k] - kCycleS);
            EXPECT_LE(change.time_s, c.changes[k] + c.settles_s);
            // The settled parts lie outside the change.
            EXPECT_LE(found->plateaus[k].end_s, c.changes[k] + 1);
            EXPECT_GE(found->plateaus[k + 1].start_s, c.changes[k] - 1);
            EXPECT_EQ(change.from_s, found->plateaus[k].end_s);
            EXPECT_EQ(change.to_s, found->plateaus[k + 1].start_s);
        }
        for (std::size_t k = 0; k < c.levels.size(); ++k) {
            const auto& third = found->plateaus[k].overtones[1];
            ASSERT_EQ(third.n, 3);
            EXPECT_NEAR(third.delta_f_over_n_hz + c.levels.front(), c.levels[k], 0.1) << k;
        }
    }
}

// One plateau's figures: the shifts of each overtone against the first plateau with their
// scatter, the mass from the 3rd overtone and the spread between the overtones.
TEST(StepFinder, PlateausCarryShiftsMassAndSpread) {
    // A soft film: the higher overtones shift less, and the damping rises.
    const auto series = run([](double t, int n) { return step(t, 600, -10.0 + n * 0.5); },
                            [](double t, int n) { return step(t, 600, 2.0 * n); });
    const auto found = step_finder::find(series, 5e6);
    ASSERT_TRUE(found) << found.error();
    ASSERT_EQ(found->plateaus.size(), 2u);
    EXPECT_EQ(found->mass_overtone, 3);
    for (const auto& level : found->plateaus[0].overtones) {
        EXPECT_NEAR(level.delta_f_over_n_hz, 0, 1e-12);
        EXPECT_NEAR(level.delta_d_ppm, 0, 1e-12);
    }
    const auto& after = found->plateaus[1];
    ASSERT_EQ(after.overtones.size(), 3u);
    for (const auto& level : after.overtones) {
        SCOPED_TRACE(level.n);
        EXPECT_NEAR(level.delta_f_over_n_hz, -10.0 + level.n * 0.5, 0.02);
        // ΔD_n = 2 ΔΓ_n / f_n = 2 · 2n / (n · 5 MHz) = 0.8 ppm.
        EXPECT_NEAR(level.delta_d_ppm, 0.8, 0.01);
        EXPECT_NEAR(level.f_sd_hz, kNoiseHz, 0.015);
        EXPECT_NEAR(level.d_sd_ppm, 2 * kGammaNoiseHz / (level.n * 5e6) * 1e6, 0.3 / level.n);
        EXPECT_GT(level.sweeps, 150u);
    }
    // Δm = -17.68 ng cm^-2 Hz^-1 · Δf_3/3.
    EXPECT_NEAR(after.sauerbrey_ng_cm2, 17.68 * 8.5, 0.5);
    EXPECT_NEAR(after.spread_hz, 2.0, 0.03);
    const auto& change = found->changes.front();
    EXPECT_NEAR(change.overtones[0].delta_f_over_n_hz, -9.5, 0.05);
    EXPECT_NEAR(change.overtones[2].delta_d_ppm, 0.8, 0.02);
    for (const auto& noise : found->noise)
        EXPECT_NEAR(noise.f_over_n_hz, kNoiseHz, 0.01) << noise.n;
}

TEST(StepFinder, AChangeNearAMarkerTakesItsLabel) {
    const auto series = run([](double t, int) { return additions(t); });
    const std::vector<step_finder::LabelledTime> markers = {
        {100, "baseline stable"}, // on a plateau, far from any change
        {230, "BSA 1 mg/ml"},     {485, "first guess"}, {482, "BSA again"}, // the nearer of two
        {962, "rinse"},
    };
    const auto found = step_finder::find(series, 5e6, markers);
    ASSERT_TRUE(found) << found.error();
    ASSERT_EQ(found->changes.size(), 4u);
    EXPECT_EQ(found->changes[0].label, "BSA 1 mg/ml");
    EXPECT_EQ(found->changes[1].label, "BSA again");
    EXPECT_EQ(found->changes[2].label, "");
    EXPECT_EQ(found->changes[3].label, "rinse");
}

TEST(StepFinder, RunsItCannotReadAreErrors) {
    const struct {
        const char* name;
        resonance_series::Series series;
        const char* says;
    } cases[] = {
        {"every fit failed", run(none, none, [](double, int) { return true; }),
         "no overtone has 12 fitted sweeps"},
        // Steps of 10 noise SDs every 12 s: nothing ever settles.
        {"never still", run([](double t, int) { return 0.5 * std::floor(t / 12); }),
         "never hold still"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto found = step_finder::find(c.series, 5e6);
        ASSERT_FALSE(found);
        EXPECT_NE(found.error().find(c.says), std::string::npos) << found.error();
    }
}
