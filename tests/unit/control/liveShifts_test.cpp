#include <gtest/gtest.h>

#include <cmath>

#include "base/constants.h"
#include "control/liveShifts.h"

// The live shifts of a run from its fitted sweeps: hand-computed Δf_n/n, ΔD_n, ΔΓ_n, Sauerbrey
// mass, thickness and spread, which reference they are taken against, failed fits as gaps and
// the display's moving mean.
namespace {

constexpr double kF1 = 4999500; // a 5 MHz crystal's measured fundamental
constexpr int kWarm = Constants::environment + 1;

// A run's histories as the worker keeps them: newest first, in ring buffers of `capacity`.
struct Histories {
    RunSnapshot s;
    std::size_t capacity = 4;
    double clock = 1.7e15;

    explicit Histories(SourceType source, int counter = kWarm) {
        s.source = source;
        s.status.counter = counter;
    }
    OvertoneHistory& history(int k) {
        return s.source == SourceType::serial ? s.single : s.overtones[std::size_t(k)];
    }
    // One result of overtone index k: frequency (Hz) and legacy dissipation (bandwidth / 1e6),
    // in the histories and as the fit of its sweep (the fits pile up: a fit seen before is
    // not taken again).
    void add(int k, double f, double d = 4e-4) {
        OvertoneHistory& h = history(k);
        clock += 1e6;
        for (auto [v, x] : {std::pair{&h.time, clock}, {&h.frequency, f}, {&h.dissipation, d}}) {
            v->insert(v->begin(), x);
            if (v->size() > capacity)
                v->pop_back();
        }
        s.sweep_fits.push_back(fit(k, f, d * 1e6 / 2));
    }
    run::SweepFit fit(int k, double f, double gamma, bool ok = true) const {
        run::SweepFit fit;
        fit.overtone = s.source == SourceType::serial ? 0 : 2 * k + 1;
        fit.stamp = clock;
        fit.ok = ok;
        fit.frequency = ok ? f : NAN;
        fit.gamma = ok ? gamma : NAN;
        fit.threshold_frequency = f;
        fit.threshold_width = 2 * gamma;
        return fit;
    }
    // Every overtone at n times the fundamental plus its own shift.
    void add_all(double shift_over_n = 0, int overtones = 5) {
        for (int k = 0; k < overtones; ++k) {
            const int n = 2 * k + 1;
            add(k, n * (kF1 + shift_over_n));
        }
    }
};

double newest_shift(const LiveShifts& live, const RunSnapshot& s, int n) {
    for (const auto& series : live.series(s))
        if (series.n == n)
            return series.delta_f_over_n.back();
    return NAN;
}

} // namespace

TEST(LiveShifts, ReadoutOfHandComputedShifts) {
    const struct {
        const char* name;
        std::vector<double> shift; // Δf_n of the overtones measured, indices 0.. (Hz)
        double f1;                 // measured fundamental
        int overtone;
        double density;
        double mass, thickness, spread;
    } cases[] = {
        // Δf_3 = -55 Hz: Δf/n = -18.33 Hz, 17.68 ng/cm²/Hz at 5 MHz.
        {"third overtone", {-20, -55, -100}, kF1, 3, 1.0, 324.1, 3.241, 1.667},
        {"fundamental", {-20, -55, -100}, kF1, 1, 1.0, 353.6, 3.536, 1.667},
        {"denser film is thinner", {-20, -55, -100}, kF1, 1, 2.0, 353.6, 1.768, 1.667},
        // Slope of Δf_n against n through the origin: (-20 - 165 - 500) / (1 + 9 + 25).
        {"fit", {-20, -55, -100}, kF1, LiveShifts::kFit, 1.0, 346.1, 3.461, 1.667},
        {"10 MHz crystal", {-10, -30}, 9999000, 3, 1.0, 44.20, 0.4420, 0},
        {"overtone not measured", {-10, -30}, kF1, 9, 1.0, NAN, NAN, 0},
        {"one overtone has no spread", {-20}, kF1, 1, 1.0, 353.6, 3.536, NAN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Histories run(SourceType::multiscan);
        LiveShifts live;
        live.set_overtone(c.overtone);
        live.set_density(c.density);
        const int count = int(c.shift.size());
        for (int k = 0; k < count; ++k)
            run.add(k, (2 * k + 1) * c.f1);
        live.observe(run.s);
        for (int k = 0; k < count; ++k)
            run.add(k, (2 * k + 1) * c.f1 + c.shift[std::size_t(k)]);
        live.observe(run.s);
        const LiveShifts::Readout r = live.readout(run.s);
        EXPECT_EQ(r.f0, c.f1 < 7.5e6 ? 5e6 : 10e6);
        const auto near = [](double actual, double expected, const char* what) {
            if (std::isnan(expected))
                EXPECT_TRUE(std::isnan(actual)) << what << " " << actual;
            else
                EXPECT_NEAR(actual, expected, 0.001 * std::abs(expected) + 1e-9) << what;
        };
        near(r.mass, c.mass, "mass");
        near(r.thickness_nm, c.thickness, "thickness");
        near(r.spread, c.spread, "spread");
    }
}

TEST(LiveShifts, SeriesAreNormalisedShiftsAndTrueDissipationShiftsOldestFirst) {
    Histories run(SourceType::multiscan);
    LiveShifts live;
    run.add(1, 15e6, 4e-4); // reference: 400 Hz wide, D = 26.667e-6
    live.observe(run.s);
    run.add(1, 15e6 - 55, 4.6e-4);
    // A multiscan repeats an overtone's latest result while another overtone reports.
    run.s.overtones[1].time.insert(run.s.overtones[1].time.begin(), run.s.overtones[1].time[0]);
    run.s.overtones[1].frequency.insert(run.s.overtones[1].frequency.begin(), 15e6 - 55);
    run.s.overtones[1].dissipation.insert(run.s.overtones[1].dissipation.begin(), 4.6e-4);
    live.observe(run.s);

    const auto series = live.series(run.s);
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].n, 3);
    ASSERT_EQ(series[0].time.size(), 2u) << "the repeated result counts once";
    EXPECT_LT(series[0].time[0], series[0].time[1]);
    EXPECT_EQ(series[0].delta_f_over_n[0], 0);
    EXPECT_NEAR(series[0].delta_f_over_n[1], -55.0 / 3, 1e-9);
    EXPECT_NEAR(series[0].delta_d_ppm[1], 460 / (15e6 - 55) * 1e6 - 400 / 15e6 * 1e6, 1e-9);
}

TEST(LiveShifts, AutomaticReferenceIsTheFirstResultAfterTheWarmUpAndOutlivesTheHistory) {
    Histories run(SourceType::multiscan, Constants::environment);
    LiveShifts live;
    run.add_all(-7); // warm-up results: never the reference
    live.observe(run.s);
    EXPECT_TRUE(live.series(run.s).empty());

    run.s.status.counter = kWarm;
    // Overtones not averaged yet report 0 at stamp 0: no result.
    run.s.overtones[4] = {{0}, {0}, {0}};
    run.add_all(0, 4);
    run.add_all(-1, 4);
    live.observe(run.s);
    EXPECT_EQ(live.reference(run.s).frequency[0], kF1) << "the first, not the newest";
    EXPECT_TRUE(std::isnan(live.reference(run.s).frequency[4]));

    // Many results later the reference has left every ring buffer and is still the same.
    for (int i = 0; i < 10; ++i) {
        run.add_all(-20, 4);
        live.observe(run.s);
    }
    for (int n : {1, 3, 5, 7})
        EXPECT_DOUBLE_EQ(newest_shift(live, run.s, n), -20) << n;
    EXPECT_EQ(live.series(run.s).size(), 4u) << "the 9th has no result yet";
    EXPECT_NEAR(live.readout(run.s).mass, 353.6, 0.1);
}

TEST(LiveShifts, UserReferenceWinsAndResetsTakeTheNextResult) {
    Histories run(SourceType::multiscan);
    LiveShifts live;
    run.add_all(0);
    live.observe(run.s);
    run.add_all(-5);
    live.observe(run.s);
    EXPECT_DOUBLE_EQ(newest_shift(live, run.s, 3), -5);

    RunReference user;
    user.frequency[1] = 3 * (kF1 - 2);
    user.legacy_dissipation[1] = 4e-4;
    user.fit_frequency[1] = 3 * (kF1 - 2);
    user.fit_gamma[1] = 200;
    run.s.reference = user;
    EXPECT_DOUBLE_EQ(newest_shift(live, run.s, 3), -3) << "the user's reference";
    EXPECT_TRUE(std::isnan(newest_shift(live, run.s, 1))) << "none for the fundamental";

    // Reset Reference: the user's is gone, the automatic one is the next result.
    run.s.reference.reset();
    live.reset_reference();
    live.observe(run.s);
    EXPECT_TRUE(live.series(run.s).empty()) << "no result since the reset";
    run.add_all(-8);
    live.observe(run.s);
    run.add_all(-9);
    live.observe(run.s);
    EXPECT_DOUBLE_EQ(newest_shift(live, run.s, 5), -1);

    // A new run waits for its own warm-up.
    Histories next(SourceType::multiscan, 3);
    live.new_run();
    next.clock = run.clock + 1e9;
    next.add_all(-30);
    live.observe(next.s);
    next.s.status.counter = kWarm;
    next.add_all(-31);
    live.observe(next.s);
    next.add_all(-32);
    live.observe(next.s);
    EXPECT_DOUBLE_EQ(newest_shift(live, next.s, 7), -1);
}

TEST(LiveShifts, SingleMeasurementOfItsNamedOvertone) {
    Histories run(SourceType::serial);
    run.s.overtone_name = "3th Overtone";
    LiveShifts live;
    run.add(1, 3 * kF1);
    live.observe(run.s);
    run.add(1, 3 * kF1 - 60);
    live.observe(run.s);
    const auto series = live.series(run.s);
    ASSERT_EQ(series.size(), 1u);
    EXPECT_EQ(series[0].n, 3);
    EXPECT_DOUBLE_EQ(series[0].delta_f_over_n.back(), -20);
    const LiveShifts::Readout r = live.readout(run.s);
    EXPECT_EQ(r.f0, 5e6);
    EXPECT_NEAR(r.mass, 353.6, 0.1);
    EXPECT_TRUE(std::isnan(r.spread));
}

TEST(LiveShifts, OvertoneIndexOfASingleMeasurementsName) {
    const struct {
        const char* name;
        std::optional<int> index;
    } cases[] = {{"fundamental", 0},         {"3th Overtone", 1},   {"9th Overtone", 4},
                 {"3rd_overtone", 1},        {"2nd", std::nullopt}, {"11th", std::nullopt},
                 {"Overtone", std::nullopt}, {"", std::nullopt}};
    for (const auto& c : cases)
        EXPECT_EQ(LiveShifts::single_overtone_index(c.name), c.index) << c.name;
}

TEST(LiveShifts, FailedFitsAreGapsAndTheMovingMeanIsOnlyDrawn) {
    Histories run(SourceType::multiscan);
    LiveShifts live;
    // The 3rd overtone: Δf_3 of 0, -3, -6, a failed fit, -9, -12 Hz, Γ up 1 Hz a sweep; the
    // threshold chain's values wander, and nothing here may take them.
    const double shifts[] = {0, -3, -6, NAN, -9, -12};
    for (int i = 0; i < 6; ++i) {
        run.clock += 1e6;
        run::SweepFit fit =
            run.fit(1, 15e6 + shifts[i], 200 + (i < 3 ? i : i - 1), !std::isnan(shifts[i]));
        fit.threshold_frequency = 15e6 - 40.0 * i;
        fit.threshold_width = 150;
        run.s.sweep_fits.push_back(fit);
    }
    live.observe(run.s);

    const double gap = NAN;
    const struct {
        int mean_of;
        std::vector<double> delta_f_over_n;
    } cases[] = {
        {1, {0, -1, -2, gap, -3, -4}},
        // A failed sweep stays a gap and is left out of its neighbours' means.
        {3, {0, -0.5, -1, gap, -2.5, -3.5}},
        {20, {0, -0.5, -1, gap, -1.5, -2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mean_of);
        const LiveShifts::OvertoneShifts all = live.shifts_from(1, 0, c.mean_of);
        ASSERT_EQ(all.delta_f_over_n.size(), c.delta_f_over_n.size());
        for (std::size_t i = 0; i < all.delta_f_over_n.size(); ++i) {
            if (std::isnan(c.delta_f_over_n[i])) {
                EXPECT_TRUE(std::isnan(all.delta_f_over_n[i]) && std::isnan(all.delta_d_ppm[i]) &&
                            std::isnan(all.delta_gamma[i]))
                    << i;
                continue;
            }
            EXPECT_NEAR(all.delta_f_over_n[i], c.delta_f_over_n[i], 1e-9) << i;
        }
        // Drawn piece by piece, the newest points are the same.
        const LiveShifts::OvertoneShifts tail = live.shifts_from(1, 4, c.mean_of);
        ASSERT_EQ(tail.time.size(), 2u);
        EXPECT_DOUBLE_EQ(tail.delta_f_over_n[1], all.delta_f_over_n[5]);
        EXPECT_EQ(tail.time[1], all.time[5]);
    }
    // The kept values are the sweeps' own whatever was drawn; ΔD = Δ(2Γ/f), ΔΓ of Γ itself.
    const auto series = live.series(run.s);
    ASSERT_EQ(series.size(), 1u);
    EXPECT_DOUBLE_EQ(series[0].delta_f_over_n.back(), -4);
    EXPECT_NEAR(series[0].delta_gamma.back(), 4, 1e-9);
    EXPECT_NEAR(series[0].delta_d_ppm.back(), 2 * 204 / (15e6 - 12) * 1e6 - 2 * 200 / 15e6 * 1e6,
                1e-9);
    EXPECT_EQ(live.reference(run.s).frequency[1], 15e6) << "that sweep's threshold values";
}

TEST(LiveShifts, SetReferenceTakesTheNewestFitAndRedrawsOnlyWhenTheReferenceChanges) {
    Histories run(SourceType::multiscan);
    LiveShifts live;
    run.add(0, kF1);
    run.add(0, kF1 - 4);
    run.clock += 1e6;
    run.s.sweep_fits.push_back(run.fit(0, 0, 0, false));
    live.observe(run.s);
    const long before = live.revision();
    live.observe(run.s);
    EXPECT_EQ(live.revision(), before) << "nothing new: the drawing goes on";

    RunReference user;
    live.fill_fitted(user);
    EXPECT_EQ(user.fit_frequency[0], kF1 - 4) << "the newest successful fit";
    EXPECT_TRUE(std::isnan(user.fit_frequency[1]));
    run.s.reference = user;
    live.observe(run.s);
    EXPECT_NE(live.revision(), before);
    run.add(0, kF1 - 5);
    live.observe(run.s);
    EXPECT_DOUBLE_EQ(live.shifts_from(0, 0).delta_f_over_n.back(), -1);

    // A long run keeps only the newest sweeps, and says when it dropped the oldest.
    const long kept_before = live.revision();
    for (std::size_t i = 0; i < LiveShifts::kKept + LiveShifts::kKept / 4; ++i)
        run.add(0, kF1 - 5);
    live.observe(run.s);
    EXPECT_NE(live.revision(), kept_before);
    EXPECT_LE(live.shifts_from(0, 0).time.size(), LiveShifts::kKept + LiveShifts::kKept / 4);
}
