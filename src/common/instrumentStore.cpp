/*
 * Turns one data folder into the paths of the instrument's files and hands the reading, writing
 * and planning to instrument_files and sweep_planning with those paths filled in. The tracked peak
 * list is the one piece of state: until set_tracked_peak first loads it, it lives in the tracking
 * file alone. From then on load_peaks, plan_overtone and plan_all use the copy in _tracked, and
 * set_tracked_peak rewrites the file from it. restore_tracked_peaks drops the copy, which makes
 * the file the source again.
 */
#include "common/instrumentStore.h"

#include "base/constants.h"

InstrumentStore::InstrumentStore(std::string folder) : _folder(std::move(folder)) {
    if (_folder == ".")
        _folder.clear();
}

std::string InstrumentStore::under(const std::string& relative) const {
    if (_folder.empty())
        return relative;
    // back() needs a non-empty string, which the test above ensures. Either separator counts as an
    // ending, so none is doubled: "data/" is joined directly, while "data" gets Constants::slash
    // in between.
    const char last = _folder.back();
    if (last == '/' || last == Constants::slash.front())
        return _folder + relative;
    return _folder + Constants::slash + relative;
}

std::string InstrumentStore::peaks_path() const {
    return under(Constants::cvs_peakfrequencies_path);
}

std::string InstrumentStore::tracked_peaks_path() const {
    return under(Constants::cvs_peakfrequencies_RT_path);
}

std::string InstrumentStore::peaks_path(PeakList list) const {
    return list == PeakList::tracked ? tracked_peaks_path() : peaks_path();
}

std::string InstrumentStore::calibration_path(CrystalType crystal) const {
    return under(crystal == CrystalType::MHz10 ? Constants::csv_calibration_path10
                                               : Constants::csv_calibration_path);
}

std::string InstrumentStore::config_path() const {
    return under(Constants::manual_frequencies_path);
}

std::string InstrumentStore::sweep_data_path() const {
    return under(Constants::paths().sweep_data_path);
}

Result<std::vector<double>> InstrumentStore::load_peaks(PeakList list) const {
    if (list == PeakList::tracked && _tracked)
        return *_tracked;
    return instrument_files::load_frequencies_file(peaks_path(list));
}

Status InstrumentStore::set_tracked_peak(int overtone, double frequency) const {
    // The first change loads the list from the file. When that fails, _tracked stays empty and the
    // next call tries the file again.
    if (!_tracked) {
        auto peaks = instrument_files::load_frequencies_file_RT(tracked_peaks_path());
        if (!peaks)
            return Status::failure(peaks.error());
        _tracked = std::move(peaks.value());
    }
    // Rows count from 0, so a list of five peaks takes indexes 0 to 4. A refused index changes
    // neither the list nor the file.
    if (overtone < 0 || std::size_t(overtone) >= _tracked->size())
        return Status::failure("The file " + tracked_peaks_path() +
                               " has no row for overtone index " + std::to_string(overtone));
    (*_tracked)[std::size_t(overtone)] = frequency;
    // The list in memory is already changed here, so a failed write loses nothing for later
    // sweeps. The whole list is written each time, so the next write that works also brings the
    // file the earlier changes.
    return instrument_files::write_frequencies_file(*_tracked, tracked_peaks_path());
}

Status InstrumentStore::restore_tracked_peaks() const {
    // Without this reset, load_peaks and the planners would go on using the moved peaks after the
    // file has been restored.
    _tracked.reset();
    return instrument_files::restore_frequencies_RT(peaks_path(), tracked_peaks_path());
}

Result<TemperatureSettings> InstrumentStore::read_config() const {
    return instrument_files::read_config(config_path());
}

Status InstrumentStore::write_config(const TemperatureSettings& settings) const {
    return instrument_files::write_config(settings, config_path());
}

Status InstrumentStore::write_calibration(CrystalType crystal, const std::vector<double>& peaks,
                                          const std::vector<double>& frequency,
                                          const std::vector<double>& magnitude,
                                          const std::vector<double>& phase) const {
    return instrument_files::write_calibration(peaks, calibration_path(crystal), frequency,
                                               magnitude, phase, peaks_path(),
                                               tracked_peaks_path());
}

Result<CalibrationSweep> InstrumentStore::load_calibration() const {
    return instrument_files::load_calibration_file(
        peaks_path(), calibration_path(CrystalType::MHz5), calibration_path(CrystalType::MHz10));
}

Result<SweepPlan> InstrumentStore::plan_overtone(PeakList list, int overtone, int samples) const {
    // The kept list goes in with the tracking file's path, although that file is not read here.
    if (list == PeakList::tracked && _tracked)
        return sweep_planning::plan_overtone(*_tracked, overtone, samples, tracked_peaks_path());
    return sweep_planning::plan_overtone_from_file(peaks_path(list), overtone, samples);
}

Result<std::vector<SweepPlan>> InstrumentStore::plan_all(PeakList list, int samples) const {
    if (list == PeakList::tracked && _tracked)
        return sweep_planning::plan_all(*_tracked, samples, tracked_peaks_path());
    return sweep_planning::plan_all_from_file(peaks_path(list), samples);
}
