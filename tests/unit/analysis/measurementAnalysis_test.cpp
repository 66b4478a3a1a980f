#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "analysis/analysisErrors.h"
#include "analysis/measurementAnalysis.h"
#include "analysis/sweepAnalysis.h"
#include "syntheticSweeps.h"

using namespace analysis;

namespace {

constexpr int small_sweep = 2001; // the chain at a tenth of the size keeps these tests quick

struct RecordingSink : ResultSink {
    std::vector<std::string> calls;
    std::vector<StampValuePair> v3, v4, v5;
    std::vector<MultiValues> f_multi, d_multi;
    std::vector<MultiCurves> a_multi;
    void add1(const std::vector<double>& v) override {
        calls.push_back("add1:" + std::to_string(v.size()));
    }
    void add2(const std::vector<double>& v) override {
        calls.push_back("add2:" + std::to_string(v.size()));
    }
    void add3(const StampValuePair& v) override {
        calls.push_back("add3");
        v3.push_back(v);
    }
    void add4(const StampValuePair& v) override {
        calls.push_back("add4");
        v4.push_back(v);
    }
    void add5(const StampValuePair& v) override {
        calls.push_back("add5");
        v5.push_back(v);
    }
    void add_F_multi(const MultiValues& v) override {
        calls.push_back("F");
        f_multi.push_back(v);
    }
    void add_D_multi(const MultiValues& v) override {
        calls.push_back("D");
        d_multi.push_back(v);
    }
    void add_A_multi(const MultiCurves& v) override {
        calls.push_back("A");
        a_multi.push_back(v);
    }
    void add_P_multi(const MultiCurves&) override { calls.push_back("P"); }
    void add_fit(const SweepFitResult& v) override { fits.push_back(v); }
    std::vector<SweepFitResult> fits;
};

RingBuffer filled(const std::vector<double>& newest_first) {
    RingBuffer b(newest_first.size());
    for (auto it = newest_first.rbegin(); it != newest_first.rend(); ++it)
        b.append(*it);
    return b;
}

TEST(Averaging, TenEqualValuesAverageToThatValue) {
    for (double v : {10000123.0, 0.0004, -3.5})
        EXPECT_DOUBLE_EQ(smoothed_mean(filled(std::vector<double>(10, v))), v);
}

// With the edge rule the mean is the plain mean minus (|y1-y0| - |y9-y8|) / 30.
TEST(Averaging, NewestTwoDifferingByThreeLowerTheMeanByATenth) {
    const std::vector<double> y = {5, 2, 7, 1, 4, 4, 9, 3, 6, 6};
    const double plain = 47.0 / 10.0;
    EXPECT_NEAR(smoothed_mean(filled(y)), plain - 0.1, 1e-12);
}

TEST(Averaging, UnfilledBufferHasNoMeanAndCannotBeTruncated) {
    RingBuffer b(10);
    b.append(5e6);
    EXPECT_TRUE(std::isnan(smoothed_mean(b)));
    EXPECT_THROW(truncate_to_hertz(smoothed_mean(b)), ValueError);
    EXPECT_THROW(truncate_to_hertz(INFINITY), std::overflow_error);
    EXPECT_EQ(truncate_to_hertz(4999637.999), 4999637.0);
}

struct SweepData {
    synthetic::Sweep sweep = synthetic::measurement_sweep(5, 0.5, small_sweep);
    std::vector<double> coeffs = {0.0}; // a zero baseline keeps the resonance on top
};

class SingleRun : public ::testing::Test {
protected:
    SweepData d;
    RecordingSink sink;
    double now = 1.7e15;
    SingleMeasurementAnalysis analysis{sink, [this] { return now; }};

    ElaborateOutcome sweep(int k, int window = 51, int samples = small_sweep) {
        now = 1.7e15 + k;
        testing::internal::CaptureStdout();
        ElaborateOutcome o =
            analysis.elaborate(k, d.coeffs, d.sweep.grid, samples, d.sweep.magnitude, d.sweep.phase,
                               25.0 + k % 2, window, small_sweep, 1.0);
        console = testing::internal::GetCapturedStdout();
        return o;
    }
    std::string console;
};

TEST_F(SingleRun, WarmUpEmitsSweepsOnlyThenAveragesAndTracksTheTruncatedMean) {
    const SweepAnalysis a =
        analyse_sweep(d.coeffs, d.sweep.grid, small_sweep, d.sweep.magnitude, 51, small_sweep, 1.0);
    const double f_res = a.parameters.resonance_frequency;
    for (int k = 0; k < 10; ++k) {
        ASSERT_TRUE(sweep(k).analysed);
        EXPECT_EQ(analysis.freq_res_current(), f_res);
    }
    EXPECT_EQ(sink.calls.size(), 20u); // add1 and add2 per warm-up sweep
    EXPECT_EQ(sink.calls[0], "add1:" + std::to_string(small_sweep));

    ASSERT_TRUE(sweep(10).analysed);
    ASSERT_EQ(sink.v3.size(), 1u);
    EXPECT_EQ(sink.v3[0][0], 1.7e15 + 10);
    EXPECT_DOUBLE_EQ(sink.v3[0][1], f_res);
    EXPECT_DOUBLE_EQ(sink.v4[0][1], a.dissipation_sample);
    // temperatures 25 / 26 alternate, newest 25 (k = 10)
    EXPECT_DOUBLE_EQ(sink.v5[0][1],
                     smoothed_mean(filled({25, 26, 25, 26, 25, 26, 25, 26, 25, 26})));
    EXPECT_EQ(analysis.freq_res_current(), f_res); // k = environment: still the maximum

    ASSERT_TRUE(sweep(11).analysed);
    EXPECT_EQ(analysis.freq_res_current(), std::trunc(sink.v3.back()[1]));
    EXPECT_EQ(sink.calls.size(), 30u);
}

// Unfilled slots remain when warm-up sweeps were not analysed: no average is put until the
// window holds ten numbers, the sweep plots and tracking follows each sweep's maximum
// meanwhile, and the first average put is a number.
TEST_F(SingleRun, AFailedWarmUpPutsNoAverageUntilTheWindowIsFull) {
    const SweepAnalysis a =
        analyse_sweep(d.coeffs, d.sweep.grid, small_sweep, d.sweep.magnitude, 51, small_sweep, 1.0);
    for (int k = 9; k <= 17; ++k) { // sweeps 0 to 8 failed: nine results by k = 17
        ASSERT_TRUE(sweep(k).analysed) << k;
        EXPECT_EQ(console, "");
        EXPECT_EQ(analysis.freq_res_current(), a.parameters.resonance_frequency) << k;
    }
    EXPECT_TRUE(sink.v3.empty());
    EXPECT_TRUE(sink.v5.empty());
    EXPECT_EQ(sink.calls.size(), 18u); // add1 and add2 of every sweep

    ASSERT_TRUE(sweep(18).analysed);
    ASSERT_EQ(sink.v3.size(), 1u);
    EXPECT_DOUBLE_EQ(sink.v3[0][1], a.parameters.resonance_frequency);
    EXPECT_DOUBLE_EQ(sink.v4[0][1], a.dissipation_sample);
    EXPECT_FALSE(std::isnan(sink.v5[0][1]));
    EXPECT_EQ(analysis.freq_res_current(), std::trunc(sink.v3[0][1]));
}

TEST_F(SingleRun, GeneralFailuresAreReportedOnlyAfterTheWarmUp) {
    EXPECT_FALSE(sweep(5, 50).analysed); // even window: a type error
    EXPECT_EQ(console, "");
    EXPECT_FALSE(sweep(11, 50).analysed);
    EXPECT_EQ(console, " Info: exception general error elaborate data\n");
    EXPECT_FALSE(sweep(3, 51, small_sweep - 1).analysed); // value error at any k
    EXPECT_EQ(console, " Info: exception value error elaborate data\n");
    EXPECT_TRUE(sink.calls.empty());
    EXPECT_FALSE(analysis.freq_res_current().has_value());
}

// Three overtones per cycle (a 10 MHz crystal): add1..add4 carry the fundamental stamp from
// the start; add5 and the multiscan puts begin with the fundamental sweep of cycle 10; every
// overtone feeds the one temperature buffer; slots 3 and 4 keep their zeros.
TEST(MultiscanRun, WarmUpThenMultiscanPutsFromTheFundamentalOfCycleTen) {
    SweepData d;
    RecordingSink sink;
    double now = 0;
    MultiscanAnalysis analysis(sink, [&now] { return now; });
    testing::internal::CaptureStdout();
    for (int k = 0; k <= 10; ++k)
        for (int j = 0; j < 3; ++j) {
            now = 1000.0 * k + j + 1;
            const std::size_t before = sink.calls.size();
            ASSERT_TRUE(analysis
                            .elaborate_multi(k, j, d.coeffs, d.sweep.grid, small_sweep,
                                             d.sweep.magnitude, d.sweep.phase, 25.0 + j, 51,
                                             small_sweep, 1.0)
                            .analysed);
            analysis.elaborate_ampli_phase_multi(j, d.coeffs, d.sweep.grid, d.sweep.magnitude,
                                                 d.sweep.phase);
            const std::size_t puts = sink.calls.size() - before;
            EXPECT_EQ(puts, k < 10 ? 4u : 9u) << "k " << k << " overtone " << j;
            EXPECT_EQ(sink.v3.back()[0], 1000.0 * k + 1) << "fundamental stamp";
        }
    testing::internal::GetCapturedStdout();

    ASSERT_EQ(sink.v5.size(), 3u);
    EXPECT_DOUBLE_EQ(sink.v5[0][1],
                     smoothed_mean(filled({25, 27, 26, 25, 27, 26, 25, 27, 26, 25})));
    const MultiValues& f = sink.f_multi.back();
    EXPECT_EQ(f.stamps[0], 10001.0);
    EXPECT_EQ(f.stamps[2], 10003.0);
    EXPECT_EQ(f.stamps[3], 0.0);
    EXPECT_EQ(f.values[4], 0.0);
    EXPECT_GT(f.values[1], 4.99e6);
    const MultiCurves& a = sink.a_multi.back();
    EXPECT_EQ(a.axes[2], d.sweep.grid);
    EXPECT_EQ(a.curves[3], std::vector<double>(18000, 0.0));
    const SweepAnalysis one =
        analyse_sweep(d.coeffs, d.sweep.grid, small_sweep, d.sweep.magnitude, 51, small_sweep, 1.0);
    EXPECT_EQ(analysis.freq_res_current(1), one.parameters.resonance_frequency); // k <= 10
    EXPECT_FALSE(analysis.freq_res_current(3).has_value());
}

// The 3rd overtone's sweeps of cycles 2 and 3 fail: its window is one short at cycle 10, so
// the multiscan puts carry its zero (no value yet) with a zero stamp instead of NaN, the
// fundamental and the 5th are averaged as usual, and from cycle 11 all three are numbers.
TEST(MultiscanRun, AnOvertoneWithAShortWindowKeepsItsZeroUntilItFills) {
    SweepData d;
    RecordingSink sink;
    double now = 0;
    MultiscanAnalysis analysis(sink, [&now] { return now; });
    testing::internal::CaptureStdout();
    for (int k = 0; k <= 11; ++k)
        for (int j = 0; j < 3; ++j) {
            if (j == 1 && (k == 2 || k == 3))
                continue; // not analysed: a failed read
            now = 1000.0 * k + j + 1;
            ASSERT_TRUE(analysis
                            .elaborate_multi(k, j, d.coeffs, d.sweep.grid, small_sweep,
                                             d.sweep.magnitude, d.sweep.phase, 25.0, 51,
                                             small_sweep, 1.0)
                            .analysed);
        }
    testing::internal::GetCapturedStdout();

    ASSERT_EQ(sink.f_multi.size(), 6u); // cycles 10 and 11, three overtones each
    for (const MultiValues& f : sink.f_multi)
        for (double v : f.values)
            EXPECT_FALSE(std::isnan(v));
    const MultiValues& cycle10 = sink.f_multi[2]; // after the 5th overtone's sweep
    EXPECT_EQ(cycle10.values[1], 0.0);
    EXPECT_EQ(cycle10.stamps[1], 0.0);
    EXPECT_EQ(cycle10.stamps[2], 10003.0);
    EXPECT_GT(cycle10.values[0], 4.99e6);
    EXPECT_EQ(analysis.freq_res_current(0), std::trunc(sink.f_multi.back().values[0]));
    const MultiValues& cycle11 = sink.f_multi[4]; // after the 3rd overtone's sweep
    EXPECT_GT(cycle11.values[1], 4.99e6);
    EXPECT_EQ(cycle11.stamps[1], 11002.0);
    EXPECT_EQ(sink.d_multi[4].stamps[1], 11002.0);
    for (const StampValuePair& t : sink.v5)
        EXPECT_DOUBLE_EQ(t[1], 25.0);
}

// Every analysed sweep sends its own fit, warm-up sweeps included, with the stamp of its
// analysis, its own temperature, its overtone and the threshold chain's values of that sweep;
// a sweep whose analysis failed sends none, and so does a run that asks for no fit.
TEST(SweepFits, EveryAnalysedSweepSendsItsOwnFit) {
    SweepData d;
    const SweepAnalysis one =
        analyse_sweep(d.coeffs, d.sweep.grid, small_sweep, d.sweep.magnitude, 51, small_sweep, 1.0);
    const auto same = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    for (const FitModel model : {FitModel::lorentzian, FitModel::none}) {
        RecordingSink single_sink, multi_sink;
        double now = 0;
        SingleMeasurementAnalysis single(single_sink, [&now] { return now; });
        MultiscanAnalysis multi(multi_sink, [&now] { return now; });
        single.set_settings({PeakMethod::grid, model});
        single.set_overtone(2);
        multi.set_settings({PeakMethod::grid, model});
        testing::internal::CaptureStdout();
        for (int k = 0; k <= 11; ++k) {
            const int window = k == 4 ? 50 : 51; // sweep 4 fails
            now = 100.0 * k;
            single.elaborate(k, d.coeffs, d.sweep.grid, small_sweep, d.sweep.magnitude,
                             d.sweep.phase, 20.0 + k, window, small_sweep, 1.0);
            multi.elaborate_multi(k, k % 3, d.coeffs, d.sweep.grid, small_sweep, d.sweep.magnitude,
                                  d.sweep.phase, 20.0 + k, window, small_sweep, 1.0);
        }
        testing::internal::GetCapturedStdout();
        if (model == FitModel::none) {
            EXPECT_TRUE(single_sink.fits.empty());
            EXPECT_TRUE(multi_sink.fits.empty());
            EXPECT_FALSE(single_sink.v3.empty()) << "the threshold chain goes on";
            continue;
        }
        for (const RecordingSink* sink : {&single_sink, &multi_sink}) {
            ASSERT_EQ(sink->fits.size(), 11u);
            for (std::size_t i = 0; i < sink->fits.size(); ++i) {
                const SweepFitResult& f = sink->fits[i];
                const int k = int(i) + (i >= 4 ? 1 : 0);
                SCOPED_TRACE(k);
                EXPECT_EQ(f.overtone, sink == &single_sink ? 2 : k % 3);
                EXPECT_EQ(f.stamp, 100.0 * k);
                EXPECT_EQ(f.temperature, 20.0 + k);
                EXPECT_EQ(f.threshold_frequency, one.parameters.resonance_frequency);
                EXPECT_EQ(f.threshold_width, one.parameters.bandwidth);
                EXPECT_EQ(f.fit.ok, one.fit.ok);
                EXPECT_EQ(f.fit.failure, one.fit.failure);
                EXPECT_TRUE(same(f.fit.frequency, one.fit.frequency));
                EXPECT_TRUE(same(f.fit.gamma, one.fit.gamma));
            }
        }
    }
}

} // namespace
