// What a sweep reply carries beyond the model: the baseline tilt and the truth, both for
// measurement sweeps (one overtone's window) only, never for the calibration's sections.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "instrument.h"

namespace {

sim::Options quiet_five_mhz(double tilt) {
    sim::Options o;
    o.crystal.nominal_mhz = 5;
    o.noise_db = 0.0;
    o.noise_deg = 0.0;
    o.noise_temperature = 0.0;
    o.sweep_clock = 1.0;
    o.baseline_tilt_db_per_mhz = tilt;
    return o;
}

std::vector<int> magnitude_counts(const std::string& reply) {
    std::vector<int> counts;
    size_t at = 0;
    for (size_t lf = reply.find('\n'); lf != std::string::npos; lf = reply.find('\n', at)) {
        int m = 0;
        int p = 0;
        EXPECT_EQ(std::sscanf(reply.c_str() + at, "%d;%d", &m, &p), 2);
        counts.push_back(m);
        at = lf + 1;
    }
    return counts;
}

TEST(SimInstrument, TiltAndTruthBelongToMeasurementSweepsOnly) {
    constexpr double kTilt = 20.0; // dB per MHz
    const sim::Options plain_options = quiet_five_mhz(0.0);
    const sim::Options tilted_options = quiet_five_mhz(kTilt);
    sim::Instrument plain(plain_options);
    sim::Instrument tilted(tilted_options);
    const double centre = plain.crystal().overtones({}, 25.0)[1].frequency;

    const std::string section = "1000000;6000000;500";
    const sim::Reply calibration = tilted.handle(section);
    EXPECT_EQ(calibration.bytes, plain.handle(section).bytes);
    EXPECT_FALSE(calibration.truth);

    const double start = 14990000.0;
    const sim::Reply reply = tilted.handle("14990000;15008000;1");
    const auto with_tilt = magnitude_counts(reply.bytes);
    const auto without = magnitude_counts(plain.handle("14990000;15008000;1").bytes);
    ASSERT_EQ(with_tilt.size(), 18001u);
    ASSERT_EQ(without.size(), with_tilt.size());
    const double db_per_count = 3.3 / 4096 / 2 / 0.03;
    for (const size_t j : {size_t(0), size_t(centre - start), with_tilt.size() - 1}) {
        const double expected_db = kTilt * (start + double(j) - centre) * 1e-6;
        EXPECT_NEAR((with_tilt[j] - without[j]) * db_per_count, expected_db, db_per_count)
            << "point " << j;
    }

    ASSERT_TRUE(reply.truth);
    EXPECT_EQ(reply.truth->overtone.number, 3);
    EXPECT_EQ(reply.truth->overtone.frequency, centre);
    EXPECT_EQ(reply.truth->time, 1.0); // the second sweep on a clock of one second per sweep
}

// Runs made before the film and medium options existed must replay byte for byte: a film that
// has not begun yet and a medium of zero change neither a reply, its noise nor its truth.
TEST(SimInstrument, AFilmNotYetBegunAndNoMediumLeaveEveryReplyAsItWas) {
    sim::Options plain_options = quiet_five_mhz(0.0);
    plain_options.noise_db = 0.02;
    plain_options.noise_deg = 0.1;
    plain_options.scenario.liquid_steps.push_back({-714.0, 1.0, 0.0});
    sim::Options film_options = plain_options;
    film_options.scenario.film = sim::FilmGrowth{{50.0, 2e7, 30.0}, 1000.0, 0.0};
    film_options.scenario.medium.rho_eta = 0.0;
    sim::Instrument plain(plain_options);
    sim::Instrument with_film(film_options);
    for (const char* command : {"1000000;6000000;500", "4987000;5005000;1", "14987000;15005000;1",
                                "44940000;45000000;2", "F"}) {
        SCOPED_TRACE(command);
        const sim::Reply expected = plain.handle(command);
        const sim::Reply reply = with_film.handle(command);
        // Not EXPECT_EQ: a diff of two 18001-line replies takes minutes to print.
        EXPECT_TRUE(reply.bytes == expected.bytes);
        ASSERT_EQ(bool(reply.truth), bool(expected.truth));
        if (expected.truth) {
            EXPECT_EQ(reply.truth->overtone.frequency, expected.truth->overtone.frequency);
            EXPECT_EQ(reply.truth->overtone.width, expected.truth->overtone.width);
        }
    }
}

} // namespace
