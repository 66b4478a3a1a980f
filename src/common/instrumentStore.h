#pragma once

#include <optional>
#include <string>
#include <vector>

#include "base/result.h"
#include "base/switcher.h"
#include "common/instrumentFiles.h"
#include "common/sweepPlanning.h"

// Which peak list a sweep is planned from: the calibrated one, or the one the run keeps
// moving to the latest analysed resonances.
enum class PeakList { calibrated, tracked };

// The instrument's files under one data folder (the folder holding "Velmora" and
// "logged_data"). The file names and the layout inside are always the same; only the folder
// changes, so two stores in two folders never see each other's files. The default store is
// the working directory, whose paths (and so every error text) are exactly the constants.
class InstrumentStore {
public:
    // The working directory's files.
    InstrumentStore() = default;
    // "" and "." both mean the working directory.
    explicit InstrumentStore(std::string folder);

    const std::string& folder() const { return _folder; }

    std::string peaks_path() const;
    std::string tracked_peaks_path() const;
    std::string peaks_path(PeakList list) const;
    std::string calibration_path(CrystalType crystal) const; // 5 or 10 MHz
    std::string config_path() const;
    std::string sweep_data_path() const;

    Result<std::vector<double>> load_peaks(PeakList list = PeakList::calibrated) const;
    // Replaces the tracked resonance of one overtone. From the first change on, the store keeps
    // the tracked list itself and the file mirrors it: a tracking file that cannot be written
    // (a full disk) fails this call but never holds the next sweeps back.
    Status set_tracked_peak(int overtone, double frequency) const;
    // Puts the calibrated peaks back into the tracked list.
    Status restore_tracked_peaks() const;

    Result<TemperatureSettings> read_config() const;
    Status write_config(const TemperatureSettings& settings) const;

    // The peak list (also as the tracked list) and the sweep of a successful calibration,
    // all or nothing, in the calibration file of `crystal`.
    Status write_calibration(CrystalType crystal, const std::vector<double>& peaks,
                             const std::vector<double>& frequency,
                             const std::vector<double>& magnitude,
                             const std::vector<double>& phase) const;
    // The calibration sweep that the calibrated peak list's crystal type selects.
    Result<CalibrationSweep> load_calibration() const;

    Result<SweepPlan> plan_overtone(PeakList list, int overtone, int samples) const;
    Result<std::vector<SweepPlan>> plan_all(PeakList list, int samples) const;

private:
    std::string under(const std::string& relative) const;

    std::string _folder;
    mutable std::optional<std::vector<double>> _tracked; // the tracked list, once changed
};
