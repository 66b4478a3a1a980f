#pragma once

#include <optional>
#include <string>

#include "acquisition/acquisitionParts.h"
#include "acquisition/overtoneSweep.h"
#include "acquisition/temperatureStep.h"
#include "analysis/measurementAnalysis.h"
#include "common/logger.h"
#include "common/warnOnce.h"

// What a measurement loop does with the sweeps that arrive whole.
class LoopAnalysis {
public:
    struct Flags {
        bool left = false;  // no lower cut-off frequency found
        bool right = false; // no upper cut-off frequency found
    };

    virtual ~LoopAnalysis() = default;
    // A good sweep, before the temperature step; the multiscan stores it.
    virtual void keep(const OvertoneSweep&, const SweepReadResult&) {}
    // The resonance the analysis found in the overtone's previous sweep, if any.
    virtual std::optional<double> tracked(const OvertoneSweep& sweep) const = 0;
    virtual Flags analyse(const OvertoneSweep& sweep, const SweepReadResult& result,
                          double temperature) = 0;
    // The instrument came back after it had gone: averaging starts afresh.
    virtual void restart_averaging() = 0;

protected:
    // The analysis' cut-off flags of the sweep just analysed, cleared for the next one.
    template <class Analysis> static Flags take_flags(Analysis& analysis) {
        const Flags flags{analysis.left_flag(), analysis.right_flag()};
        analysis.clear_flags();
        return flags;
    }
};

// The part of a sweep that the single and multiscan measurements share: the sweep command,
// the read, the temperature step, the tracking update and analysis of a good sweep, and the
// status record. It keeps the reader's and the temperature step's memory across sweeps.
class SweepStep {
public:
    // Where the two measurements differ.
    struct Variant {
        std::string write_failed;   // console and log line when the command cannot be made
        std::string control_failed; // console and log line when the temperature step fails
        TemperaturePauses pauses;
        bool time_out_ends_cycle; // a time-out skips the temperature step and the cycle's rest

        static Variant single();
        static Variant multiscan();
    };

    SweepStep(AcquisitionParts& parts, Variant variant);

    // False when a time-out ends the cycle.
    bool sweep(const OvertoneSweep& sweep, LoopAnalysis& analysis);
    // The clock the analysis stamps its results with; the step remembers the stamp of the
    // sweep it analyses for the sweep's archive record.
    analysis::StampClock stamp_clock();
    // The last sweep failed at the port itself (a refused write or a failed read), as when
    // the instrument has gone.
    bool port_failed() const { return _port_failed; }
    // The instrument is back, perhaps after losing its power: every temperature setting is
    // sent again, as at a start.
    void instrument_back();

private:
    AcquisitionParts& _parts;
    Variant _variant;
    SweepReader _reader;
    TemperatureStep _temperature;
    double _control_status = 0;   // the last one the instrument reported
    std::optional<double> _stamp; // of the results of the sweep in hand
    bool _resumed = false;        // no sweep arrived whole since the instrument came back
    bool _port_failed = false;
    WarnOnce _tracking_file{"The tracking file is written again", Logger::w};
};
