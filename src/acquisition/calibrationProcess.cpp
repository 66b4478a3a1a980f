/*
 * Runs a calibration: sweeps the range section by section, joins the sections into one magnitude
 * and one phase curve, finds the peaks and stores the result. configure or open must come first,
 * since they set the port name, crystal index and speed text used later. run reports to the sink
 * after each section and sends one outcome once the sweeps are over. Two flags carry the verdict:
 * acquisition_flag for a section that could not be read, peak_flag for peaks that could not be
 * found, matched or stored. Either one withholds the success line.
 */
#include "acquisition/calibrationProcess.h"

#include <iostream>

#include "acquisition/acquisitionParts.h"
#include "analysis/findPeak.h"
#include "base/numberText.h"
#include "base/switcher.h"
#include "common/instrumentFiles.h"
#include "common/logger.h"
#include "device/linkCommands.h"
#include "device/sweepReader.h"
#include "run/runMessages.h"

void CalibrationProcess::configure(const std::string& port, const std::string& speed) {
    apply_link_settings(port, Constants::serial_timeout_ms, Constants::serial_writetimeout_ms);
    _speed = speed;
    // Index 1 means the 10 MHz crystal in run; a text other than crystal_types[1] falls back to 0,
    // the 5 MHz one.
    _crystal_index = speed == crystal_types[1] ? 1 : 0;
}

bool CalibrationProcess::open(const std::string& port, const std::string& speed, double timeout,
                              double writeTimeout) {
    configure(port, speed);
    // configure has just set the default timeouts, so the caller's own must be applied after it.
    apply_link_settings(port, timeout, writeTimeout);
    console("Selected Quartz Crystal Sensor: " + speed);
    return _is_port_available(port);
}

namespace {

std::string frequency_list(const std::vector<double>& frequencies) {
    std::string out = "[";
    for (std::size_t i = 0; i < frequencies.size(); ++i)
        out += (i ? ", " : "") + number_text::shortest(frequencies[i]);
    return out + "]";
}

// What was wrong with a section the calibration cannot use, when the reader can say.
void report_section(int k, const SweepReadResult& section, bool again) {
    std::string what;
    // A short section is reported by its line count even when it also has a reason; one with
    // neither prints nothing.
    if (section.is_short())
        what = " returned " + std::to_string(section.data_lines) + " of " +
               std::to_string(Constants::calib_samples) + " data lines";
    else if (!section.reason.empty())
        what = ": " + section.reason;
    else
        return;
    const std::string text = "Info: signal section #" + std::to_string(k + 1) + "/" +
                             std::to_string(Constants::calib_sections) + what +
                             (again ? ", sweeping it once more" : "");
    console(text);
    Logger::i("", text);
}

} // namespace

void CalibrationProcess::run(AcquisitionParts& parts) {
    double acquisition_flag = 0, peak_flag = 0;
    if (!parts.port_listed())
        return;
    SerialTransport& port = parts.port;
    if (!port.open()) {
        console("Warning: the port " + _link.port + " cannot be opened");
        return;
    }
    // Bytes left from before the opening could otherwise be read as the first section's reply.
    port.discard_buffers();
    SweepReader reader(port, parts.clock, parts.report);

    console("Calibration Process Started");
    console("The operation might take just over a minute to complete... please wait...");
    std::vector<double> magnitude, phase;
    magnitude.reserve(std::size_t(Constants::calibration_default_samples));
    phase.reserve(std::size_t(Constants::calibration_default_samples));

    int k = 0;
    while (!parts.exit.is_set()) {
        // Cleared for each section; a failure below also sets the exit event, so its flag is still
        // 1 when the loop ends.
        acquisition_flag = peak_flag = 0;
        // Neighbouring sections share a boundary: with 5 MHz sections from 1 MHz, k = 0 covers 1
        // to 6 MHz and k = 1 covers 6 to 11 MHz. k is widened before the multiplication so that
        // the product is computed as long long.
        const long long start =
            Constants::calibration_frequency_start + (long long)k * Constants::calib_fRange;
        const long long stop = start + Constants::calib_fRange;
        const std::string command =
            link_commands::sweep_calibration(start, stop, Constants::calib_fStep);
        SweepReadResult section = reader.read_section(command, Constants::calib_samples);
        // A dropped or mangled line is a passing glitch of the link: one more sweep of the
        // section costs seconds, a failed calibration a whole new run. Twice is a real fault.
        if (section.is_doubtful()) {
            report_section(k, section, true);
            // The rest of the bad reply must go before the same command is sent again, or it could
            // be taken for the new answer.
            port.discard_buffers();
            section = reader.read_section(command, Constants::calib_samples);
        }
        if (!section.ok())
            report_section(k, section, false);
        if (section.ok()) {
            // Every section after the first repeats the previous one's last frequency.
            const std::size_t skip = k > 0 ? 1 : 0;
            magnitude.insert(magnitude.end(), section.magnitude.begin() + skip,
                             section.magnitude.end());
            phase.insert(phase.end(), section.phase.begin() + skip, section.phase.end());
            std::cout << " signal section #" << k + 1 << "/" << Constants::calib_sections
                      << " acquired successfully\n\r" << std::flush;
        } else {
            const std::string warning = section.is_value_error()
                                            ? "WARNING: ValueError during signal acquisition"
                                            : "WARNING: generic error during signal acquisition";
            console(warning);
            console("Please, repeat the calibration");
            Logger::w("", warning + " in section #" + std::to_string(k + 1));
            // Skips baseline correction and peak detection after the loop. The three messages
            // below still go out for this section before the exit event ends the loop.
            acquisition_flag = 1;
            port.discard_buffers();
            port.close();
            parts.exit.set();
        }
        // Both curves are sent whole, from the first section up to this one, not just the new
        // part.
        parts.sink.send(run::SweepMagnitude{magnitude});
        parts.sink.send(run::SweepPhase{phase});
        parts.sink.send(run::CalibrationProgress{acquisition_flag != 0, peak_flag != 0, k});
        ++k;
        if (k == Constants::calib_sections) {
            parts.exit.set();
            break;
        }
    }

    const bool ten_mhz = _crystal_index == 1;
    const long d = ten_mhz ? Constants::dist10 : Constants::dist5;
    const CrystalType expected = ten_mhz ? CrystalType::MHz10 : CrystalType::MHz5;

    if (acquisition_flag == 0) {
        const std::vector<double>& axis = Constants::calibration_readFREQ;
        // The corrected curves go only to the sink. Detection and storage below use the
        // uncorrected ones, so an exception here is reported and the calibration goes on.
        try {
            console("Baseline Correction Process Started");
            const auto corrected =
                analysis::calibration_baseline_correction(axis, magnitude, phase);
            parts.sink.send(run::SweepMagnitude{corrected.magnitude});
            parts.sink.send(run::SweepPhase{corrected.phase});
            console("Baseline Correction Process Completed");
        } catch (const std::exception& e) {
            console("WARNING: baseline correction failed: " + std::string(e.what()));
        }
        // There are three results: true for stored, false for a fundamental of the wrong crystal,
        // which store_peaks has already reported, and a failure whose error text is logged here.
        // The last two raise peak_flag.
        const Result<bool> stored = store_peaks(parts, expected, axis, magnitude, phase, d);
        if (stored && !*stored)
            peak_flag = 1;
        if (!stored) {
            console("WARNING: unable to apply peak detection algorithm");
            console("Please, repeat the calibration!");
            Logger::e("", "Peak detection failed: " + stored.error());
            peak_flag = 1;
        }
    }
    if (acquisition_flag == 0 && peak_flag == 0)
        console("Calibration success for baseline correction!");
    parts.sink.send(run::CalibrationOutcome{acquisition_flag != 0, peak_flag != 0});
    port.close();
}

// Finds the peaks, checks the fundamental and only then writes, so a rejected peak list never
// reaches the store. Standard exceptions from FindPeak become a failed Result.
Result<bool> CalibrationProcess::store_peaks(AcquisitionParts& parts, CrystalType expected,
                                             const std::vector<double>& axis,
                                             const std::vector<double>& magnitude,
                                             const std::vector<double>& phase,
                                             long distance) const {
    console("Peak Detection Process Started");
    console("Finding peaks in acquired signals...");
    std::optional<analysis::CalibrationPeaks> peaks;
    try {
        peaks = analysis::FindPeak(axis, magnitude, phase, distance);
    } catch (const std::exception& e) {
        return Result<bool>::failure(e.what());
    }
    const auto& found = peaks->magnitude_frequencies;
    console(std::to_string(found.size()) +
            " peaks were found at frequencies: " + frequency_list(found) + " Hz");
    std::cout << std::endl;
    console("Magnitude peaks: " + frequency_list(found));
    console("Phase peaks: " + frequency_list(peaks->phase_frequencies));
    // Must precede the front() below, which needs at least one peak.
    if (found.empty())
        return Result<bool>::failure("no peak was found");
    // Only the first peak is held against the selected crystal: one classed as 5 MHz when 10 MHz
    // was selected gives false.
    if (crystal_type(found.front()) != expected) {
        console("WARNING: unable to identify fundamental peak");
        console("Please, repeat the calibration!");
        Logger::w("", "WARNING: unable to identify fundamental peak in " + frequency_list(found) +
                          " Hz");
        return false;
    }
    console("Saving data in file...");
    // The three files belong together: a failed write leaves all as they were.
    const Status saved = parts.store.write_calibration(expected, found, axis, magnitude, phase);
    if (!saved) {
        console("Warning: " + saved.error());
        return Result<bool>::failure(saved.error());
    }
    console("Peak frequencies for " + _speed + " saved in: " + parts.store.peaks_path());
    console("Calibration for " + _speed + " saved in: " + parts.store.calibration_path(expected));
    return true;
}
