#include <gtest/gtest.h>

#include <cmath>

#include "control/runHistories.h"
#include "run/runMessages.h"

namespace {

const double NaN = std::nan("");

run::Message temperature(double stamp, double value) {
    return run::StampedValue{run::Quantity::temperature, stamp, value};
}

RunHistories reset_histories() {
    RunHistories h;
    h.reset(18001);
    return h;
}

} // namespace

// Each result goes to its own series, newest first; a temperature that is not a number is kept
// as sent, and places never written are NaN.
TEST(RunHistories, ResultsGoToTheirSeriesNewestFirst) {
    auto h = reset_histories();
    h.receive(temperature(1.0, NaN));
    h.receive(run::StampedValue{run::Quantity::frequency, 1.0, 15000123.456});
    h.receive(run::StampedValue{run::Quantity::dissipation, 1.5, 3e-05});
    h.receive(temperature(1.0, 25.004));
    h.receive(temperature(2.0, 25.1));
    EXPECT_EQ(h.get_d3_buffer()[0], 25.1);
    EXPECT_EQ(h.get_d3_buffer()[1], 25.004);
    EXPECT_TRUE(std::isnan(h.get_d3_buffer()[2]));
    EXPECT_TRUE(std::isnan(h.get_d3_buffer()[3]));
    EXPECT_EQ(h.get_t3_buffer()[0], 2.0);
    EXPECT_EQ(h.get_d1_buffer()[0], 15000123.456);
    EXPECT_EQ(h.get_t1_buffer()[0], 1.0);
    EXPECT_EQ(h.get_d2_buffer()[0], 3e-05);
    EXPECT_TRUE(std::isnan(h.get_d1_buffer()[1]));

    run::OvertoneValues f{run::Quantity::frequency, {1, 2, 3, 4, 5}, {10, 30, 50, 70, 90}};
    h.receive(f);
    h.receive(run::OvertoneValues{run::Quantity::dissipation, {}, {1e-6, 0, 3e-6, 0, 5e-6}});
    EXPECT_EQ(h.get_F_values_buffer(2)[0], 50);
    EXPECT_EQ(h.get_time_values_buffer(4)[0], 5);
    EXPECT_EQ(h.get_D_values_buffer(4)[0], 5e-6);
    EXPECT_TRUE(std::isnan(h.get_time_values_buffer(0)[1]))
        << "a dissipation record adds no time of its own";
}

// The window draws the amplitude sweeps: a phase record leaves the overtone curves alone.
TEST(RunHistories, OvertoneCurvesAreTheAmplitudesOnly) {
    auto h = reset_histories();
    run::OvertoneCurves amplitude;
    amplitude.axes[1] = {1, 2};
    amplitude.curves[1] = {-3, -4};
    h.receive(amplitude);
    run::OvertoneCurves phase = amplitude;
    phase.phase = true;
    phase.curves[1] = {90, 80};
    h.receive(phase);
    EXPECT_EQ(h.get_A_values_buffer(1), (std::vector<double>{-3, -4}));
    EXPECT_EQ(h.get_F_Sweep_values_buffer(1), (std::vector<double>{1, 2}));

    h.reset(4);
    EXPECT_TRUE(h.get_A_values_buffer(1).empty());
    EXPECT_EQ(h.get_value1_buffer(), (std::vector<double>(4, 0.0)));
}

// A reset clears the latest status's flags but keeps where the run is (counter, overtone);
// a calibration's records carry no controller status, so it is absent once they come.
TEST(RunHistories, StatusSurvivesResetAndCalibrationDropsTheControllerStatus) {
    auto h = reset_histories();
    h.receive(run::MeasurementStatus{true, true, 12, true, 3, 2.0});
    h.reset(10);
    const run::MeasurementStatus& s = h.measurement_status();
    EXPECT_FALSE(s.left_cutoff_missing || s.right_cutoff_missing || s.read_error);
    EXPECT_EQ(s.counter, 12);
    EXPECT_EQ(s.overtone, 3);
    EXPECT_EQ(h.get_TEC_status(), 2.0);

    h.receive(run::CalibrationProgress{false, true, 4});
    EXPECT_FALSE(h.get_TEC_status());
    EXPECT_EQ(h.calibration_progress().section, 4);
    EXPECT_FALSE(h.calibration_outcome());
    h.receive(run::CalibrationOutcome{false, true});
    ASSERT_TRUE(h.calibration_outcome());
    EXPECT_TRUE(h.calibration_outcome()->peaks_failed);
}

// Only a change of the instrument's presence is news: a repeated report adds none, and the
// changes are handed over once.
TEST(RunHistories, LinkChangesAreReportedOncePerChange) {
    RunHistories h;
    for (const bool connected : {true, false, false, true, true, false})
        h.receive(run::LinkState{connected});
    EXPECT_TRUE(h.instrument_lost());
    EXPECT_EQ(h.take_link_changes(), (std::vector<bool>{false, true, false}));
    EXPECT_TRUE(h.take_link_changes().empty());
}
