/*
 * Makes shifts with the forward model from a film or liquid whose properties are known, fits them
 * with films::fit_voigt or films::bulk_medium, and compares the results with those properties. The
 * Voigt tests get their shifts from voigt_shifts, while the bulk tests call the forward model
 * directly. Exact shifts check the recovered values; shifts with seeded noise check the warm start
 * and the stated SDs. The tests share constants and helpers but no mutable state, so their order
 * does not matter.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "films/filmSolve.h"

// The Voigt film and the bulk medium against shifts the forward model made.

namespace {

using films::Medium;
using films::OvertoneShift;

constexpr double kF0 = 5e6;
constexpr double kSd = 0.1;
const Medium kAir{};
// Density in kg/m³ times viscosity in Pa·s, about 1.0002 in SI units.
const Medium kWater{998.2 * 1.002e-3};

struct Voigt {
    double thickness_nm, density_g_cm3, mu_pa, eta_pa_s;
};

// The modulus is mu + iωη, so its loss part grows with the overtone while mu stays fixed. With eta
// 0.01 Pa·s, ωη is about 9.4e5 Pa at the 3rd overtone and 2.8e6 Pa at the 9th; that spread is what
// lets a fit tell mu from eta.
std::vector<OvertoneShift> voigt_shifts(const Voigt& v, const Medium& medium, double sd = kSd) {
    std::vector<OvertoneShift> out;
    // g/cm³ to kg/m³, as the forward model is fed SI units here: 200 nm at 1.0 g/cm³ becomes 2e-4
    // kg/m², which is 20 µg/cm².
    const double rho = v.density_g_cm3 * 1000.0;
    // Four overtones give eight shifts for three unknowns: thickness, mu and eta.
    for (int n : {3, 5, 7, 9}) {
        const double omega = films::angular_frequency(n, kF0);
        const std::complex<double> s = films::film_shift_grho(
            n, rho * v.thickness_nm * 1e-9, rho * std::complex<double>(v.mu_pa, omega * v.eta_pa_s),
            medium, kF0);
        // The real part of the complex shift is Δf and the imaginary part ΔΓ; both get the same
        // SD.
        out.push_back({n, s.real(), sd, s.imag(), sd});
    }
    return out;
}

TEST(VoigtFit, RoundTripsThroughTheForwardModel) {
    const struct {
        const char* name;
        Voigt film;
        Medium medium;
    } cases[] = {
        {"gel, water", {200, 1.0, 1e6, 0.01}, kWater},
        {"gel, air", {200, 1.0, 1e6, 0.01}, kAir},
        {"stiff polymer, air", {500, 1.2, 5e7, 0.005}, kAir},
    };
    for (const auto& c : cases) {
        const films::VoigtResult r =
            films::fit_voigt(voigt_shifts(c.film, c.medium), c.medium, c.film.density_g_cm3, kF0);
        // ASSERT ends the test here, because the numbers of a failed fit would only add misleading
        // failures below.
        ASSERT_TRUE(r.ok) << c.name << ": " << r.note;
        EXPECT_EQ(r.note, "") << c.name;
        // The shifts carry no noise, so the tolerances cover only the convergence of the fit:
        // 0.0002 nm for the 200 nm gel. The modulus and viscosity are allowed ten times more,
        // relative to their size.
        EXPECT_NEAR(r.thickness_nm, c.film.thickness_nm, 1e-6 * c.film.thickness_nm) << c.name;
        EXPECT_NEAR(r.shear_modulus_pa, c.film.mu_pa, 1e-5 * c.film.mu_pa) << c.name;
        EXPECT_NEAR(r.viscosity_pa_s, c.film.eta_pa_s, 1e-5 * c.film.eta_pa_s) << c.name;
        EXPECT_GT(r.thickness_sd_nm, 0) << c.name;
        EXPECT_LT(r.shear_modulus_sd_pa, 0.5 * r.shear_modulus_pa) << c.name;
        EXPECT_LT(r.viscosity_sd_pa_s, 0.5 * r.viscosity_pa_s) << c.name;
    }
}

TEST(VoigtFit, ThinFilmGivesSauerbreyThicknessAndSaysSo) {
    // 5 nm of a stiff film: 0.5 µg/cm², far too thin for its modulus to show in air.
    const films::VoigtResult r =
        films::fit_voigt(voigt_shifts({5, 1.0, 1e8, 0.01}, kAir), kAir, 1.0, kF0);
    ASSERT_TRUE(r.ok) << r.note;
    EXPECT_EQ(r.note, "thin film: modulus not determined");
    // The density turns mass into thickness: 0.5 µg/cm² at 1.0 g/cm³ is 5 nm.
    EXPECT_NEAR(r.thickness_nm, 5.0, 0.01);
    EXPECT_TRUE(std::isnan(r.shear_modulus_pa) && std::isnan(r.viscosity_pa_s));

    // Without a density a mass cannot be turned into a thickness, so the fit must refuse and give
    // a reason, even for a film it could otherwise weigh.
    const films::VoigtResult no_density =
        films::fit_voigt(voigt_shifts({5, 1.0, 1e8, 0.01}, kAir), kAir, 0.0, kF0);
    EXPECT_FALSE(no_density.ok);
    EXPECT_NE(no_density.note, "");
}

// A run's rows in time order: each fit starts from the row before. It must land where the
// whole search lands, thin rows included, also when the film jumps between rows.
TEST(VoigtFit, StartFromThePreviousRowGivesWhatTheWholeSearchGives) {
    std::mt19937 noise(7);
    std::normal_distribution<double> scatter(0.0, kSd);
    // Declared outside both loops: the first fit starts from an empty result, and the first water
    // row starts from the last air row, so a change of medium is covered too.
    films::VoigtResult previous;
    // Small steps such as 200 to 210 nm give a good start; jumps such as 600 to 6 nm give a start
    // far from the answer.
    const double thicknesses[] = {2, 5, 50, 120, 200, 210, 600, 40, 600, 20, 600, 10, 600, 6};
    for (const Medium& medium : {kAir, kWater})
        for (double thickness : thicknesses) {
            std::vector<OvertoneShift> shifts = voigt_shifts({thickness, 1.0, 1e6, 0.01}, medium);
            for (OvertoneShift& s : shifts) {
                s.df += scatter(noise);
                s.dg += scatter(noise);
            }
            const films::VoigtResult whole = films::fit_voigt(shifts, medium, 1.0, kF0);
            const films::VoigtResult warm = films::fit_voigt(shifts, medium, 1.0, kF0, previous);
            const std::string at = std::to_string(thickness) + " nm";
            ASSERT_EQ(warm.ok, whole.ok) << at;
            EXPECT_EQ(warm.note, whole.note) << at;
            // Both fits see the same noisy shifts, so noise cannot excuse a difference between
            // them. A twentieth of the SD leaves room for convergence only.
            EXPECT_NEAR(warm.thickness_nm, whole.thickness_nm, 0.05 * whole.thickness_sd_nm) << at;
            // Thin rows have NaN here, and EXPECT_NEAR fails on NaN. The equal notes above already
            // show that both fits called the film thin.
            if (std::isfinite(whole.shear_modulus_pa)) {
                EXPECT_NEAR(warm.shear_modulus_pa, whole.shear_modulus_pa,
                            0.05 * whole.shear_modulus_sd_pa)
                    << at;
                EXPECT_NEAR(warm.viscosity_pa_s, whole.viscosity_pa_s,
                            0.05 * whole.viscosity_sd_pa_s)
                    << at;
            }
            // The warm result is carried on, not the whole search's, so a wrong landing would also
            // spoil the start of the next row.
            previous = warm;
        }
}

// A change of bulk medium: water (Newtonian, φ = 90°) and a viscoelastic liquid of
// |G*_3|ρ 1e5 Pa·g/cm³ and φ 60°, made as a film thick enough to be a half-space (its wave
// dies out within it), from one overtone and from the mean over several.
TEST(BulkMedium, RecoversModulusPhaseAndViscosity) {
    const double rho_eta = kWater.rho_eta;
    const films::Film thick{1e4, 1e5, 60};
    std::vector<OvertoneShift> water, gel;
    for (int n : {1, 3, 5}) {
        const std::complex<double> w = films::medium_shift(n, kWater, kF0);
        const std::complex<double> g = films::film_shift(n, thick, kAir, kF0);
        water.push_back({n, w.real(), kSd, w.imag(), kSd});
        gel.push_back({n, g.real(), kSd, g.imag(), kSd});
    }
    const double omega3 = films::angular_frequency(3, kF0);
    const double omega5 = films::angular_frequency(5, kF0);
    // For water |G*|ρ is ωρη, divided by 1000 to get Pa·g/cm³: about 9.4e4 at the 3rd overtone.
    // The gel follows a power law with exponent φ/90, so at the 5th overtone it is 1e5 ·
    // (5/3)^(2/3), about 1.41e5.
    const struct {
        const char* name;
        std::vector<OvertoneShift> shifts;
        int n;
        double grho, phi;
    } cases[] = {
        {"water, all", water, 3, omega3 * rho_eta / 1000, 90},
        {"water, 5th", {water[2]}, 5, omega5 * rho_eta / 1000, 90},
        {"gel, all", gel, 3, 1e5, 60},
        {"gel, 5th", {gel[2]}, 5, 1e5 * std::pow(5.0 / 3, 60.0 / 90), 60},
    };
    for (const auto& c : cases) {
        const films::BulkResult r = films::bulk_medium(c.shifts, kF0);
        ASSERT_TRUE(r.ok) << c.name << ": " << r.note;
        // Several overtones are reported at the 3rd, a single one at its own number.
        EXPECT_EQ(r.n, c.n) << c.name;
        EXPECT_NEAR(r.grho_pa_g_cm3, c.grho, 1e-9 * c.grho) << c.name;
        EXPECT_NEAR(r.phi_deg, c.phi, 1e-9) << c.name;
        EXPECT_GT(r.grho_sd, 0) << c.name;
        EXPECT_GT(r.phi_sd, 0) << c.name;
    }
    EXPECT_NEAR(films::bulk_medium(water, kF0).rho_eta, rho_eta, 1e-9 * rho_eta);
    // The only overtone has no usable Δf, so there is nothing to compute from.
    EXPECT_FALSE(films::bulk_medium({{3, NAN, kSd, 10.0, kSd}}, kF0).ok);
}

// The stated SDs against the scatter from noisy shifts of water at the 3rd overtone.
TEST(BulkMedium, StatedUncertaintyMatchesScatter) {
    const std::complex<double> w = films::medium_shift(3, kWater, kF0);
    const OvertoneShift exact{3, w.real(), 2.0, w.imag(), 2.0};
    const films::BulkResult stated = films::bulk_medium({exact}, kF0);
    std::mt19937 random(11);
    std::normal_distribution<double> noise(0.0, 2.0);
    double grho = 0, phi = 0, rho_eta = 0;
    // The relative error of an SD estimated from 2000 draws is about 1/√4000, or 1.6 %, so the 10
    // % tolerance below is wide enough for chance.
    const int draws = 2000;
    for (int i = 0; i < draws; ++i) {
        OvertoneShift s = exact;
        s.df += noise(random);
        s.dg += noise(random);
        const films::BulkResult r = films::bulk_medium({s}, kF0);
        // Deviations are taken from the noise-free result, not from the mean of the draws, so a
        // bias would count as scatter too.
        grho += std::pow(r.grho_pa_g_cm3 - stated.grho_pa_g_cm3, 2);
        phi += std::pow(r.phi_deg - stated.phi_deg, 2);
        rho_eta += std::pow(r.rho_eta - stated.rho_eta, 2);
    }
    EXPECT_NEAR(std::sqrt(grho / draws), stated.grho_sd, 0.1 * stated.grho_sd);
    EXPECT_NEAR(std::sqrt(phi / draws), stated.phi_sd, 0.1 * stated.phi_sd);
    EXPECT_NEAR(std::sqrt(rho_eta / draws), stated.rho_eta_sd, 0.1 * stated.rho_eta_sd);
}

} // namespace
