#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "analysis/resonanceFit.h"
#include "analysis/resonanceModel.h"

// The resonance fit on sweeps drawn from its own model, so the truth is known exactly: a branch
// of strength A and phase θ beside a feed-through with a tilt, on a window like the instrument's
// (four widths below the centre, two above).

using analysis::FitFailure;
using analysis::FitStart;
using analysis::ResonanceModel;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kCentre = 15.0e6;
constexpr double kWidth = 1500.0;

struct Sweep {
    std::vector<double> frequencies, magnitude_db;
};

ResonanceModel truth(double height_db, double phase_deg) {
    const double strength = std::pow(10.0, height_db / 20.0) - 1.0;
    ResonanceModel m =
        analysis::branch_beside_feedthrough(kCentre, kWidth, strength, phase_deg * kPi / 180.0);
    m.c1 = 0.05 / (6 * kWidth); // the feed-through rises 5 % across the sweep
    return m;
}

Sweep sweep_of(const ResonanceModel& m, int points = 501, double noise_db = 0,
               std::mt19937_64* rng = nullptr) {
    Sweep s;
    std::normal_distribution<double> gauss(0.0, noise_db);
    const double first = m.f0 - 4 * m.w;
    const double step = 6 * m.w / (points - 1);
    for (int i = 0; i < points; ++i) {
        const double f = first + i * step;
        s.frequencies.push_back(f);
        s.magnitude_db.push_back(m.magnitude_db(f) + (rng ? gauss(*rng) : 0.0));
    }
    return s;
}

// Where the threshold chain would start the fit, for a symmetric peak of the given height.
FitStart threshold_start(double height_db, double centre_offset, double width_error) {
    FitStart start;
    start.frequency = kCentre + centre_offset * kWidth;
    start.threshold_width =
        analysis::threshold_width_ratio(height_db, 0.3) * kWidth * (1.0 + width_error);
    return start;
}

} // namespace

// The width d dB below a symmetric peak over its true width: the published values, and on the
// model itself the power at the ends of that width is d dB below the maximum.
TEST(ThresholdWidthRatio, MatchesThePublishedValuesAndTheModel) {
    struct Case {
        double height_db, d_db, published; // NaN: checked on the model only
    };
    for (const Case c : {Case{5, 0.3, 0.329}, Case{3, 0.3, 0.393}, Case{2, 0.3, 0.470},
                         Case{1, 0.3, NAN}, Case{10, 3, NAN}}) {
        SCOPED_TRACE(testing::Message() << c.height_db << " dB, " << c.d_db << " dB down");
        const double ratio = analysis::threshold_width_ratio(c.height_db, c.d_db);
        if (!std::isnan(c.published)) {
            EXPECT_NEAR(ratio, c.published, 5e-4);
        }
        const ResonanceModel m = analysis::branch_beside_feedthrough(
            kCentre, kWidth, std::pow(10.0, c.height_db / 20.0) - 1.0, 0.0);
        EXPECT_NEAR(m.magnitude_db(kCentre + 0.5 * ratio * kWidth), c.height_db - c.d_db, 1e-9);
    }
    // A 3-dB width needs a peak higher than 3.01 dB; no width at all for unusable inputs.
    EXPECT_TRUE(std::isfinite(analysis::threshold_width_ratio(3.02, 3)));
    for (const auto& [height, d] :
         {std::pair{3.0, 3.0}, {2.0, 3.0}, {0.2, 0.3}, {5.0, 0.0}, {NAN, 0.3}, {5.0, NAN}})
        EXPECT_TRUE(std::isnan(analysis::threshold_width_ratio(height, d))) << height << " " << d;
}

TEST(ResonanceModel, GradientMatchesFiniteDifferences) {
    for (const ResonanceModel& m : {truth(1, 0), truth(5, 30), truth(2, -30)}) {
        for (const double x : {-3.0, -0.7, 0.0, 0.4, 1.9}) {
            const double f = m.f0 + 0.5 * x * m.w;
            const auto g = m.gradient_db(f);
            ResonanceModel probe = m;
            double* fields[] = {&probe.f0, &probe.w, &probe.a, &probe.b, &probe.c0, &probe.c1};
            // Steps on each parameter's natural scale: a width for f0 and w, 1/width for c1.
            const double scales[] = {m.w, m.w, 1, 1, 1, 1 / m.w};
            for (int k = 0; k < ResonanceModel::kParameters; ++k) {
                const double value = *fields[k];
                const double h = 1e-5 * scales[k];
                *fields[k] = value + h;
                const double up = probe.magnitude_db(f);
                *fields[k] = value - h;
                const double down = probe.magnitude_db(f);
                *fields[k] = value;
                const double numeric = (up - down) / (2 * h);
                EXPECT_NEAR(g[std::size_t(k)], numeric, 1e-6 * std::abs(numeric) + 1e-9)
                    << "parameter " << k << " at x = " << x;
            }
        }
    }
}

// Noise-free sweeps of every height and asymmetry, started 0.3 widths off in centre and width.
TEST(ResonanceFit, RecoversCentreAndWidthFromAPoorStart) {
    for (const double height : {1.0, 2.0, 5.0}) {
        for (const double phase : {-30.0, 0.0, 30.0}) {
            for (const double side : {-1.0, 1.0}) {
                SCOPED_TRACE(testing::Message()
                             << height << " dB, " << phase << " deg, side " << side);
                const ResonanceModel m = truth(height, phase);
                const Sweep s = sweep_of(m);
                const analysis::ResonanceFit fit =
                    analysis::fit_resonance(s.frequencies, s.magnitude_db,
                                            threshold_start(height, 0.3 * side, -0.3 * side));
                ASSERT_TRUE(fit.ok) << analysis::failure_text(fit.failure);
                EXPECT_NEAR(fit.frequency, kCentre, 1e-6 * kWidth);
                EXPECT_NEAR(fit.gamma, 0.5 * kWidth, 1e-6 * kWidth);
                EXPECT_NEAR(fit.dissipation(), kWidth / kCentre, 1e-12);
                EXPECT_NEAR(fit.model.b, m.b, 1e-6);
                EXPECT_NEAR(fit.model.c1 * kWidth, m.c1 * kWidth, 1e-9);
                EXPECT_LT(fit.chi2_dof, 1e-16);
                EXPECT_LT(fit.iterations, 50);
            }
        }
    }
}

// The reported uncertainties must be the scatter a user sees from sweep to sweep, and the fit
// must not drift off the truth in noise.
TEST(ResonanceFit, UncertaintiesMatchTheScatterOfNoisySweeps) {
    constexpr int kSweeps = 300;
    constexpr double kNoiseDb = 0.02;
    const ResonanceModel m = truth(2, 30);
    std::mt19937_64 rng(11);
    double sum_f = 0, sum_f2 = 0, sum_g = 0, sum_g2 = 0, sum_sd_f = 0, sum_sd_g = 0, sum_chi = 0;
    for (int k = 0; k < kSweeps; ++k) {
        const Sweep s = sweep_of(m, 501, kNoiseDb, &rng);
        const analysis::ResonanceFit fit =
            analysis::fit_resonance(s.frequencies, s.magnitude_db, threshold_start(2, 0.1, 0.1));
        ASSERT_TRUE(fit.ok) << analysis::failure_text(fit.failure);
        const double df = fit.frequency - kCentre;
        const double dg = fit.gamma - 0.5 * kWidth;
        sum_f += df;
        sum_f2 += df * df;
        sum_g += dg;
        sum_g2 += dg * dg;
        sum_sd_f += fit.frequency_sd;
        sum_sd_g += fit.gamma_sd;
        sum_chi += fit.chi2_dof;
    }
    const auto sd = [&](double sum, double sum2) {
        return std::sqrt((sum2 - sum * sum / kSweeps) / (kSweeps - 1));
    };
    const double scatter_f = sd(sum_f, sum_f2);
    const double scatter_g = sd(sum_g, sum_g2);
    EXPECT_NEAR(sum_sd_f / kSweeps / scatter_f, 1.0, 0.15);
    EXPECT_NEAR(sum_sd_g / kSweeps / scatter_g, 1.0, 0.15);
    EXPECT_NEAR(std::sqrt(sum_chi / kSweeps), kNoiseDb, 0.05 * kNoiseDb);
    // Bias within four standard errors of the mean.
    EXPECT_LT(std::abs(sum_f / kSweeps), 4 * scatter_f / std::sqrt(kSweeps));
    EXPECT_LT(std::abs(sum_g / kSweeps), 4 * scatter_g / std::sqrt(kSweeps));
}

TEST(ResonanceFit, RefusesWhatItCannotFitAndSaysWhy) {
    const Sweep good = sweep_of(truth(2, 0));
    const FitStart start = threshold_start(2, 0.1, 0.1);
    Sweep flat = good;
    for (double& v : flat.magnitude_db)
        v = 0.0;
    Sweep with_nan = good;
    with_nan.magnitude_db[100] = NAN;
    Sweep falling = good;
    std::swap(falling.frequencies[10], falling.frequencies[11]);
    const Sweep few = {
        std::vector<double>(good.frequencies.begin() + 240, good.frequencies.begin() + 246),
        std::vector<double>(good.magnitude_db.begin() + 240, good.magnitude_db.begin() + 246)};
    Sweep mismatched = good;
    mismatched.magnitude_db.pop_back();
    FitStart nan_start = start, outside_start = start, no_width = start;
    nan_start.frequency = NAN;
    outside_start.frequency = good.frequencies.back() + 1;
    no_width.threshold_width = 0;

    struct Case {
        const char* name;
        const Sweep& sweep;
        FitStart start;
        FitFailure failure;
    };
    for (const Case& c : {Case{"flat", flat, start, FitFailure::no_peak},
                          Case{"nan value", with_nan, start, FitFailure::bad_sweep},
                          Case{"not rising", falling, start, FitFailure::bad_sweep},
                          Case{"six points", few, start, FitFailure::too_few_points},
                          Case{"sizes differ", mismatched, start, FitFailure::too_few_points},
                          Case{"nan start", good, nan_start, FitFailure::bad_start},
                          Case{"start outside", good, outside_start, FitFailure::bad_start},
                          Case{"no width", good, no_width, FitFailure::bad_start}}) {
        const analysis::ResonanceFit fit =
            analysis::fit_resonance(c.sweep.frequencies, c.sweep.magnitude_db, c.start);
        EXPECT_FALSE(fit.ok) << c.name;
        EXPECT_EQ(fit.failure, c.failure) << c.name;
        EXPECT_TRUE(std::isnan(fit.frequency) && std::isnan(fit.gamma) &&
                    std::isnan(fit.frequency_sd) && std::isnan(fit.dissipation()))
            << c.name;
        EXPECT_STRNE(analysis::failure_text(fit.failure), "") << c.name;
    }
}

// A sweep that holds only the flank of a peak centred beyond its end: the fit finds that centre
// and says it lies outside, rather than handing back a value inside.
TEST(ResonanceFit, ACentreBeyondTheSweepIsRefused) {
    const ResonanceModel m = truth(5, 0);
    Sweep s;
    for (int i = 0; i < 301; ++i) {
        const double f = m.f0 + 0.3 * m.w + i * (3 * m.w / 300);
        s.frequencies.push_back(f);
        s.magnitude_db.push_back(m.magnitude_db(f));
    }
    FitStart start;
    start.frequency = s.frequencies.front();
    start.threshold_width = m.w;
    const analysis::ResonanceFit fit =
        analysis::fit_resonance(s.frequencies, s.magnitude_db, start);
    EXPECT_FALSE(fit.ok);
    EXPECT_EQ(fit.failure, FitFailure::outside_sweep) << analysis::failure_text(fit.failure);
}
