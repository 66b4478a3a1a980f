// A film and a medium on the simulated crystal: every overtone's centre and width carry the films'
// forward model, the film grows linearly, and a soft film's lost peak leaves the replies sound.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <string>

#include "crystalModel.h"
#include "films/filmModel.h"
#include "instrument.h"
#include "scenario.h"

namespace {

// The soft film of a typical polymer run: d/λ₃ ≈ 0.05, and the 9th overtone widens by about
// 10 kHz in air.
const films::Film kSoftFilm{50.0, 2e7, 30.0};
constexpr double kWater = 1.0; // ρη, kg² m⁻⁴ s⁻¹

sim::CrystalConfig five_mhz() {
    sim::CrystalConfig config;
    config.nominal_mhz = 5;
    return config;
}

sim::Scenario growing(const films::Film& film, double rho_eta) {
    sim::Scenario s;
    s.film = sim::FilmGrowth{film, 10.0, 60.0};
    s.medium.rho_eta = rho_eta;
    return s;
}

TEST(SimFilm, EachOvertoneCarriesTheForwardModelsShiftAsTheFilmGrows) {
    const sim::CrystalModel model(five_mhz());
    const double f0 = model.fundamental();
    const auto bare = model.overtones({}, 25.0);
    // Before the film starts, halfway through its growth, just done and long after.
    const struct {
        double t;
        double grown;
    } times[] = {{5.0, 0.0}, {40.0, 0.5}, {70.0, 1.0}, {500.0, 1.0}};
    for (const double rho_eta : {0.0, kWater}) {
        const sim::Scenario scenario = growing(kSoftFilm, rho_eta);
        const films::Medium medium{rho_eta};
        for (const auto& at : times) {
            SCOPED_TRACE("rho*eta " + std::to_string(rho_eta) + ", t " + std::to_string(at.t));
            films::Film film = kSoftFilm;
            film.drho_ug_cm2 *= at.grown;
            const auto loaded = model.overtones(scenario.load_at(at.t), 25.0);
            ASSERT_EQ(loaded.size(), bare.size());
            for (size_t i = 0; i < loaded.size(); ++i) {
                const int n = loaded[i].number;
                std::complex<double> expected = films::medium_shift(n, medium, f0);
                if (at.grown > 0.0)
                    expected += films::film_shift(n, film, medium, f0);
                const double tolerance = 1e-9 * n * f0;
                EXPECT_NEAR(loaded[i].frequency - bare[i].frequency, expected.real(), tolerance)
                    << "n = " << n;
                EXPECT_NEAR(loaded[i].width - bare[i].width, 2.0 * expected.imag(), tolerance)
                    << "n = " << n;
                // The branch weakens as its bandwidth grows, as under any other damping.
                EXPECT_NEAR(loaded[i].amplitude * loaded[i].width,
                            bare[i].amplitude * bare[i].width, 1e-9 * bare[i].width)
                    << "n = " << n;
            }
        }
    }
}

// Held against the textbook numbers rather than the library, so that the units the options
// take reach the model as meant.
TEST(SimFilm, WaterAndAThinStiffFilmGiveKanazawaGordonAndSauerbrey) {
    const sim::CrystalModel model(five_mhz());
    const auto bare = model.overtones({}, 25.0);
    sim::Scenario water;
    water.medium.rho_eta = 998.2 * 1.002e-3; // water at 20 °C
    sim::Scenario stiff;
    stiff.film = sim::FilmGrowth{{1.0, 1e12, 0.0}, 0.0, 0.0}; // 1 µg/cm², 17.68 ng/cm² per Hz
    const struct {
        const char* label;
        const sim::Scenario& scenario;
        int n;
        double shift;
        double widening; // full width
        double tolerance;
    } cases[] = {
        {"water, n = 1", water, 1, -714.0, 1428.0, 1.5},
        {"water, n = 3", water, 3, -1236.0, 2472.0, 2.5},
        {"water, n = 5", water, 5, -1596.0, 3192.0, 3.0},
        {"stiff film, n = 3", stiff, 3, -3 * 1000.0 / 17.68, 0.0, 0.2},
        {"stiff film, n = 9", stiff, 9, -9 * 1000.0 / 17.68, 0.0, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto loaded = model.overtones(c.scenario.load_at(1.0), 25.0);
        const size_t i = size_t(c.n / 2);
        ASSERT_EQ(loaded[i].number, c.n);
        EXPECT_NEAR(loaded[i].frequency - bare[i].frequency, c.shift, c.tolerance);
        EXPECT_NEAR(loaded[i].width - bare[i].width, c.widening, c.tolerance);
    }
}

// No film the options accept has a shift that is not a number, but should the model give none,
// the overtones lose their peaks instead of sending NaN on to the replies' counts.
TEST(SimFilm, AFilmWithoutAShiftLeavesNoPeakAndNoNaN) {
    const sim::CrystalModel model(five_mhz());
    const auto bare = model.overtones({}, 25.0);
    sim::SensorLoad load;
    load.film = {50.0, 0.0, 30.0}; // no modulus: the model has no answer
    const auto loaded = model.overtones(load, 25.0);
    ASSERT_EQ(loaded.size(), bare.size());
    for (size_t i = 0; i < loaded.size(); ++i) {
        EXPECT_EQ(loaded[i].frequency, bare[i].frequency);
        EXPECT_EQ(loaded[i].width, bare[i].width);
        EXPECT_EQ(loaded[i].amplitude, 0.0);
    }
    const sim::Response r = sim::CrystalModel::response(loaded[1].frequency, loaded);
    EXPECT_TRUE(std::isfinite(r.magnitude_db) && std::isfinite(r.phase_deg));
}

sim::Options quiet_five_mhz() {
    sim::Options o;
    o.crystal.nominal_mhz = 5;
    o.noise_db = 0.0;
    o.noise_deg = 0.0;
    o.noise_temperature = 0.0;
    o.sweep_clock = 1.0;
    return o;
}

// The 9th overtone of the soft film widens past its own window: the reply is whole, its counts
// stay off the rails, and the truth gives the centre and width the sweep was answered with.
TEST(SimFilm, ASoftFilmsWidePeakIsAnsweredWholeAndLoggedAsUsed) {
    for (const double rho_eta : {0.0, kWater}) {
        SCOPED_TRACE(rho_eta);
        sim::Options options = quiet_five_mhz();
        options.scenario.film = sim::FilmGrowth{kSoftFilm, 0.0, 0.0};
        options.scenario.medium.rho_eta = rho_eta;
        sim::Instrument instrument(options);
        const auto bare = instrument.crystal().overtones({}, 25.0)[4];
        const auto used = instrument.crystal().overtones(options.scenario.load_at(0.0), 25.0)[4];
        const films::Medium medium{rho_eta};
        const std::complex<double> expected =
            films::medium_shift(9, medium, instrument.crystal().fundamental()) +
            films::film_shift(9, kSoftFilm, medium, instrument.crystal().fundamental());
        EXPECT_GT(2.0 * expected.imag(), 8e3); // the widening this test is about

        // The window the acquisition would keep asking for: around the bare overtone.
        const long start = std::lround(bare.frequency) - 30000;
        const std::string command =
            std::to_string(start) + ";" + std::to_string(start + 60000) + ";2";
        const sim::Reply reply = instrument.handle(command);
        ASSERT_TRUE(reply.truth);
        EXPECT_EQ(reply.truth->overtone.number, 9);
        EXPECT_EQ(reply.truth->overtone.frequency, used.frequency);
        EXPECT_EQ(reply.truth->overtone.width, used.width);
        EXPECT_NEAR(used.frequency - bare.frequency, expected.real(), 1e-6);
        EXPECT_NEAR(used.width - bare.width, 2.0 * expected.imag(), 1e-6);

        EXPECT_EQ(reply.data_lines, 30001);
        size_t at = 0;
        long lines = 0;
        for (size_t lf = reply.bytes.find('\n'); lf != std::string::npos;
             lf = reply.bytes.find('\n', at), ++lines) {
            int m = -1;
            int p = -1;
            ASSERT_EQ(std::sscanf(reply.bytes.c_str() + at, "%d;%d", &m, &p), 2)
                << "line " << lines;
            ASSERT_GT(m, 0) << "line " << lines;
            ASSERT_LT(m, 4095) << "line " << lines;
            ASSERT_GT(p, 0) << "line " << lines;
            ASSERT_LT(p, 4095) << "line " << lines;
            at = lf + 1;
        }
        EXPECT_EQ(lines, 30001);
    }
}

} // namespace
