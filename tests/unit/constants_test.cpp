/*
 * Compares constants with literal values, so that a change to an input of a derived one shows up
 * here. The tests cover sample counts and the calibration axis, the error register texts by index,
 * and the data paths that DataPaths::for_os builds for each system. They share no state and can
 * run in any order.
 */
#include <gtest/gtest.h>

#include "base/constants.h"

TEST(Constants, DerivedCountsAndCalibrationAxis) {
    // A default sample count includes both end points, which is why it is one more than SAMPLES:
    // 18001 points span 18000 steps.
    EXPECT_EQ(Constants::argument_default_samples, 18001);
    EXPECT_EQ(Constants::SAMPLES, 18000);
    EXPECT_EQ(Constants::calib_samples, 10001);
    EXPECT_EQ(Constants::calibration_default_samples, 100001);
    EXPECT_EQ(Constants::dist5, 16000);
    EXPECT_EQ(Constants::dist10, 20000);
    EXPECT_EQ(Constants::cycling_time_default, 50);
    EXPECT_EQ(Constants::P_share_default, 500);
    EXPECT_EQ(Constants::I_share_default, 50);
    EXPECT_EQ(Constants::D_share_default, 300);
    // The size is asserted first because the element checks below need a filled axis. 100001
    // points from 1 MHz to 51 MHz make 100000 steps of 500 Hz, so the second point is 1000500.
    ASSERT_EQ(Constants::calibration_readFREQ.size(), 100001u);
    EXPECT_EQ(Constants::calibration_readFREQ.front(), 1000000.0);
    EXPECT_EQ(Constants::calibration_readFREQ[1], 1000500.0);
    EXPECT_EQ(Constants::calibration_readFREQ.back(), 51000000.0);
    EXPECT_EQ(Constants::log_filename, "Velmora SW.log");
}

TEST(Constants, ErrorRegisterTexts) {
    // Must stop the test on failure, since index 15 below is the last one that 16 entries allow.
    ASSERT_EQ(Constants::ERROR_REG_EVENT.size(), 16u);
    EXPECT_EQ(Constants::ERROR_REG_EVENT[4], "No Sensor detected");
    EXPECT_EQ(Constants::ERROR_REG_EVENT[6], "TEC mispoled");
    EXPECT_EQ(Constants::ERROR_REG_EVENT[13], "Value out of range");
    EXPECT_EQ(Constants::ERROR_REG_EVENT[14], "Invalid command");
    EXPECT_EQ(Constants::ERROR_REG_EVENT[15], "Not used");
}

TEST(Constants, DataPathsPerSystem) {
    // An unknown system gets the same forward-slash paths as Linux and macOS; only Windows uses
    // backslashes.
    const struct {
        OSType os;
        const char* peaks;
        const char* config;
        const char* sweeps;
    } cases[] = {
        {OSType::windows, "Velmora\\PeakFrequencies.txt", "Velmora\\config.txt",
         "Velmora\\sweep_data"},
        {OSType::linux, "Velmora/PeakFrequencies.txt", "Velmora/config.txt", "Velmora/sweep_data"},
        {OSType::macosx, "Velmora/PeakFrequencies.txt", "Velmora/config.txt", "Velmora/sweep_data"},
        {OSType::unknown, "Velmora/PeakFrequencies.txt", "Velmora/config.txt",
         "Velmora/sweep_data"},
    };
    for (const auto& c : cases) {
        const DataPaths p = DataPaths::for_os(c.os);
        EXPECT_EQ(p.cvs_peakfrequencies_path, c.peaks);
        EXPECT_EQ(p.manual_frequencies_path, c.config);
        EXPECT_EQ(p.sweep_data_path, c.sweeps);
    }
    // The remaining paths are checked for Windows alone, where the separator differs.
    const DataPaths w = DataPaths::for_os(OSType::windows);
    EXPECT_EQ(w.cvs_peakfrequencies_RT_path, "Velmora\\PeakFrequenciesRT.txt");
    EXPECT_EQ(w.csv_calibration_path, "Velmora\\Calibration_5MHz.txt");
    EXPECT_EQ(w.csv_calibration_path10, "Velmora\\Calibration_10MHz.txt");
    EXPECT_EQ(Constants::cvs_peakfrequencies_path, "Velmora/PeakFrequencies.txt"); // this machine
}
