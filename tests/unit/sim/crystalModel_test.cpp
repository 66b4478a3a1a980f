// The crystal model under load and with a rotated branch: how each kind of load scales with
// the overtone, and what the branch phase does to the peak's shape but not to its centre.
#include <gtest/gtest.h>

#include <cmath>

#include "crystalModel.h"
#include "scenario.h"

namespace {

sim::CrystalConfig five_mhz() {
    sim::CrystalConfig config;
    config.nominal_mhz = 5;
    return config;
}

struct LoadCase {
    const char* label;
    sim::Scenario scenario; // every step at t = 10 s, read at t = 20 s
    double shift_per_n;     // centre shift of overtone n: this times n ...
    double shift_per_root;  // ... plus this times sqrt(n)
    double widening_per_root;
};

TEST(SimCrystalModel, EachLoadScalesWithTheOvertoneAsItsPhysicsSays) {
    const auto scenario = [](double mass, double diss, double liquid) {
        sim::Scenario s;
        if (mass != 0.0)
            s.mass_steps.push_back({mass, 10.0, 0.0});
        if (diss != 0.0)
            s.dissipation_steps.push_back({diss, 10.0, 0.0});
        if (liquid != 0.0)
            s.liquid_steps.push_back({liquid, 10.0, 0.0});
        return s;
    };
    const LoadCase cases[] = {
        {"rigid mass (Sauerbrey)", scenario(-20, 0, 0), -20, 0, 0},
        {"damping", scenario(0, 40, 0), 0, 0, 40},
        {"water (Kanazawa-Gordon)", scenario(0, 0, -714), 0, -714, 1428},
        {"mass under water", scenario(-20, 0, -714), -20, -714, 1428},
    };
    const sim::CrystalModel model(five_mhz());
    const auto unloaded = model.overtones({}, 25.0);
    ASSERT_EQ(unloaded.size(), 6u); // n = 1 to 11, up to 55 MHz
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto loaded = model.overtones(c.scenario.load_at(20.0), 25.0);
        ASSERT_EQ(loaded.size(), unloaded.size());
        for (size_t i = 0; i < loaded.size(); ++i) {
            const double n = loaded[i].number;
            const double root = std::sqrt(n);
            EXPECT_NEAR(loaded[i].frequency - unloaded[i].frequency,
                        c.shift_per_n * n + c.shift_per_root * root, 1e-6)
                << "n = " << n;
            EXPECT_NEAR(loaded[i].width - unloaded[i].width, c.widening_per_root * root, 1e-6)
                << "n = " << n;
            // The motional resistance grows with the damping, so the branch weakens as 1/width.
            EXPECT_NEAR(loaded[i].amplitude * loaded[i].width,
                        unloaded[i].amplitude * unloaded[i].width, 1e-9 * unloaded[i].width)
                << "n = " << n;
        }
    }
}

// The resonance alone above the feed-through, in dB.
double peak_db(double f, const sim::OvertoneResonance& o) {
    return sim::CrystalModel::response(f, {o}).magnitude_db - sim::CrystalModel::baseline_db(f);
}

TEST(SimCrystalModel, BranchPhaseSkewsThePeakAroundAnUnmovedCentre) {
    for (const double degrees : {0.0, 30.0, -45.0, 90.0}) {
        SCOPED_TRACE(degrees);
        sim::CrystalConfig config = five_mhz();
        config.branch_phase_deg = degrees;
        sim::CrystalConfig mirrored_config = config;
        mirrored_config.branch_phase_deg = -degrees;
        const auto o = sim::CrystalModel(config).overtones({}, 25.0)[1];
        const auto plain = sim::CrystalModel(five_mhz()).overtones({}, 25.0)[1];
        const auto mirrored = sim::CrystalModel(mirrored_config).overtones({}, 25.0)[1];
        EXPECT_EQ(o.frequency, plain.frequency);
        EXPECT_EQ(o.width, plain.width);

        // At the centre |z|^2 = 1 + 2A cos(theta) + A^2.
        const double theta = degrees * M_PI / 180.0;
        const double a = o.amplitude;
        EXPECT_NEAR(peak_db(o.frequency, o), 10.0 * std::log10(1 + 2 * a * std::cos(theta) + a * a),
                    1e-9);
        // The opposite rotation mirrors the peak about the centre; no rotation, no skew.
        const double d = o.width / 2;
        const double skew = peak_db(o.frequency + d, o) - peak_db(o.frequency - d, o);
        EXPECT_NEAR(peak_db(o.frequency + d, o), peak_db(o.frequency - d, mirrored), 1e-9);
        if (degrees == 0.0)
            EXPECT_NEAR(skew, 0.0, 1e-9);
        else
            EXPECT_GT(std::fabs(skew), 0.3);
    }
}

} // namespace
