#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dataView/filmRun.h"
#include "data_report/modelRun.h"
#include "films/mediumText.h"
#include "tempDir.h"

// A whole run solved row by row for the viewer's Model tab, on a run the forward model made:
// each row's film comes back with its SD, against the reference interval asked for, with the
// run's crystal; what cannot be solved is said in words.
namespace {

using model_solutions::ModelKind;
using model_solutions::ModelSettings;

constexpr shift_report::Interval kBare{0, 25};

// The mean of quantity q over the rows in [from, to], and the least and most of its SD there.
struct Span {
    double mean = 0, least_sd = INFINITY, most_sd = 0;
    std::size_t rows = 0;
};
Span over(const model_run::Series& s, std::size_t q, double from, double to) {
    Span span;
    for (std::size_t r = 0; r < s.time_s.size(); ++r) {
        if (s.time_s[r] < from || s.time_s[r] > to)
            continue;
        span.mean += s.value[q][r];
        span.least_sd = std::min(span.least_sd, s.sd[q][r]);
        span.most_sd = std::max(span.most_sd, s.sd[q][r]);
        ++span.rows;
    }
    span.mean /= double(span.rows);
    return span;
}

} // namespace

TEST(ModelRun, EachRowsFilmComesBackWithItsSd) {
    const films::Medium water = *films::parse_medium("water");
    const struct {
        const char* what;
        ModelKind kind;
        films::Medium medium;
    } cases[] = {
        {"3:5,3 in air", ModelKind::solve, {}},
        {"fit in air", ModelKind::fit, {}},
        {"3:5,3 under water", ModelKind::solve, water},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempWorkingDir dir;
        const std::string csv = film_run::write("film_multi_", c.medium);
        ModelSettings settings;
        settings.kind = c.kind;
        settings.medium = c.medium;
        settings.f0_hz = 1e6; // the run's crystal replaces it
        const auto series = model_run::solve(csv, settings, kBare);
        ASSERT_TRUE(series) << series.error();
        const model_run::Series& s = *series;
        EXPECT_EQ(s.f0.hz, 5e6);
        EXPECT_FALSE(s.f0.assumed);
        EXPECT_EQ(s.reference, "against the means over 0 to 25 s");
        // One row per cycle, at the mean time of its sweeps.
        ASSERT_EQ(s.time_s.size(), 90u);
        EXPECT_NEAR(s.time_s[40], 40.3, 1e-9);
        ASSERT_EQ(s.value.size(), 4u); // dρ, |G*3|ρ, φ, d/λ3
        const struct {
            films::Film film;
            double from, to;
        } films_in[] = {{film_run::kFilmA, 31, 59}, {film_run::kFilmB, 61, 89}};
        for (const auto& f : films_in) {
            SCOPED_TRACE(f.film.drho_ug_cm2);
            const Span drho = over(s, 0, f.from, f.to), grho = over(s, 1, f.from, f.to),
                       phi = over(s, 2, f.from, f.to);
            EXPECT_EQ(drho.rows, 28u);
            EXPECT_NEAR(drho.mean, f.film.drho_ug_cm2, 0.01 * f.film.drho_ug_cm2);
            EXPECT_NEAR(grho.mean, f.film.grho3_pa_g_cm3, 0.05 * f.film.grho3_pa_g_cm3);
            EXPECT_NEAR(phi.mean, f.film.phi_deg, 1.0);
            // Every row's SD is propagated from its sweeps' SDs: present, and small beside it.
            EXPECT_GT(drho.least_sd, 0);
            EXPECT_LT(drho.most_sd, 0.02 * f.film.drho_ug_cm2);
            EXPECT_GT(phi.least_sd, 0);
        }
        // d/λ3 has no SD column.
        EXPECT_TRUE(std::isnan(s.sd[3][70]));
        EXPECT_GE(s.solved, 59u);
    }
}

// Another reference moves every shift: against the first film's plateau its own rows are no
// film (no solution, or a thin one of no mass) and the second film adds only its extra mass; a
// Voigt film gives three quantities.
TEST(ModelRun, TheReferenceAndTheModelShapeTheSeries) {
    TempWorkingDir dir;
    const std::string csv = film_run::write("film_multi_");
    ModelSettings settings;
    const auto on_a = model_run::solve(csv, settings, shift_report::Interval{35, 55});
    ASSERT_TRUE(on_a) << on_a.error();
    for (std::size_t r = 36; r < 55; ++r)
        if (std::isfinite(on_a->value[0][r]))
            EXPECT_NEAR(on_a->value[0][r], 0, 0.01) << on_a->time_s[r];
    const double added = film_run::kFilmB.drho_ug_cm2 - film_run::kFilmA.drho_ug_cm2;
    EXPECT_NEAR(over(*on_a, 0, 70, 80).mean, added, 0.01 * added);

    settings.kind = ModelKind::voigt;
    const auto voigt = model_run::solve(csv, settings, kBare);
    ASSERT_TRUE(voigt) << voigt.error();
    EXPECT_EQ(voigt->kind, ModelKind::voigt);
    EXPECT_EQ(voigt->value.size(), 3u); // thickness, μ, η
    EXPECT_EQ(voigt->time_s.size(), 90u);
}

TEST(ModelRun, SaysWhyARunCannotBeSolved) {
    TempWorkingDir dir;
    const std::string csv = film_run::write("film_multi_");
    hand_csv::write("lone_multi_.csv", hand_csv::multi_header());
    const struct {
        const char* what;
        std::string path;
        std::string solution;
        shift_report::Interval reference;
        const char* says;
    } cases[] = {
        {"an overtone the run lacks", csv, "3:7,7", kBare, "needs overtone 7"},
        {"a reference without data", csv, "3:5,3", {200, 300}, "reference interval"},
        {"no per-sweep results", "lone_multi_.csv", "3:5,3", kBare, "per-sweep results file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelSettings settings;
        settings.solve = *films::parse_solve(c.solution);
        const auto series = model_run::solve(c.path, settings, c.reference);
        ASSERT_FALSE(series);
        EXPECT_NE(series.error().find(c.says), std::string::npos) << series.error();
    }
}
