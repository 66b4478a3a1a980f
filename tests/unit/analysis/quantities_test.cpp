#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "analysis/quantities.h"

// The derived quantities against values computed by hand from their definitions.

TEST(Quantities, SauerbreyConstantsMassAndThickness) {
    EXPECT_NEAR(quantities::sauerbrey_constant(5e6), 17.68, 1e-9);
    EXPECT_NEAR(quantities::sauerbrey_constant(10e6), 4.42, 1e-9);

    // A shift of -55 Hz on the 3rd overtone of a 5 MHz crystal: -18.33 Hz normalised, 324 ng/cm².
    const quantities::Shifts s = quantities::shifts(3, {15e6, 0.0004}, {15e6 - 55, 0.0004});
    EXPECT_EQ(s.delta_f, -55.0);
    EXPECT_NEAR(s.delta_f_over_n, -18.3333333, 1e-6);
    const double mass = quantities::sauerbrey_mass(s.delta_f_over_n, 5e6);
    EXPECT_NEAR(mass, 324.133333, 1e-5);
    EXPECT_NEAR(quantities::film_thickness_nm(mass, 1.0), 3.24133333, 1e-7);
    EXPECT_NEAR(quantities::film_thickness_nm(mass, 2.0), 1.62066667, 1e-7);

    // Without a stated crystal, the nominal one nearest the measured fundamental.
    EXPECT_EQ(quantities::nominal_fundamental(4999500), 5e6);
    EXPECT_EQ(quantities::nominal_fundamental(9999000), 10e6);
    EXPECT_EQ(quantities::nominal_fundamental(7400000), 5e6);
    EXPECT_EQ(quantities::nominal_fundamental(7600000), 10e6);
}

// The legacy Dissipation column holds the bandwidth over 10^6; the true D is w / f.
TEST(Quantities, LegacyDissipationGivesBandwidthAndTrueDissipation) {
    EXPECT_DOUBLE_EQ(quantities::bandwidth(0.0004), 400.0);
    EXPECT_DOUBLE_EQ(quantities::dissipation_ppm(0.0004, 5e6), 80.0);

    const quantities::Shifts s = quantities::shifts(1, {5e6, 0.0004}, {5e6 - 10, 0.0005});
    EXPECT_DOUBLE_EQ(s.delta_gamma, 50.0);
    EXPECT_NEAR(s.delta_d_ppm, 500.0 / (5e6 - 10) * 1e6 - 80.0, 1e-9);
    // ΔΓ = n f0 ΔD / 2 holds to the frequency change's share.
    EXPECT_NEAR(s.delta_gamma, 1 * 5e6 * s.delta_d_ppm * 1e-6 / 2, 1e-3);
    EXPECT_EQ(quantities::overtone_number(0), 1);
    EXPECT_EQ(quantities::overtone_number(4), 9);
}

TEST(Quantities, FitOverOvertonesAndSpreadSkipMissingValues) {
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    const auto shift = [](int n, double delta_f) {
        quantities::Shifts s;
        s.n = n;
        s.delta_f = delta_f;
        s.delta_f_over_n = delta_f / n;
        return s;
    };
    // A rigid film: Δf_n / n the same on every overtone, so the slope is that value.
    const std::vector<quantities::Shifts> rigid = {shift(1, -10), shift(3, -30), shift(5, -50),
                                                   shift(7, kNaN)};
    EXPECT_NEAR(quantities::sauerbrey_mass_fit(rigid, 5e6), 176.8, 1e-9);
    EXPECT_DOUBLE_EQ(quantities::normalised_shift_spread(rigid), 0.0);

    const std::vector<quantities::Shifts> soft = {shift(3, -36), shift(5, -45), shift(9, -81)};
    EXPECT_DOUBLE_EQ(quantities::normalised_shift_spread(soft), 3.0);
    // Slope (3·-36 + 5·-45 + 9·-81) / (9 + 25 + 81).
    EXPECT_NEAR(quantities::sauerbrey_mass_fit(soft, 5e6), 17.68 * (1062.0 / 115.0), 1e-9);

    EXPECT_TRUE(std::isnan(quantities::sauerbrey_mass_fit({shift(3, kNaN)}, 5e6)));
    EXPECT_TRUE(std::isnan(quantities::normalised_shift_spread({})));
}

// Water at 20 °C on one side of a 5 MHz crystal.
TEST(Quantities, KanazawaGordonForWater) {
    const struct {
        int n;
        double delta_f;
    } rows[] = {{1, -714}, {3, -1236}, {5, -1596}};
    for (const auto& r : rows) {
        const auto s = quantities::kanazawa_gordon(r.n, 5e6, 998.2, 1.002e-3);
        EXPECT_NEAR(s.delta_f, r.delta_f, 1.0) << r.n;
        EXPECT_DOUBLE_EQ(s.delta_gamma, -s.delta_f);
    }
    EXPECT_NEAR(quantities::kanazawa_gordon(3, 5e6, 998.2, 1.002e-3).delta_d_ppm, 165.0, 0.5);
}
