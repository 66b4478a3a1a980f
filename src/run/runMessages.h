#pragma once

#include <array>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "run/channelFrames.h"

// The records an acquisition child sends its parent during a run. This is the one place that
// knows how each record is laid out in a channel element; everything else speaks in records.
namespace run {

inline constexpr std::size_t kOvertoneSlots = 5; // overtone indexes 0 (fundamental) to 4 (9th)

// The latest sweep's curve. In a measurement: the filtered amplitude and the phase of the
// tracked overtone; in a calibration: the magnitude and phase gathered so far, then the
// baseline-corrected ones.
struct SweepMagnitude {
    std::vector<double> values;
};
struct SweepPhase {
    std::vector<double> values;
};

// One result with its local-epoch microsecond stamp.
enum class Quantity { frequency, dissipation, temperature };
struct StampedValue {
    Quantity quantity = Quantity::frequency;
    double stamp = 0;
    double value = 0;
};

// How the latest sweep of a measurement went. A field the source leaves out is absent, which
// is not the same as 0.
struct MeasurementStatus {
    bool left_cutoff_missing = false;  // no lower cut-off frequency found
    bool right_cutoff_missing = false; // no upper cut-off frequency found
    int counter = 0;                   // sweeps (single) or cycles (multiscan) so far
    bool read_error = false;
    std::optional<int> overtone;             // the multiscan overtone index just swept
    std::optional<double> controller_status; // the temperature controller's status code
};

// How far a calibration has come: one record per swept section.
struct CalibrationProgress {
    bool acquisition_failed = false;
    bool peaks_failed = false;
    int section = 0; // the section just swept, from 0
};

// The calibration's final result.
struct CalibrationOutcome {
    bool acquisition_failed = false;
    bool peaks_failed = false;
};

// One value per overtone slot, each with its stamp (multiscan frequency or dissipation).
struct OvertoneValues {
    Quantity quantity = Quantity::frequency; // frequency or dissipation
    std::array<double, kOvertoneSlots> stamps{};
    std::array<double, kOvertoneSlots> values{};
};

// One curve and its frequency axis per overtone slot (multiscan amplitude or phase).
struct OvertoneCurves {
    bool phase = false;
    std::array<std::vector<double>, kOvertoneSlots> axes;
    std::array<std::vector<double>, kOvertoneSlots> curves;
};

// The instrument of a measurement has gone (its port failed and cannot be opened) or is back.
// It travels on the status channel as one array of one value, a shape no status record has.
struct LinkState {
    bool connected = true;
};

// One analysed sweep, not averaged: its fitted resonance beside the threshold chain's values.
// Sent for every sweep a measurement analyses, whether the fit succeeded or not.
struct SweepFit {
    int overtone = 0;        // overtone number n = 1, 3, 5, ...; 0: the run's own overtone
    double stamp = 0;        // local-epoch microseconds of the analysis
    double temperature = 0;  // the sweep's own temperature, °C
    bool ok = false;         // the fit converged inside the sweep; the fit values are NaN if not
    double frequency = 0;    // fitted centre f0, Hz
    double frequency_sd = 0; // its standard uncertainty, Hz
    double gamma = 0;        // fitted half-bandwidth, Hz
    double gamma_sd = 0;     // its standard uncertainty, Hz
    double chi2_dof = 0;     // residual variance of the fit, dB²
    double threshold_frequency = 0; // the threshold chain's resonance, Hz
    double threshold_width = 0;     // the threshold chain's width, Hz
    int failure = 0;                // analysis::FitFailure as a number; 0 when ok
};

using Message =
    std::variant<SweepMagnitude, SweepPhase, StampedValue, MeasurementStatus, CalibrationProgress,
                 CalibrationOutcome, OvertoneValues, OvertoneCurves, LinkState, SweepFit>;

// What kind of run sends: the temperature channel and the status channel carry other records
// in a calibration.
enum class RunKind { measurement, calibration };

struct Encoded {
    ChannelId channel;
    Element element;
};
Encoded encode(const Message& message);

// The record of an element that arrived on `channel`; nothing when the element does not have
// the record's shape (it is then skipped, never half read).
std::optional<Message> decode(ChannelId channel, const Element& element, RunKind kind);

// Where an acquisition loop sends its records.
class Sink {
public:
    virtual ~Sink() = default;
    virtual void send(const Message& message) = 0;
    // Returns once what was sent is on its way to the reader, for a record that must not be
    // lost to an end that comes right after it; by default there is nothing to wait for.
    virtual void flush() {}
};

} // namespace run
