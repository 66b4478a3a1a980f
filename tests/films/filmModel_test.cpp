#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "films/filmModel.h"

// The forward model against the limits it must reach and values worked out by hand.

namespace {

using films::Film;
using films::Medium;

constexpr double kF0 = 5e6;
constexpr double kPi = 3.14159265358979323846;
const Medium kAir{};
const Medium kWater{998.2 * 1.002e-3}; // 20 °C

TEST(FilmModel, ThinRigidFilmGivesSauerbrey) {
    // 10 µg/cm² of a very stiff elastic film: Δf_n/n = −Δm/C with C = 17.68 ng cm⁻² Hz⁻¹.
    const Film film{10.0, 1e12, 0.0};
    for (int n : {1, 3, 5, 7}) {
        for (const Medium& medium : {kAir, kWater}) {
            const std::complex<double> s = films::film_shift(n, film, medium, kF0);
            EXPECT_NEAR(s.real() / n, -10.0e3 / 17.68, 0.01) << n;
            EXPECT_NEAR(s.imag(), 0.0, 1e-3 * std::abs(s.real())) << n;
        }
    }
    EXPECT_NEAR(films::sauerbrey_ug_cm2(3, -55.0, kF0), 0.324133, 1e-6);
    EXPECT_NEAR(films::sauerbrey_ug_cm2(3, -55.0, 10e6), 0.324133 / 4, 1e-6);
}

TEST(FilmModel, WaterGivesKanazawaGordon) {
    const struct {
        int n;
        double df;
    } cases[] = {{1, -714}, {3, -1236}, {5, -1596}};
    for (const auto& c : cases) {
        const std::complex<double> s = films::medium_shift(c.n, kWater, kF0);
        EXPECT_NEAR(s.real(), c.df, 1.0) << c.n;
        EXPECT_NEAR(s.imag(), -s.real(), 1e-9 * std::abs(s.real())) << c.n;
    }
    EXPECT_EQ(films::medium_shift(3, kAir, kF0), std::complex<double>(0.0, 0.0));
}

// A film of the liquid itself: thick enough (5 µm, twenty decay lengths at 5 MHz) it reads as
// the liquid in air, and under the liquid it is no load at all, however thick.
TEST(FilmModel, FilmOfTheLiquidActsAsTheLiquid) {
    for (int n : {1, 3, 5}) {
        const double omega3 = films::angular_frequency(3, kF0);
        const Film liquid{500.0, omega3 * kWater.rho_eta / films::kSiPerPaGCm3, 90.0};
        const std::complex<double> thick = films::film_shift(n, liquid, kAir, kF0);
        const std::complex<double> bulk = films::medium_shift(n, kWater, kF0);
        EXPECT_NEAR(std::abs(thick - bulk), 0.0, 1e-9 * std::abs(bulk)) << n;
        for (double drho : {0.01, 0.3, 500.0}) {
            const Film layer{drho, liquid.grho3_pa_g_cm3, 90.0};
            EXPECT_NEAR(std::abs(films::film_shift(n, layer, kWater, kF0)), 0.0,
                        1e-9 * std::abs(bulk))
                << n << " " << drho;
        }
    }
}

// An elastic film (φ = 0) of G*ρ = 1e10 Pa·kg/m³ has Z_f = 1e5 kg m⁻² s⁻¹; at the 3rd overtone
// of 5 MHz its k·d = ω dρ / Z_f is π/4, π/2 and π for dρ = 83.33, 166.67 and 333.33 µg/cm².
// Worked by hand from Z_L: k·d = π/4 in air gives Z_L = i Z_f, Δf* = −f0 Z_f/(π Zq) = −18003.95;
// a quarter wave under water gives Z_L = Z_f²/Z_m, Δf* = f0 Z_f² (1 + i)/(√2 π Zq |Z_m|)
// = 131121.73 (1 + i) with |Z_m| = √(ω ρη) = 9709.08, less the water's −1236.04 (1 − i); a
// half wave hands the medium's impedance through unchanged.
TEST(FilmModel, ElasticFilmMatchesHandValues) {
    const struct {
        double drho;
        Medium medium;
        std::complex<double> shift;
    } cases[] = {
        {250.0 / 3, kAir, {-18003.9528, 0.0}},
        {500.0 / 3, kWater, {131121.7273 + 1236.0359, 131121.7273 - 1236.0359}},
        {1000.0 / 3, kWater, {0.0, 0.0}},
    };
    for (const auto& c : cases) {
        const std::complex<double> s = films::film_shift(3, {c.drho, 1e7, 0.0}, c.medium, kF0);
        EXPECT_NEAR(s.real(), c.shift.real(), 1e-3) << c.drho;
        EXPECT_NEAR(s.imag(), c.shift.imag(), 1e-3) << c.drho;
    }
}

TEST(FilmModel, PowerLawAndThicknessOverWavelength) {
    const Film film{50.0, 2e7, 30.0};
    EXPECT_NEAR(std::abs(films::film_grho_si(3, film)), 2e10, 1e-3);
    EXPECT_NEAR(std::abs(films::film_grho_si(9, film)), 2e10 * std::pow(3.0, 1.0 / 3), 1e-3);
    EXPECT_NEAR(std::arg(films::film_grho_si(9, film)), kPi / 6, 1e-12);
    // 5e-4 kg/m² · 15 MHz · cos 15° / √(2e10)
    EXPECT_NEAR(films::d_over_lambda(3, film, kF0), 0.0512260, 1e-6);
}

// The solvers' Jacobians come from these slopes, so they must match the model's own change.
TEST(FilmModel, SlopesMatchDifferences) {
    const struct {
        double drho_kg_m2;
        std::complex<double> grho;
        Medium medium;
    } cases[] = {
        {5e-4, std::polar(2e10, kPi / 6), kAir},
        {5e-4, std::polar(2e10, kPi / 6), kWater},
        {2e-5, std::polar(1e8, 1.2), kWater},
        {1e-3, std::polar(5e9, 0.1), kAir},
    };
    for (const auto& c : cases) {
        for (int n : {1, 5}) {
            const std::complex<double> zm = films::medium_impedance(n, c.medium, kF0);
            const films::ShiftSlopes at =
                films::film_shift_slopes(n, c.drho_kg_m2, c.grho, zm, kF0);
            const double h = 1e-6;
            const auto shift = [&](double drho, std::complex<double> grho) {
                return films::film_shift_slopes(n, drho, grho, zm, kF0).shift;
            };
            const std::complex<double> by_drho =
                (shift(c.drho_kg_m2 * (1 + h), c.grho) - shift(c.drho_kg_m2 * (1 - h), c.grho)) /
                (2 * h * c.drho_kg_m2);
            const std::complex<double> by_ln_real = (shift(c.drho_kg_m2, c.grho * std::exp(h)) -
                                                     shift(c.drho_kg_m2, c.grho * std::exp(-h))) /
                                                    (2 * h);
            const std::complex<double> by_ln_imag =
                (shift(c.drho_kg_m2, c.grho * std::polar(1.0, h)) -
                 shift(c.drho_kg_m2, c.grho * std::polar(1.0, -h))) /
                (2 * h);
            EXPECT_NEAR(std::abs(at.per_drho - by_drho), 0.0, 1e-6 * std::abs(by_drho)) << n;
            EXPECT_NEAR(std::abs(at.per_ln_grho - by_ln_real), 0.0, 1e-6 * std::abs(by_ln_real))
                << n;
            // Holomorphic in ln G*ρ: a step in the phase is i times a step in the magnitude.
            EXPECT_NEAR(std::abs(std::complex<double>(0, 1) * at.per_ln_grho - by_ln_imag), 0.0,
                        1e-6 * std::abs(by_ln_imag))
                << n;
        }
    }
}

} // namespace
