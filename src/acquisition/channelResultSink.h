/*
 * Each result an analysis hands over is wrapped in a run message and passed at once to the sink
 * given at construction. Nothing is stored or combined here, so the messages reach the sink in the
 * order the analysis produces them. Frequency, dissipation and temperature share message types and
 * are told apart by a quantity tag, while sweep curves and fits have types of their own.
 */
#pragma once

#include "analysis/resultSink.h"
#include "run/runMessages.h"

// Turns the analysis results into the run's records.
class ChannelResultSink : public analysis::ResultSink {
public:
    explicit ChannelResultSink(run::Sink& sink) : _sink(sink) {}

    void add1(const std::vector<double>& v) override { _sink.send(run::SweepMagnitude{v}); }
    void add2(const std::vector<double>& v) override { _sink.send(run::SweepPhase{v}); }
    void add3(const analysis::StampValuePair& v) override {
        _sink.send(run::StampedValue{run::Quantity::frequency, v[0], v[1]});
    }
    void add4(const analysis::StampValuePair& v) override {
        _sink.send(run::StampedValue{run::Quantity::dissipation, v[0], v[1]});
    }
    void add5(const analysis::StampValuePair& v) override {
        _sink.send(run::StampedValue{run::Quantity::temperature, v[0], v[1]});
    }
    void add_F_multi(const analysis::MultiValues& v) override {
        _sink.send(run::OvertoneValues{run::Quantity::frequency, v.stamps, v.values});
    }
    void add_D_multi(const analysis::MultiValues& v) override {
        _sink.send(run::OvertoneValues{run::Quantity::dissipation, v.stamps, v.values});
    }
    void add_A_multi(const analysis::MultiCurves& v) override {
        _sink.send(run::OvertoneCurves{false, v.axes, v.curves});
    }
    // Nobody reads the phase curves of the multiscan, so they are not sent at all.
    void add_P_multi(const analysis::MultiCurves&) override {}
    // The overtone goes as its number n = 2i + 1; 0 when the analysis does not know it.
    void add_fit(const analysis::SweepFitResult& v) override {
        run::SweepFit f;
        // The index counts from 0, so 0 gives 1, 1 gives 3 and 2 gives 5. A negative index means
        // unknown and gives 0, which no overtone number can equal.
        f.overtone = v.overtone >= 0 ? 2 * v.overtone + 1 : 0;
        f.stamp = v.stamp;
        f.temperature = v.temperature;
        f.ok = v.fit.ok;
        f.frequency = v.fit.frequency;
        f.frequency_sd = v.fit.frequency_sd;
        f.gamma = v.fit.gamma;
        f.gamma_sd = v.fit.gamma_sd;
        f.chi2_dof = v.fit.chi2_dof;
        f.threshold_frequency = v.threshold_frequency;
        f.threshold_width = v.threshold_width;
        f.failure = int(v.fit.failure);
        _sink.send(f);
    }

private:
    // Held by reference, so the sink must outlive this object.
    run::Sink& _sink;
};
