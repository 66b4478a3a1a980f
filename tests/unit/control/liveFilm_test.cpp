#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

#include "base/constants.h"
#include "control/liveShifts.h"
#include "films/filmModel.h"

// The film of the Shifts view's readout from a run's fitted sweeps: fits made by the films
// library's forward model of a known film come back as that film, a thin one as its Sauerbrey
// mass, and shifts that give no film say why instead of giving numbers.
namespace {

constexpr double kF1 = 4999500; // a 5 MHz crystal's measured fundamental
constexpr double kF0 = 5e6;     // the nominal fundamental the readout solves with
constexpr double kSd = 0.05;    // every fit's own SD of f and Γ (Hz)

using Shift = std::function<std::complex<double>(int n)>;

// A multiscan after its warm-up whose fits the test makes: the first cycle is the automatic
// reference, the crystal alone in its medium.
struct FittedRun {
    RunSnapshot s;
    double clock = 1.7e15;

    FittedRun() {
        s.source = SourceType::multiscan;
        s.status.counter = Constants::environment + 1;
    }
    // One fit of every overtone in `overtones`, shifted from the crystal alone by `shift`
    // (Δf_n + iΔΓ_n, Hz); `ok` false: every fit of the cycle failed.
    void cycle(LiveShifts& live, const std::vector<int>& overtones, const Shift& shift,
               bool ok = true) {
        s.sweep_fits.clear();
        for (int n : overtones) {
            clock += 2e5;
            const std::complex<double> d = shift(n);
            run::SweepFit fit;
            fit.overtone = n;
            fit.stamp = clock;
            fit.ok = ok;
            fit.frequency = ok ? n * kF1 + d.real() : NAN;
            fit.gamma = ok ? 150 * std::sqrt(n) + d.imag() : NAN;
            fit.frequency_sd = fit.gamma_sd = kSd;
            fit.threshold_frequency = n * kF1;
            fit.threshold_width = 300;
            s.sweep_fits.push_back(fit);
        }
        live.observe(s);
    }
};

const std::vector<int> kAll = {1, 3, 5, 7, 9};

Shift film_of(const films::Film& film, const films::Medium& medium) {
    return [=](int n) { return films::film_shift(n, film, medium, kF0); };
}

Shift none() {
    return [](int) { return std::complex<double>(); };
}

} // namespace

TEST(LiveFilm, ReadoutSolvesTheFilmOfTheNewestShiftsOrSaysWhyNot) {
    const films::Film soft{50, 2e7, 30};
    const films::Medium air{}, water{films::kWaterRhoEta};
    const LiveShifts::FilmModel solve_353{false, {3, 5, 3}}, fit{true, {}};
    const struct {
        const char* name;
        LiveShifts::FilmModel model;
        films::Medium medium;
        std::vector<int> overtones;
        Shift shift;
        bool ok, modulus;
        films::Film expected; // dρ alone for a thin film
        const char* note;     // a start of the note; "" when solved
    } cases[] = {
        {"3:5,3 in air", solve_353, air, kAll, film_of(soft, air), true, true, soft, ""},
        {"fit in water", fit, water, kAll, film_of(soft, water), true, true, soft, ""},
        {"5:7,5 without the fundamental",
         {false, {5, 7, 5}},
         air,
         {3, 5, 7},
         film_of(soft, air),
         true,
         true,
         soft,
         ""},
        // 1 nm of a stiff film: no modulus to be had, its mass the Sauerbrey mass.
        {"thin film",
         solve_353,
         air,
         kAll,
         film_of({0.2, 1e10, 5}, air),
         true,
         false,
         {0.2, NAN, NAN},
         films::kThinFilmNote},
        {"one overtone only",
         solve_353,
         air,
         {3},
         film_of(soft, air),
         false,
         false,
         {},
         "no \u0394f at overtone 5"},
        {"fit over one overtone",
         fit,
         air,
         {3},
         film_of(soft, air),
         false,
         false,
         {},
         "a film needs"},
        // The frequencies rise: mass went, and no film gives that.
        {"frequency rises",
         solve_353,
         air,
         kAll,
         [](int n) { return std::complex<double>(200.0 * n, 50 * std::sqrt(n)); },
         false,
         false,
         {},
         "no film gives these shifts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FittedRun run;
        LiveShifts live;
        live.set_film_model(c.model);
        live.set_medium(c.medium);
        run.cycle(live, c.overtones, none());
        run.cycle(live, c.overtones, c.shift);
        const LiveShifts::Film film = live.readout(run.s).film;
        EXPECT_EQ(film.shifts.size(), c.overtones.size());
        EXPECT_EQ(film.medium.rho_eta, c.medium.rho_eta);
        const films::FilmResult& r = film.result;
        EXPECT_EQ(r.ok, c.ok) << r.note;
        EXPECT_EQ(r.modulus_determined, c.modulus) << r.note;
        EXPECT_EQ(r.note.rfind(c.note, 0), 0u) << r.note;
        if (!c.ok) {
            EXPECT_TRUE(std::isnan(r.drho) && std::isnan(r.grho3) && std::isnan(r.phi))
                << "no numbers without a film";
            continue;
        }
        EXPECT_NEAR(r.drho, c.expected.drho_ug_cm2, 0.002 * c.expected.drho_ug_cm2);
        EXPECT_GT(r.drho_sd, 0);
        if (!c.modulus)
            continue;
        EXPECT_NEAR(r.grho3, c.expected.grho3_pa_g_cm3, 0.005 * c.expected.grho3_pa_g_cm3);
        EXPECT_NEAR(r.phi, c.expected.phi_deg, 0.2);
        EXPECT_GT(r.grho3_sd, 0);
        EXPECT_GT(r.phi_sd, 0);
    }
}

// Each overtone's shift is the mean of its last `mean_of` successful fits with the SD of that
// mean from the fits' own; an overtone whose fits have failed for a while takes no part.
TEST(LiveFilm, ShiftsAreMeansOfTheLastSuccessfulFits) {
    FittedRun run;
    LiveShifts live;
    live.set_mean_of(4);
    run.cycle(live, kAll, none());
    EXPECT_TRUE(live.readout(run.s).film.shifts.size() == kAll.size());
    // Δf_n of -n·10 Hz and ΔΓ_n of n Hz, then -n·14 and n + 4: means -n·12 and n + 2.
    for (int i = 0; i < 4; ++i)
        run.cycle(live, kAll, [i](int n) {
            return std::complex<double>(-n * (i % 2 ? 14.0 : 10.0), n + (i % 2 ? 4.0 : 0.0));
        });
    run.cycle(live, kAll, none(), false); // one failed cycle changes nothing
    const LiveShifts::Film film = live.readout(run.s).film;
    ASSERT_EQ(film.shifts.size(), kAll.size());
    EXPECT_EQ(film.mean_of, 4);
    for (const films::OvertoneShift& s : film.shifts) {
        SCOPED_TRACE(s.n);
        EXPECT_NEAR(s.df, -12.0 * s.n, 1e-6);
        EXPECT_NEAR(s.dg, s.n + 2.0, 1e-6);
        EXPECT_NEAR(s.df_sd, kSd / 2, 1e-12) << "√(4·sd²)/4";
        EXPECT_NEAR(s.dg_sd, kSd / 2, 1e-12);
    }

    // The 5th overtone's fits keep failing: it drops out, and 3:5,3 says what it lacks.
    for (int i = 0; i < 5; ++i) {
        run.cycle(live, {1, 3, 7, 9}, none());
        run.cycle(live, {5}, none(), false);
    }
    const LiveShifts::Film without = live.readout(run.s).film;
    EXPECT_EQ(without.shifts.size(), 4u);
    EXPECT_EQ(without.result.note, "no \u0394f at overtone 5");

    // A reset: no shifts, no film until the next reference.
    live.reset_reference();
    EXPECT_TRUE(live.readout(run.s).film.shifts.empty());
    EXPECT_FALSE(live.readout(run.s).film.result.ok);
}
