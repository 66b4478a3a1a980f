/*
 * Builds the data paths from the names in the header and fills the constants that cannot be set
 * there. DataPaths::for_os joins folder, name and extension; Constants::paths keeps the result for
 * the running system, and the string constants copy from it.
 */
#include "base/constants.h"

DataPaths DataPaths::for_os(OSType os) {
    DataPaths p;
    p.slash = os == OSType::windows ? "\\" : "/";
    // The paths are relative, such as "Velmora/Calibration_5MHz.txt", so they depend on the
    // working directory.
    const std::string folder = Constants::csv_calibration_export_path + p.slash;
    const std::string ext = "." + Constants::txt_extension;
    p.csv_calibration_path = folder + Constants::csv_calibration_filename + ext;
    p.csv_calibration_path10 = folder + Constants::csv_calibration_filename10 + ext;
    p.cvs_peakfrequencies_path = folder + Constants::csv_peakfrequencies_filename + ext;
    p.cvs_peakfrequencies_RT_path = folder + Constants::csv_peakfrequencies_RT_filename + ext;
    p.manual_frequencies_path = folder + Constants::manual_frequencies_filename + ext;
    p.sweep_data_path = folder + Constants::sweep_export_path;
    return p;
}

// The separator is the running system's, which is the one the program was built for.
static OSType built_for() {
#if defined(_WIN32)
    return OSType::windows;
#elif defined(__APPLE__)
    return OSType::macosx;
#else
    return OSType::linux;
#endif
}

const DataPaths& Constants::paths() {
    // Built on the first call, so it is ready for the definitions below, which run during program
    // start.
    static const DataPaths running = DataPaths::for_os(built_for());
    return running;
}

const std::string Constants::slash = Constants::paths().slash;
const std::string Constants::csv_calibration_path = Constants::paths().csv_calibration_path;
const std::string Constants::csv_calibration_path10 = Constants::paths().csv_calibration_path10;
const std::string Constants::cvs_peakfrequencies_path = Constants::paths().cvs_peakfrequencies_path;
const std::string Constants::cvs_peakfrequencies_RT_path =
    Constants::paths().cvs_peakfrequencies_RT_path;
const std::string Constants::manual_frequencies_path = Constants::paths().manual_frequencies_path;

static std::vector<double> make_calibration_axis() {
    std::vector<double> axis(Constants::calibration_default_samples);
    // Runs from 1000000 in steps of 500; the last index, 100000, gives 51000000, equal to
    // calibration_frequency_stop.
    for (int i = 0; i < Constants::calibration_default_samples; ++i)
        axis[i] = Constants::calibration_frequency_start + double(Constants::calib_fStep) * i;
    return axis;
}

const std::vector<double> Constants::calibration_readFREQ = make_calibration_axis();
