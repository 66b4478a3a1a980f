#pragma once

#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/constants.h"
#include "control/runMarker.h"
#include "run/runMessages.h"
#include "run_files/runReference.h"

// The newest value of a history (newest first); NaN for an empty one.
inline double newest(const std::vector<double>& history) {
    return history.empty() ? std::nan("") : history.front();
}

// One overtone's histories, newest first: result stamps (local-epoch microseconds),
// frequency (Hz) and dissipation.
struct OvertoneHistory {
    std::vector<double> time;
    std::vector<double> frequency;
    std::vector<double> dissipation;
};

// A sweep curve and its frequency axis.
struct SweepCurve {
    std::vector<double> axis;
    std::vector<double> values;
};

// Everything the window and the command line show of a run, taken once per tick.
struct RunSnapshot {
    SourceType source = SourceType::calibration;
    bool child_running = false; // the acquisition child is alive
    int time_elapsed = 0;       // seconds since the last logged multiscan row

    // Single measurement: the tracked overtone's name ("fundamental", "3rd_overtone", ...),
    // its calibrated peak, and the sweep axis.
    std::string overtone_name;
    double overtone_value = 0;

    // The latest sweep of a single measurement or a calibration (axis empty in a calibration,
    // whose axis is the calibration grid), and its phase.
    SweepCurve sweep;
    std::vector<double> sweep_phase;
    // A single measurement's histories (time, frequency, dissipation).
    OvertoneHistory single;
    // A multiscan's histories and latest amplitude sweeps, by overtone index.
    std::array<OvertoneHistory, run::kOvertoneSlots> overtones;
    std::array<SweepCurve, run::kOvertoneSlots> overtone_sweeps;
    // The fitted sweeps drained on this tick, oldest first (LiveShifts keeps them).
    std::vector<run::SweepFit> sweep_fits;
    // Temperature history, newest first.
    std::vector<double> temperature_time;
    std::vector<double> temperature;

    // Latest status records; the controller's status is absent once a calibration reports.
    run::MeasurementStatus status;
    std::optional<double> controller_status;
    run::CalibrationProgress calibration;
    std::optional<run::CalibrationOutcome> calibration_outcome;
    // Ticks in a row on which a calibration child was gone without its result.
    int calibration_silent_ticks = 0;
    // Warm-up or calibration progress in per cent; it keeps its last value once the warm-up
    // is over.
    double progress = 0;

    // The reference the user set for this run (Set Reference), if any.
    std::optional<RunReference> reference;

    // For a run summary: analysed results received and CSV rows written since start.
    long results_received = 0;
    long rows_written = 0;
    // Measurement sweeps reported since start, and those that failed.
    long sweeps = 0;
    long sweeps_failed = 0;

    // The run's markers, oldest first.
    std::vector<RunMarker> markers;
    // The instrument has gone and the acquisition waits for it; how often it came back.
    bool reconnecting = false;
    int resumes = 0;

    // The run's files: why writing them fails now, with the system's reason (empty while it
    // works); the rows that wait meanwhile to be written, those lost beyond what can wait, and
    // how often writing has worked again after failing.
    std::string write_failure;
    long rows_waiting = 0;
    long rows_lost = 0;
    int write_recoveries = 0;
    // Less than the set time of writing is left on the data folder's disk: what to tell the
    // user; empty while there is room.
    std::string low_space;
};
