/*
 * Gathers the program's fixed values in one place: texts, plot looks, sweep and calibration
 * numbers, serial timing, controller defaults and file names. Many values are computed from
 * others, so changing a base value such as LEFT or calib_fStep carries through to the counts built
 * on it. Strings are inline members initialised in the order they are declared, while the paths
 * and the calibration axis are defined in constants.cpp. DataPaths can be formed for any OSType,
 * and Constants::paths gives the one for the running system.
 */
#pragma once

#include <array>
#include <string>
#include <vector>

#include "base/osType.h"

// The acquisition source; also the index of the source selector.
enum class SourceType : int { calibration = 0, serial = 1, multiscan = 2 };

// The lowest runtime version the program accepts; the release is not compared.
struct MinimalRuntime {
    static constexpr int major = 3;
    static constexpr int minor = 2;
    static constexpr int release = 0;
};

// The data paths of the product folder for one operating system.
struct DataPaths {
    std::string slash;
    std::string csv_calibration_path;
    std::string csv_calibration_path10;
    std::string cvs_peakfrequencies_path;
    std::string cvs_peakfrequencies_RT_path;
    std::string manual_frequencies_path;
    std::string sweep_data_path; // "Velmora" + slash + "sweep_data"

    // Only the separator differs between systems, so the result for any of them can be formed on
    // any machine.
    static DataPaths for_os(OSType os);
};

// Every named value, text and data path of the system. Read-only; the paths are
// formed once at program start with the separator of the running system.
struct Constants {
    // Application identity and texts
    static inline const std::string app_title = "Velmora SW";
    // This and FW_VERSION are separate literals that happen to be equal; changing one leaves the
    // other as it is.
    static inline const std::string app_version = "0.1.5";
    static inline const std::string FW_VERSION = "0.1.5";
    // Follows the order of SourceType's values, so index 1, SourceType::serial, is "Single
    // Measurement". Reordering either one means reordering the other.
    static inline const std::array<std::string, 3> app_sources = {
        "Calibration", "Single Measurement", "Multiscan Measurement"};
    static inline const std::string app_encoding = "utf-8";

    // Plot appearance
    static constexpr int plot_update_ms = 250;
    static inline const std::array<std::string, 8> plot_colors = {
        "#ff0000", "#0072bd", "#00ffff", "#edb120", "#000000", "#77ac30", "#4dbeee", "#a2142f"};
    static constexpr double plot_line_width = 1.2;
    static inline const std::string plot_title_color = "default";
    static inline const std::string plot_background_color = "w";
    static inline const std::array<std::string, 5> plot_color_multi = {
        "#DF0101", "#3C3C3C", "#01DF01", "#01A9DB", "#7401DF"};
    // To be taken by position, 0 to 4, like plot_color_multi: the first text reads "0th", although
    // sweep records number the fundamental 1.
    static inline const std::array<std::string, 5> name_legend = {"0th", "3rd", "5th", "7th",
                                                                  "9th"};
    static constexpr std::array<int, 5> overtone_dummy = {0, 1, 2, 3, 4};

    // Measurement sweep and analysis
    static constexpr int LEFT = 12000;
    static constexpr int RIGHT = 6000;
    static constexpr int FREQUENCY_STEP = 1;
    // Counts the points with both ends: (12000 + 6000) / 1 + 1 = 18001. The division drops any
    // remainder, so a step of 7 would give 2572 points and stop 3 short of the right end.
    static constexpr int argument_default_samples = (LEFT + RIGHT) / FREQUENCY_STEP + 1;
    // Counts the steps between the points, 18000, one less than argument_default_samples; the two
    // are not interchangeable as buffer lengths.
    static constexpr int SAMPLES = (LEFT + RIGHT) / FREQUENCY_STEP;
    static constexpr int SPLINE_FACTOR = 1;
    static constexpr int SG_order = 3;
    static constexpr int SG_WINDOW_SIZE = 51;
    static constexpr double THRESHOLD_DB = 0.3;
    static constexpr int environment = 10;
    static constexpr int SG_order_environment = 1;
    static constexpr int SG_window_environment = 3;
    static constexpr int ring_buffer_samples = 16384;

    // Per-overtone sweep parameters of a 5 MHz crystal
    static constexpr int L5_fundamental = LEFT;
    static constexpr int R5_fundamental = RIGHT;
    static constexpr int SG_window_size5_fundamental = SG_WINDOW_SIZE;
    static constexpr int Spline_factor5_fundamental = SPLINE_FACTOR;
    static constexpr int L5_3th_overtone = LEFT;
    static constexpr int R5_3th_overtone = RIGHT;
    static constexpr int SG_window_size5_3th_overtone = SG_WINDOW_SIZE;
    static constexpr int Spline_factor5_3th_overtone = SPLINE_FACTOR;
    static constexpr int L5_5th_overtone = LEFT;
    static constexpr int R5_5th_overtone = RIGHT;
    static constexpr int SG_window_size5_5th_overtone = SG_WINDOW_SIZE;
    static constexpr int Spline_factor5_5th_overtone = SPLINE_FACTOR;
    static constexpr int L5_7th_overtone = LEFT;
    static constexpr int R5_7th_overtone = RIGHT;
    static constexpr int SG_window_size5_7th_overtone = SG_WINDOW_SIZE;
    static constexpr int Spline_factor5_7th_overtone = SPLINE_FACTOR;
    static constexpr int L5_9th_overtone = LEFT;
    static constexpr int R5_9th_overtone = RIGHT;
    static constexpr int SG_window_size5_9th_overtone = SG_WINDOW_SIZE;
    static constexpr int Spline_factor5_9th_overtone = SPLINE_FACTOR;

    // Per-overtone sweep parameters of a 10 MHz crystal (no 7th and 9th)
    static constexpr int L10_fundamental = LEFT;
    static constexpr int R10_fundamental = RIGHT;
    static constexpr int SG_window_size10_fundamental = SG_WINDOW_SIZE;
    static constexpr int Spline_factor10_fundamental = SPLINE_FACTOR;
    static constexpr int L10_3th_overtone = LEFT;
    static constexpr int R10_3th_overtone = RIGHT;
    static constexpr int SG_window_size10_3th_overtone = SG_WINDOW_SIZE;
    static constexpr int Spline_factor10_3th_overtone = SPLINE_FACTOR;
    static constexpr int L10_5th_overtone = LEFT;
    static constexpr int R10_5th_overtone = RIGHT;
    static constexpr int SG_window_size10_5th_overtone = SG_WINDOW_SIZE;
    static constexpr int Spline_factor10_5th_overtone = SPLINE_FACTOR;

    // Serial link timing; the time-outs are used in seconds whatever their names say.
    static constexpr int serial_default_speed = 115200;
    static constexpr double serial_timeout_ms = 4.0;
    static constexpr double serial_writetimeout_ms = 4.0;
    static constexpr double TIME_ELAPSED_TIMEOUT = 4.0;
    static constexpr double WRITE_SERIAL_WAIT = 0.1;
    static constexpr double SLEEP_EOM_MULTISCAN = 0.05;
    static constexpr double SLEEP_EOM_SINGLE = 0.2;

    // Temperature control defaults
    static inline const std::array<std::string, 2> PID_default_settings = {"Default #0 (Factory)",
                                                                           "Default #1"};
    // The four arrays here run parallel to PID_default_settings: position 0 gives 50, 1000, 200,
    // 100 and position 1 gives 50, 500, 50, 300. A new setting needs an entry in each.
    static constexpr std::array<int, 2> cycling_time_setting = {50, 50};
    static constexpr std::array<int, 2> P_share_setting = {1000, 500};
    static constexpr std::array<int, 2> I_share_setting = {200, 50};
    static constexpr std::array<int, 2> D_share_setting = {100, 300};
    // Picks all four defaults below together, here 50, 500, 50 and 300. They are computed at
    // compile time, so an index outside the arrays fails to build.
    static constexpr int PID_Setting_default_index = 1;
    static constexpr int cycling_time_default = cycling_time_setting[PID_Setting_default_index];
    static constexpr int P_share_default = P_share_setting[PID_Setting_default_index];
    static constexpr int I_share_default = I_share_setting[PID_Setting_default_index];
    static constexpr int D_share_default = D_share_setting[PID_Setting_default_index];
    static constexpr double Temperature_Set_Value = 25.0;
    static constexpr int PID_boolean_default = 0;
    static constexpr int CTRL_boolean_default = 0;
    // The states run from -1 to 2 with 0 in the middle, so a test for "greater than zero" leaves
    // this one out.
    static constexpr int STATUS_CONTROL_ACTIVE_LOW_CURRENT_NULL = -1;
    static constexpr int STATUS_CONTROL_NOT_ACTIVE = 0;
    static constexpr int STATUS_CONTROL_ACTIVE_LOW_CURRENT_NOT_NULL = 1;
    static constexpr int STATUS_CONTROL_ACTIVE_HIGH = 2;

    // Texts of the temperature controller's 16-bit error register, index = bit number.
    static inline const std::array<std::string, 16> ERROR_REG_EVENT = {
        "Enable pin not set", "Internal temperature too high",
        "Thermal Latch-Up",   "Cycling time too small",
        "No Sensor detected", "No TEC detected",
        "TEC mispoled",       "Not used",
        "Not used",           "Not used",
        "Not used",           "Not used",
        "Not used",           "Value out of range",
        "Invalid command",    "Not used"};

    // Data logging
    static inline const std::array<std::string, 4> SAMPLING_TIME_LIST = {"Default", "10", "30",
                                                                         "60"};
    // Selects "Default", the one entry of the list that is not a number; code that parses the
    // chosen text has to handle it separately.
    static constexpr int SAMPLING_TIME_LIST_DEFAULT_INDEX = 0;
    static constexpr int SAMPLING_TIME_DEFAULT = 7;
    static inline const std::string log_export_path = "logged_data";
    // Gives "Velmora SW.log", with a blank in the name. app_title has to stay declared above,
    // since these members are initialised in order.
    static inline const std::string log_filename = app_title + ".log";
    static constexpr bool log_default_console_log = false;
    static inline const std::string csv_export_path = "logged_data";
    // A strftime pattern; %b is the month's short name in the current locale. The time is joined
    // with hyphens because Windows does not allow colons in file names.
    static inline const std::string csv_default_prefix = "%Y-%b-%d_%H-%M-%S";
    static inline const std::string csv_delimiter = ",";
    static inline const std::string csv_extension = "csv";
    // Held without the dot, which DataPaths::for_os puts in front.
    static inline const std::string txt_extension = "txt";
    static inline const std::string sweep_export_path = "sweep_data";

    // Product data folder and instrument files
    static inline const std::string csv_calibration_export_path = "Velmora";
    // Despite the csv in these names, for_os gives the files the txt extension, as in
    // "Calibration_5MHz.txt".
    static inline const std::string csv_calibration_filename = "Calibration_5MHz";
    static inline const std::string csv_calibration_filename10 = "Calibration_10MHz";
    static inline const std::string csv_peakfrequencies_filename = "PeakFrequencies";
    static inline const std::string csv_peakfrequencies_RT_filename = "PeakFrequenciesRT";
    static inline const std::string manual_frequencies_filename = "config";

    // Paths formed with the separator of the running system.
    static const DataPaths& paths();
    // These strings are filled from paths() while the program starts, so a global initialiser in
    // another source file may run before they have their text. Calling paths() there avoids that,
    // as it builds its result on first use.
    static const std::string slash;
    static const std::string csv_calibration_path;
    static const std::string csv_calibration_path10;
    static const std::string cvs_peakfrequencies_path;
    static const std::string cvs_peakfrequencies_RT_path;
    static const std::string manual_frequencies_path;

    // Calibration sweep
    static constexpr int calibration_frequency_start = 1000000;
    // Has to equal the start plus all sections: 1000000 + 10 * 5000000 = 51000000. It is a
    // literal, so it does not follow when the range or the section count changes.
    static constexpr int calibration_frequency_stop = 51000000;
    static constexpr int calib_fRange = 5000000;
    static constexpr int calib_sections = 10;
    static constexpr int calib_fStep = 500;
    static constexpr int calibration_fStep = calib_fStep;
    // Points of one section with both ends: 5000000 / 500 + 1 = 10001.
    static constexpr int calib_samples = calib_fRange / calib_fStep + 1;
    // Neighbouring sections share their end point, so each adds 10000 new points and the closing 1
    // is counted once: 10000 * 10 + 1 = 100001.
    static constexpr int calibration_default_samples = (calib_samples - 1) * calib_sections + 1;
    static const std::vector<double> calibration_readFREQ;
    static constexpr int dist5MHz = 8000000;
    static constexpr int dist10MHz = 10000000;
    // The distance in steps of the calibration axis instead of hertz: 8000000 / 500 = 16000, and
    // 20000 for dist10. A finer calib_fStep raises both.
    static constexpr int dist5 = dist5MHz / calib_fStep;
    static constexpr int dist10 = dist10MHz / calib_fStep;
};
