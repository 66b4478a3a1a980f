#pragma once

#include <string>
#include <vector>

#include "base/constants.h"
#include "base/result.h"

// The seven lines of the control file "Velmora/config.txt".
struct TemperatureSettings {
    double set_point = Constants::Temperature_Set_Value * 1000; // milli-degrees Celsius
    double cycling_time = Constants::cycling_time_default;
    double p_share = Constants::P_share_default;
    double i_share = Constants::I_share_default;
    double d_share = Constants::D_share_default;
    double pid_pending = Constants::PID_boolean_default; // 1: a set point waits to be sent
    double control = Constants::CTRL_boolean_default;    // 1: temperature control on

    bool operator==(const TemperatureSettings& o) const;
};

// The calibration sweep: frequency in Hz, magnitude in dB, phase in degrees.
struct CalibrationSweep {
    std::vector<double> frequency;
    std::vector<double> magnitude;
    std::vector<double> phase;
};

// Readers and writers of the instrument's files in "Velmora". Every writer replaces its
// file as a whole; every reader names the file in its error text.
namespace instrument_files {

Result<TemperatureSettings> read_config(const std::string& path);
// Each value truncated toward zero and written as a decimal integer, one per line.
Status write_config(const TemperatureSettings& settings, const std::string& path);

// Column 0 of a peak file: the calibrated or the tracked peak frequencies, in Hz.
Result<std::vector<double>> load_frequencies_file(const std::string& path);
Result<std::vector<double>> load_frequencies_file_RT(const std::string& path);
// One row per peak with two equal values in exponent form.
Status write_frequencies_file(const std::vector<double>& peaks, const std::string& path);

// Replaces the tracked resonance of one overtone in the tracking file.
Status set_frequencies_RT(int overtone, double frequency, const std::string& path);
// Puts the calibrated peaks back into the tracking file.
Status restore_frequencies_RT(const std::string& peaks_path, const std::string& rt_path);

// One file's new content, for replacing several files together.
struct FileReplacement {
    std::string path;
    std::string content;
};

// Replaces every file or none: all new contents are written beside their files first, then
// each file is swapped in by a rename; when one swap fails, the files already swapped get
// their old content back (or are removed when they did not exist before).
Status replace_together(const std::vector<FileReplacement>& files);

// What a successful calibration stores, all or nothing: the peak list, the same list as the
// tracking file, and the calibration sweep (frequency, magnitude, phase in exponent form).
Status write_calibration(const std::vector<double>& peaks, const std::string& calibration_path,
                         const std::vector<double>& frequency, const std::vector<double>& magnitude,
                         const std::vector<double>& phase, const std::string& peaks_path,
                         const std::string& rt_path);

// The calibration file, of the two given, that a peak list's crystal type selects, or an
// error.
Result<std::string> calibration_path_for(const std::vector<double>& peaks,
                                         const std::string& source,
                                         const std::string& calibration_5MHz_path,
                                         const std::string& calibration_10MHz_path);
// The three columns of the calibration file that the peak file selects.
Result<CalibrationSweep> load_calibration_file(const std::string& peaks_path,
                                               const std::string& calibration_5MHz_path,
                                               const std::string& calibration_10MHz_path);
Result<CalibrationSweep> read_calibration_sweep(const std::string& path);

} // namespace instrument_files
