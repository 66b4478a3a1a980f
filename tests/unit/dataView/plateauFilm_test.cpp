#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <string>

#include "data_report/stepsReport.h"
#include "films/filmModel.h"

// A plateau's film against the first plateau, from the levels the step finder gives: the
// shifts a known film makes come back as that film, in air and under water, and a rigid layer
// as its Sauerbrey mass.
namespace {

constexpr double kF0 = 5e6;

// Two plateaus of overtones 1 to 9: the first the reference, the second carrying the shifts of
// `film` under `medium`, each level the mean of 40 sweeps of the given per-sweep scatter.
step_finder::Steps two_plateaus(const films::Film& film, const films::Medium& medium,
                                double f_sd_hz, double d_sd_ppm) {
    step_finder::Steps steps;
    steps.f0_hz = kF0;
    step_finder::Plateau first, second;
    for (int n = 1; n <= 9; n += 2) {
        const std::complex<double> shift = films::film_shift(n, film, medium, kF0);
        first.overtones.push_back({n, 0, f_sd_hz, 0, d_sd_ppm, 40});
        second.overtones.push_back(
            {n, shift.real() / n, f_sd_hz, 2 * shift.imag() / (n * kF0) * 1e6, d_sd_ppm, 40});
    }
    steps.plateaus = {first, second};
    return steps;
}

} // namespace

TEST(PlateauFilm, TheFilmOfASecondPlateauComesBack) {
    const films::Medium water{998.2 * 1.002e-3};
    const struct {
        const char* name;
        films::Film film;
        films::Medium medium;
        bool modulus;
    } cases[] = {
        {"soft film, air", {50, 2e7, 30}, {}, true},
        {"soft film, water", {50, 2e7, 30}, water, true},
        {"rigid layer, air", {2, 1e10, 1}, {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        steps_report::FilmChoice choice;
        choice.medium = c.medium;
        const films::FilmResult r =
            steps_report::plateau_film(two_plateaus(c.film, c.medium, 0.3, 0.05), 1, choice);
        ASSERT_TRUE(r.ok) << r.note;
        EXPECT_EQ(r.modulus_determined, c.modulus) << r.note;
        EXPECT_NEAR(r.drho, c.film.drho_ug_cm2, 1e-3 * c.film.drho_ug_cm2);
        // The plateaus' standard errors, not the per-sweep scatter, set the uncertainty.
        EXPECT_GT(r.drho_sd, 0);
        EXPECT_LT(r.drho_sd, 0.01 * c.film.drho_ug_cm2);
        if (c.modulus) {
            EXPECT_NEAR(r.grho3, c.film.grho3_pa_g_cm3, 0.01 * c.film.grho3_pa_g_cm3);
            EXPECT_NEAR(r.phi, c.film.phi_deg, 0.1);
        } else {
            EXPECT_EQ(r.note, films::kThinFilmNote);
        }
    }
}

TEST(PlateauFilm, AnOvertoneTheSolutionNeedsIsMissing) {
    step_finder::Steps steps = two_plateaus({50, 2e7, 30}, {}, 0.3, 0.05);
    auto& levels = steps.plateaus[1].overtones;
    levels.erase(levels.begin() + 2); // the 5th
    const films::FilmResult r = steps_report::plateau_film(steps, 1, {});
    EXPECT_FALSE(r.ok);
    EXPECT_NE(r.note, "");
}
