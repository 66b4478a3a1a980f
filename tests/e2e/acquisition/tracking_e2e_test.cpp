// Where the measurement loops place their sweep windows: on the calibrated peaks during the
// warm-up, then on the tracked resonances, which lag the instrument by two sweeps (single
// measurement) or two cycles (multiscan). The simulator's scenario clock advances one second
// per sweep, so a mass step lands on a known sweep; the stored peaks are put 2.5 kHz above
// the calibrated ones, so every window shows which list planned it.
#include <gtest/gtest.h>

#include <QRegularExpression>

#include <cmath>

#include "acquisitionRun.h"
#include "base/numberText.h"
#include "common/instrumentFiles.h"

namespace {

constexpr double kPeakOffset = 2500.0;
constexpr double kMassStep = -1500.0;
constexpr double kBelow = 12000.0;   // the window's span below the peak
constexpr double kAnalysisHz = 25.0; // how far a fitted maximum may sit from the true peak

// The true resonance of overtone index j of the simulator's default 10 MHz crystal.
double true_peak(int j) {
    const double n = 2 * j + 1;
    return n * 9999000.0 * (1 + 2e-4 * (n - 1) / 2);
}

// The window starts of the measurement sweeps (step 1 Hz), in the order the simulator got them.
std::vector<double> window_starts(const std::string& sim_output) {
    static const QRegularExpression command(R"(velmora-sim: < ([0-9.]+);[0-9.]+;1\n)");
    std::vector<double> starts;
    auto it = command.globalMatch(QString::fromStdString(sim_output));
    while (it.hasNext())
        starts.push_back(it.next().captured(1).toDouble());
    return starts;
}

// Calibrates the simulated crystal, then stores peaks kPeakOffset above the calibrated ones
// in both peak files, as a measurement starts after Stop. The calibrated peaks, or nothing.
std::vector<double> calibrate_off_by_offset(AcquisitionRun& run) {
    if (!run.calibrate("@10MHz_QCM"))
        return {};
    auto peaks = instrument_files::load_frequencies_file(Constants::cvs_peakfrequencies_path);
    if (!peaks)
        return {};
    std::vector<double> moved = *peaks;
    for (double& p : moved)
        p += kPeakOffset;
    instrument_files::write_frequencies_file(moved, Constants::cvs_peakfrequencies_path);
    instrument_files::restore_frequencies_RT(Constants::cvs_peakfrequencies_path,
                                             Constants::cvs_peakfrequencies_RT_path);
    return *peaks;
}

} // namespace

// A speed text that matches no stored peak selects the fundamental, with the warning. Sweeps
// k = 0 to 8 use the stored peak, k = 9 the resonance of sweep 7 (written during sweep 8),
// k = 10 that of sweep 8, the first after the mass step; only the fundamental's row of the
// tracking file moves.
TEST(Tracking, SingleMeasurementSwitchesAtTheTenthSweepToTheResonanceOfTwoSweepsBefore) {
    // Calibration sweeps are #1 to #10 (scenario seconds 0 to 9); sweep k is #11 + k.
    AcquisitionRun run({"--crystal", "10", "--sweep-clock", "1", "--mass-step",
                        number_text::shortest(kMassStep) + "@18"});
    ASSERT_TRUE(run.sim_started) << run.sim_started.error();
    const auto calibrated = calibrate_off_by_offset(run);
    ASSERT_EQ(calibrated.size(), 3u);
    const double stored = calibrated[0] + kPeakOffset;

    testing::internal::CaptureStdout();
    const bool started = run.start(SourceType::serial, "12345.0");
    const std::string console = testing::internal::GetCapturedStdout();
    ASSERT_TRUE(started);
    EXPECT_NE(console.find("Warning: wrong frequency selection, set default to " +
                           number_text::shortest(stored) + " Hz Fundamental"),
              std::string::npos)
        << console;

    ASSERT_TRUE(
        run.wait_until([&] { return window_starts(run.sim.output()).size() >= 13; }, 120000));
    const auto tracked =
        instrument_files::load_frequencies_file_RT(Constants::cvs_peakfrequencies_RT_path);
    run.stop();
    const auto starts = window_starts(run.sim.output());
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(starts[std::size_t(k)], stored - kBelow) << "sweep " << k;
    EXPECT_NEAR(starts[9], true_peak(0) - kBelow, kAnalysisHz);
    for (int k = 10; k < 13; ++k)
        EXPECT_NEAR(starts[std::size_t(k)], true_peak(0) + kMassStep - kBelow, kAnalysisHz)
            << "sweep " << k;

    ASSERT_TRUE(tracked) << tracked.error();
    ASSERT_EQ(tracked->size(), 3u);
    EXPECT_NEAR((*tracked)[0], true_peak(0) + kMassStep, kAnalysisHz);
    EXPECT_EQ((*tracked)[1], calibrated[1] + kPeakOffset) << "not the selected overtone";
    EXPECT_EQ((*tracked)[2], calibrated[2] + kPeakOffset);
}

// Every overtone follows its own resonance: cycles 0 to 9 use the stored peaks, cycle 10 the
// resonances of cycle 8, cycle 11 those of cycle 9, the first after the mass step (overtone n
// moves n times as far).
TEST(Tracking, MultiscanSwitchesAtTheTenthCycleForEveryOvertone) {
    // Three sweeps a cycle: cycle c, overtone j is sweep #11 + 3c + j, at second 10 + 3c + j.
    AcquisitionRun run({"--crystal", "10", "--sweep-clock", "1", "--mass-step",
                        number_text::shortest(kMassStep) + "@37"});
    ASSERT_TRUE(run.sim_started) << run.sim_started.error();
    const auto calibrated = calibrate_off_by_offset(run);
    ASSERT_EQ(calibrated.size(), 3u);
    ASSERT_TRUE(run.start(SourceType::multiscan, "whatever"));

    ASSERT_TRUE(
        run.wait_until([&] { return window_starts(run.sim.output()).size() >= 36; }, 240000));
    const auto tracked =
        instrument_files::load_frequencies_file_RT(Constants::cvs_peakfrequencies_RT_path);
    run.stop();
    const auto starts = window_starts(run.sim.output());
    for (int j = 0; j < 3; ++j) {
        SCOPED_TRACE("overtone index " + std::to_string(j));
        const auto start = [&](int cycle) { return starts[std::size_t(3 * cycle + j)]; };
        for (int cycle = 0; cycle < 10; ++cycle)
            EXPECT_EQ(start(cycle), calibrated[std::size_t(j)] + kPeakOffset - kBelow);
        const double shift = kMassStep * (2 * j + 1);
        EXPECT_NEAR(start(10), true_peak(j) - kBelow, kAnalysisHz);
        EXPECT_NEAR(start(11), true_peak(j) + shift - kBelow, kAnalysisHz);
        ASSERT_TRUE(tracked) << tracked.error();
        EXPECT_NEAR((*tracked)[std::size_t(j)], true_peak(j) + shift, kAnalysisHz);
    }
}
