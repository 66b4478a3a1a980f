#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "films/filmSolve.h"

// The solvers against films the forward model made: they must hand the inputs back, within the
// uncertainty they state, and say plainly where the shifts do not tell.

namespace {

using films::Film;
using films::Medium;
using films::OvertoneShift;

constexpr double kF0 = 5e6;
constexpr double kSd = 0.1; // Hz, on every Δf and ΔΓ
const Medium kAir{};
const Medium kWater{998.2 * 1.002e-3};

std::vector<OvertoneShift> shifts_of(const Film& film, const Medium& medium, double sd = kSd,
                                     std::vector<int> overtones = {1, 3, 5, 7, 9}) {
    std::vector<OvertoneShift> out;
    for (int n : overtones) {
        const std::complex<double> s = films::film_shift(n, film, medium, kF0);
        out.push_back({n, s.real(), sd, s.imag(), sd});
    }
    return out;
}

struct FilmCase {
    const char* name;
    Film film;
    Medium medium;
    std::vector<films::Solve> solves;
};

// The film (d/λ₃ ≈ 0.05) in air and under water, the same material at d/λ₃ 0.03 and
// 0.02, a soft viscous film and a stiff elastic one. Three equations can have more than one
// root: the soft film's 5:7,5 has a second one at φ ≈ 47°, so it is solved as 3:5,3 only.
const FilmCase kSolvable[] = {
    {"issue film, air", {50, 2e7, 30}, kAir, {{3, 5, 3}, {5, 7, 5}, {3, 9, 9}}},
    {"issue film, water", {50, 2e7, 30}, kWater, {{3, 5, 3}, {5, 7, 5}}},
    {"d/λ 0.03, air", {29.3, 2e7, 30}, kAir, {{3, 5, 3}, {5, 7, 5}}},
    {"d/λ 0.02, air", {19.5, 2e7, 30}, kAir, {{3, 5, 3}, {5, 7, 5}}},
    {"d/λ 0.03, water", {29.3, 2e7, 30}, kWater, {{3, 5, 3}, {5, 7, 5}}},
    {"soft viscous, water", {20, 1e6, 70}, kWater, {{3, 5, 3}}},
    {"stiff elastic, air", {200, 1e9, 10}, kAir, {{3, 5, 3}, {5, 7, 5}}},
};

void expect_film(const films::FilmResult& r, const Film& film, const std::string& name) {
    ASSERT_TRUE(r.ok) << name << ": " << r.note;
    ASSERT_TRUE(r.modulus_determined) << name << ": " << r.note;
    EXPECT_EQ(r.note, "") << name;
    EXPECT_NEAR(r.drho, film.drho_ug_cm2, 1e-6 * film.drho_ug_cm2) << name;
    EXPECT_NEAR(r.grho3, film.grho3_pa_g_cm3, 1e-6 * film.grho3_pa_g_cm3) << name;
    EXPECT_NEAR(r.phi, film.phi_deg, 1e-5) << name;
    EXPECT_NEAR(r.d_over_lambda3, films::d_over_lambda(3, film, kF0), 1e-9) << name;
    // Uncertainties exist and are smaller than the limits of a determined modulus.
    EXPECT_GT(r.drho_sd, 0) << name;
    EXPECT_LT(r.grho3_sd, 0.5 * r.grho3) << name;
    EXPECT_GT(r.grho3_sd, 0) << name;
    EXPECT_LT(r.phi_sd, 15) << name;
    EXPECT_GT(r.phi_sd, 0) << name;
}

TEST(FilmSolve, RoundTripsThroughTheForwardModel) {
    for (const FilmCase& c : kSolvable) {
        const std::vector<OvertoneShift> shifts = shifts_of(c.film, c.medium);
        for (const films::Solve& solve : c.solves)
            expect_film(films::solve_film(shifts, solve, c.medium, kF0), c.film,
                        std::string(c.name) + " " + films::solve_name(solve));
        const films::FilmResult fit = films::fit_film(shifts, c.medium, kF0);
        expect_film(fit, c.film, std::string(c.name) + " fit");
        EXPECT_NEAR(fit.chi2_dof, 0.0, 1e-6) << c.name;
    }
}

// Whether the modulus is reported follows from the propagated uncertainty, not from d/λ: the
// issue's film is thin once its shifts are known only to 3 kHz, and a film of d/λ₃ 0.002 or
// a rigid one is thin at 0.1 Hz. The mass is then Sauerbrey's, from Δf at n1 (solve) or from
// all Δf (fit).
TEST(FilmSolve, UndeterminedModulusGivesSauerbreyMassAndSaysSo) {
    const struct {
        const char* name;
        Film film;
        Medium medium;
        double sd;
    } cases[] = {
        {"issue film, shifts to 3 kHz, air", {50, 2e7, 30}, kAir, 3000.0},
        {"issue film, shifts to 3 kHz, water", {50, 2e7, 30}, kWater, 3000.0},
        {"d/λ 0.002, air", {2, 2e7, 30}, kAir, kSd},
        {"rigid, air", {10, 1e12, 0}, kAir, kSd},
        {"rigid, water", {10, 1e12, 0}, kWater, kSd},
    };
    for (const auto& c : cases) {
        const std::vector<OvertoneShift> shifts = shifts_of(c.film, c.medium, c.sd);
        const films::FilmResult solved = films::solve_film(shifts, {3, 5, 3}, c.medium, kF0);
        const films::FilmResult fitted = films::fit_film(shifts, c.medium, kF0);
        for (const films::FilmResult& r : {solved, fitted}) {
            ASSERT_TRUE(r.ok) << c.name << ": " << r.note;
            EXPECT_FALSE(r.modulus_determined) << c.name;
            EXPECT_EQ(r.note, "thin film: modulus not determined") << c.name;
            EXPECT_TRUE(std::isnan(r.grho3) && std::isnan(r.phi) && std::isnan(r.grho3_sd))
                << c.name;
            EXPECT_GT(r.drho_sd, 0) << c.name;
            // A soft film weighs more than Sauerbrey says, by a few per cent when thin.
            EXPECT_NEAR(r.drho, c.film.drho_ug_cm2, 0.02 * c.film.drho_ug_cm2 + 3 * r.drho_sd)
                << c.name;
        }
        EXPECT_DOUBLE_EQ(solved.drho, films::sauerbrey_ug_cm2(3, shifts[1].df, kF0)) << c.name;
    }
}

TEST(FilmSolve, NoSolutionSaysWhy) {
    std::vector<OvertoneShift> lowered_gamma = shifts_of({50, 2e7, 30}, kAir);
    for (OvertoneShift& s : lowered_gamma)
        s.dg = -s.dg; // a mass that lowers the damping is no passive film
    const std::vector<OvertoneShift> two = shifts_of({50, 2e7, 30}, kAir, kSd, {3, 5});
    const std::vector<OvertoneShift> one = shifts_of({50, 2e7, 30}, kAir, kSd, {3});
    const struct {
        const char* name;
        films::FilmResult result;
        const char* says;
    } cases[] = {
        {"lowered damping, solve", films::solve_film(lowered_gamma, {3, 5, 3}, kAir, kF0),
         "phase angle"},
        {"lowered damping, fit", films::fit_film(lowered_gamma, kAir, kF0), "phase angle"},
        {"missing overtone", films::solve_film(two, {3, 7, 3}, kAir, kF0), "no Δf at overtone 7"},
        {"missing damping", films::solve_film(two, {3, 5, 7}, kAir, kF0), "no ΔΓ at overtone 7"},
        {"one overtone", films::fit_film(one, kAir, kF0), "two overtones"},
        {"no fundamental", films::solve_film(two, {3, 5, 3}, kAir, 0.0), "fundamental"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.result.ok) << c.name;
        EXPECT_NE(c.result.note.find(c.says), std::string::npos) << c.name << ": " << c.result.note;
        EXPECT_TRUE(std::isnan(c.result.drho) && std::isnan(c.result.grho3)) << c.name;
    }
}

// The stated SDs against the scatter of results from shifts with that much noise: the issue's
// film under water, solved and fitted 400 times.
TEST(FilmSolve, StatedUncertaintyMatchesScatter) {
    const Film film{50, 2e7, 30};
    const std::vector<OvertoneShift> exact = shifts_of(film, kWater);
    const films::FilmResult solved_exact = films::solve_film(exact, {3, 5, 3}, kWater, kF0);
    const films::FilmResult fitted_exact = films::fit_film(exact, kWater, kF0);
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0.0, kSd);
    struct Scatter {
        double drho = 0, grho3 = 0, phi = 0;
        int count = 0;
    } solved, fitted;
    const auto add = [&](Scatter& s, const films::FilmResult& r) {
        ASSERT_TRUE(r.modulus_determined) << r.note;
        s.drho += std::pow(r.drho - film.drho_ug_cm2, 2);
        s.grho3 += std::pow(r.grho3 - film.grho3_pa_g_cm3, 2);
        s.phi += std::pow(r.phi - film.phi_deg, 2);
        ++s.count;
    };
    for (int i = 0; i < 400; ++i) {
        std::vector<OvertoneShift> noisy = exact;
        for (OvertoneShift& s : noisy) {
            s.df += noise(random);
            s.dg += noise(random);
        }
        add(solved, films::solve_film(noisy, {3, 5, 3}, kWater, kF0));
        add(fitted, films::fit_film(noisy, kWater, kF0));
    }
    for (const auto& [s, stated] :
         {std::pair{solved, solved_exact}, std::pair{fitted, fitted_exact}}) {
        EXPECT_NEAR(std::sqrt(s.drho / s.count), stated.drho_sd, 0.15 * stated.drho_sd);
        EXPECT_NEAR(std::sqrt(s.grho3 / s.count), stated.grho3_sd, 0.15 * stated.grho3_sd);
        EXPECT_NEAR(std::sqrt(s.phi / s.count), stated.phi_sd, 0.15 * stated.phi_sd);
    }
    // More equations than unknowns: the fit knows the film better than three of them do.
    EXPECT_LT(fitted_exact.phi_sd, solved_exact.phi_sd);
}

TEST(FilmSolve, SolutionNamesParse) {
    const struct {
        const char* text;
        bool ok;
        films::Solve solve;
    } cases[] = {
        {"3:5,3", true, {3, 5, 3}},   {"5:7,5", true, {5, 7, 5}},
        {"1:11,9", true, {1, 11, 9}}, {"", false, {}},
        {"3:5", false, {}},           {"3:3,3", false, {}},
        {"4:5,3", false, {}},         {"3:5,3x", false, {}},
        {" 3:5,3", false, {}},        {"3;5,3", false, {}},
        {"3:5,-3", false, {}},        {"3:5,0", false, {}},
    };
    for (const auto& c : cases) {
        const Result<films::Solve> parsed = films::parse_solve(c.text);
        ASSERT_EQ(parsed.ok(), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_NE(parsed.error().find(c.text), std::string::npos) << parsed.error();
            continue;
        }
        EXPECT_EQ(parsed->n1, c.solve.n1);
        EXPECT_EQ(parsed->n2, c.solve.n2);
        EXPECT_EQ(parsed->n3, c.solve.n3);
        EXPECT_EQ(films::solve_name(*parsed), c.text);
    }
}

} // namespace
