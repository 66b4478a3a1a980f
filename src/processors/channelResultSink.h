#pragma once

#include "analysis/resultSink.h"
#include "processors/channels/parserProcess.h"

// Puts the analysis results into the data channels of the same names.
class ChannelResultSink : public analysis::ResultSink {
public:
    explicit ChannelResultSink(ParserProcess& parser) : _parser(parser) {}

    void add1(const std::vector<double>& v) override { _parser.add1(v); }
    void add2(const std::vector<double>& v) override { _parser.add2(v); }
    void add3(const analysis::StampedValue& v) override { _parser.add3(v[0], v[1]); }
    void add4(const analysis::StampedValue& v) override { _parser.add4(v[0], v[1]); }
    void add5(const analysis::StampedValue& v) override { _parser.add5(v[0], v[1]); }
    void add_F_multi(const analysis::MultiValues& v) override {
        _parser.add_F_multi(v.stamps, v.values);
    }
    void add_D_multi(const analysis::MultiValues& v) override {
        _parser.add_D_multi(v.stamps, v.values);
    }
    void add_A_multi(const analysis::MultiCurves& v) override {
        _parser.add_A_multi(v.axes, v.curves);
    }
    // Nobody reads the phase curves of the multiscan, so they are not sent at all.
    void add_P_multi(const analysis::MultiCurves&) override {}

private:
    ParserProcess& _parser;
};
