#include <gtest/gtest.h>

#include <cmath>

#include "dataView/handCsv.h"
#include "data_stats/shiftReport.h"
#include "tempDir.h"

namespace {

constexpr shift_report::Interval kInitial{0, 2}, kFinal{99, 101};
// Sauerbrey constant of a 5 MHz crystal, ng cm^-2 Hz^-1.
constexpr double kC5 = 17.68;

measurement_table::Table table_of(const std::string& path) {
    auto t = measurement_table::load(path);
    EXPECT_TRUE(t) << t.error();
    return t ? *t : measurement_table::Table{};
}

} // namespace

// Worked out in hand_csv::shifted_5MHz: every overtone has Δf_n = -20 n Hz, ΔΓ_n = n Hz and
// D_n going from 2 ppm to 12 n / (n (5 MHz - 20 Hz)) = 2.4000096000384 ppm.
TEST(ShiftReport, RigidFilmOnA5MHzCrystal) {
    TempWorkingDir dir;
    const auto table = table_of(hand_csv::rigid_5MHz());
    const double f0 = shift_report::nominal_f0(table);
    EXPECT_EQ(f0, 5e6);
    const auto r = shift_report::report(table, kInitial, kFinal, f0);
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->overtones.size(), 5u);
    for (const auto& o : r->overtones) {
        SCOPED_TRACE(o.n);
        EXPECT_NEAR(o.shifts.delta_f, -20.0 * o.n, 1e-9);
        EXPECT_NEAR(o.shifts.delta_f_over_n, -20.0, 1e-9);
        EXPECT_NEAR(o.shifts.delta_gamma, o.n, 1e-9);
        EXPECT_NEAR(o.shifts.delta_d_ppm, 0.4000096000384, 1e-10);
        EXPECT_NEAR(o.sauerbrey_ng_cm2, 353.6, 1e-9);
        EXPECT_EQ(o.final.rows, 1u);
        EXPECT_TRUE(std::isnan(o.final.drift_per_hour));
    }
    EXPECT_EQ(r->sauerbrey_overtone, 3);
    EXPECT_NEAR(r->sauerbrey_ng_cm2, 353.6, 1e-9);

    // The fundamental's two initial readings 2 Hz apart in 1 s; the 3rd overtone's missing
    // value is not a row.
    const auto& first = r->overtones[0].initial;
    EXPECT_EQ(first.rows, 2u);
    EXPECT_DOUBLE_EQ(first.mean, 5e6);
    EXPECT_DOUBLE_EQ(first.sd, 1.0);
    EXPECT_NEAR(first.drift_per_hour, 7200.0, 1e-6);
    EXPECT_EQ(r->overtones[1].initial.rows, 1u);
    EXPECT_EQ(r->overtones[1].initial.mean, 15e6);
}

// A soft film: Δf_n / n = -(10 + n) Hz. The fit through the origin of Δf_n = -(10 n + n²)
// against n has the slope -(10 Σn² + Σn³) / Σn² = -(1650 + 1225) / 165.
TEST(ShiftReport, MassFromTheChosenOvertoneOrTheFit) {
    TempWorkingDir dir;
    const auto soft =
        table_of(hand_csv::shifted_5MHz("soft_multi_.csv", [](int n) { return -(10.0 + n); }));
    using M = shift_report::MassFrom;
    const struct {
        int choice, used;
        double mass;
    } cases[] = {
        {M::kDefault, 3, kC5 * 13},
        {7, 7, kC5 * 17},
        {1, 1, kC5 * 11},
        {M::kFit, M::kFit, kC5 * 2875 / 165},
    };
    for (const auto& c : cases) {
        const auto r = shift_report::report(soft, kInitial, kFinal, 5e6, M{c.choice});
        ASSERT_TRUE(r) << r.error();
        EXPECT_EQ(r->sauerbrey_overtone, c.used);
        EXPECT_NEAR(r->sauerbrey_ng_cm2, c.mass, 1e-9) << c.choice;
    }

    // A single measurement's file has one overtone, and by default its mass is that one's.
    const auto single = table_of(hand_csv::single("run_fundamental.csv", 5e6));
    const auto r = shift_report::report(single, {0, 0}, {2, 2}, 5e6);
    ASSERT_TRUE(r) << r.error();
    ASSERT_EQ(r->overtones.size(), 1u);
    EXPECT_EQ(r->sauerbrey_overtone, 1);
    EXPECT_EQ(r->sauerbrey_ng_cm2, 0.0);
}

// The nominal crystal is found from the lowest overtone divided by its number: a 3rd
// overtone at 15 MHz is a 5 MHz crystal, not a 10 MHz one.
TEST(ShiftReport, NominalFundamentalOfTheData) {
    TempWorkingDir dir;
    const struct {
        std::string path;
        double f0;
    } cases[] = {
        {hand_csv::rigid_5MHz(), 5e6},
        {hand_csv::single("a_3th Overtone.csv", 15e6), 5e6},
        {hand_csv::single("b_5th Overtone.csv", 50.01e6), 10e6},
        {hand_csv::single("c_fundamental.csv", 9.9e6), 10e6},
    };
    for (const auto& c : cases)
        EXPECT_EQ(shift_report::nominal_f0(table_of(c.path)), c.f0) << c.path;
}

TEST(ShiftReport, IntervalsWithoutRowsAndMissingOvertonesAreErrors) {
    TempWorkingDir dir;
    const auto rigid = table_of(hand_csv::rigid_5MHz());
    const auto short_rows = table_of(hand_csv::short_10MHz());
    const struct {
        const measurement_table::Table& table;
        shift_report::Interval initial, final;
        int mass_from;
        const char* says;
    } cases[] = {
        {rigid, {5, 6}, kFinal, 3, "The initial interval 5 to 6 s holds no rows"},
        {rigid, kInitial, {200, 300.5}, 3, "The final interval 200 to 300.5 s holds no rows"},
        {short_rows, {0, 0}, {0, 0}, 9, "no values of overtone 9"},
    };
    for (const auto& c : cases) {
        const auto r = shift_report::report(c.table, c.initial, c.final, 5e6, {c.mass_from});
        ASSERT_FALSE(r) << c.says;
        EXPECT_NE(r.error().find(c.says), std::string::npos) << r.error();
    }

    // A reference needs a value of every overtone: at 1.5 s the 3rd has none.
    const auto gap = shift_report::reference_means(rigid, {1, 2}, "reference");
    ASSERT_FALSE(gap);
    EXPECT_NE(gap.error().find("The reference interval 1 to 2 s holds no frequency of overtone 3"),
              std::string::npos)
        << gap.error();
    const auto means = shift_report::reference_means(rigid, kInitial, "reference");
    ASSERT_TRUE(means) << means.error();
    EXPECT_EQ((*means)[1].frequency, 15e6);
    EXPECT_EQ((*means)[1].legacy_dissipation, 3e-5);
}
