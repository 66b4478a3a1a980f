/*
 * Encodes each run message into a channel and an element, decodes it again, and checks both the
 * slots on the way and the values that come back. Most checks go through round_trip, which hands
 * the encoder's channel and element straight to the decoder along with a run kind. That kind is
 * needed because one channel can mean different things: queue5 gives a stamped value in a
 * measurement and an outcome in a calibration. The last test skips the encoder and builds elements
 * by hand, so malformed shapes are covered as well.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "run/runMessages.h"

namespace {

// NaN never equals itself, so whatever carries it has to be checked with std::isnan instead of
// EXPECT_EQ.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A failed decode is recorded but does not stop the test: the fallback is an empty SweepMagnitude,
// and the caller's std::get for another type then throws, which ends that test as failed.
run::Message round_trip(const run::Message& m, run::RunKind kind) {
    const run::Encoded e = run::encode(m);
    const auto back = run::decode(e.channel, e.element, kind);
    EXPECT_TRUE(back.has_value());
    return back.value_or(run::SweepMagnitude{});
}

} // namespace

// The records keep the channel layout the child and the parent have always spoken, slot by
// slot: a change here would make a new window misread an older child's bytes.
TEST(RunMessages, StatusRecordsKeepTheirSlots) {
    // In a measurement the slots are left cutoff, right cutoff, counter, read error, overtone and
    // controller status. In calibration progress the acquisition flag fills the first slot, the
    // peaks flag both the second and third, and the section the fourth: {false, true, 9} becomes
    // {0, 1, 1, 9} with the last two unset. An overtone of 0 must stay distinct from an unset one,
    // hence the rows with each.
    const struct {
        run::Message message;
        StatusRecord slots;
    } rows[] = {
        {run::MeasurementStatus{true, false, 12, true, 3, 2.0}, {1, 0, 12, 1, 3, 2}},
        {run::MeasurementStatus{false, true, 0, false, std::nullopt, -1.0},
         {0, 1, 0, 0, std::nullopt, -1}},
        {run::MeasurementStatus{false, false, 7, false, 0, std::nullopt},
         {0, 0, 7, 0, 0, std::nullopt}},
        {run::CalibrationProgress{true, false, 4}, {1, 0, 0, 4, std::nullopt, std::nullopt}},
        {run::CalibrationProgress{false, true, 9}, {0, 1, 1, 9, std::nullopt, std::nullopt}},
    };
    for (const auto& r : rows) {
        const run::Encoded e = run::encode(r.message);
        EXPECT_EQ(e.channel, ChannelId::queue6);
        EXPECT_EQ(status_record(e.element), r.slots);
    }
}

TEST(RunMessages, EveryRecordReadsBackAsSent) {
    using run::Quantity;
    const run::MeasurementStatus status{true, false, 12, true, 3, 2.0};
    const auto got_status =
        std::get<run::MeasurementStatus>(round_trip(status, run::RunKind::measurement));
    EXPECT_EQ(got_status.left_cutoff_missing, true);
    EXPECT_EQ(got_status.right_cutoff_missing, false);
    EXPECT_EQ(got_status.counter, 12);
    EXPECT_EQ(got_status.read_error, true);
    EXPECT_EQ(got_status.overtone, 3);
    EXPECT_EQ(got_status.controller_status, 2.0);

    // Progress leaves on the same channel as the measurement status, so the calibration kind is
    // passed here.
    const auto progress = std::get<run::CalibrationProgress>(
        round_trip(run::CalibrationProgress{false, true, 6}, run::RunKind::calibration));
    EXPECT_FALSE(progress.acquisition_failed);
    EXPECT_TRUE(progress.peaks_failed);
    EXPECT_EQ(progress.section, 6);

    const auto outcome = std::get<run::CalibrationOutcome>(
        round_trip(run::CalibrationOutcome{true, false}, run::RunKind::calibration));
    EXPECT_TRUE(outcome.acquisition_failed);
    EXPECT_FALSE(outcome.peaks_failed);

    // Both numbers are exact as doubles (1.5e15 is a whole number below 2^53, and .25 is a power
    // of two), so exact comparison is right and any rounding on the way would show.
    for (Quantity q : {Quantity::frequency, Quantity::dissipation, Quantity::temperature}) {
        const auto v = std::get<run::StampedValue>(
            round_trip(run::StampedValue{q, 1.5e15, 4999500.25}, run::RunKind::measurement));
        EXPECT_EQ(v.quantity, q);
        EXPECT_EQ(v.stamp, 1.5e15);
        EXPECT_EQ(v.value, 4999500.25);
    }

    // The stamps can be compared whole, but the values cannot because of the NaN in the fifth
    // place; only that place is checked.
    run::OvertoneValues values{Quantity::dissipation, {1, 2, 3, 4, 5}, {6, 7, 8, 9, kNaN}};
    const auto got_values =
        std::get<run::OvertoneValues>(round_trip(values, run::RunKind::measurement));
    EXPECT_EQ(got_values.quantity, Quantity::dissipation);
    EXPECT_EQ(got_values.stamps, values.stamps);
    EXPECT_TRUE(std::isnan(got_values.values[4]));

    // Only index 1 is filled, so comparing the whole containers also shows that the empty
    // overtones come back in their own places.
    run::OvertoneCurves curves;
    curves.axes[1] = {1.0, 2.0};
    curves.curves[1] = {-3.0, -4.0};
    const auto got_curves =
        std::get<run::OvertoneCurves>(round_trip(curves, run::RunKind::measurement));
    EXPECT_FALSE(got_curves.phase);
    EXPECT_EQ(got_curves.axes, curves.axes);
    EXPECT_EQ(got_curves.curves, curves.curves);

    const auto phase = std::get<run::SweepPhase>(
        round_trip(run::SweepPhase{{0.5, 0.25}}, run::RunKind::calibration));
    EXPECT_EQ(phase.values, (std::vector<double>{0.5, 0.25}));

    // The instrument's comings and goings share the status channel with the status records.
    for (const bool connected : {false, true}) {
        // Reading this as a LinkState under the measurement kind also proves that it is told apart
        // from a MeasurementStatus, since std::get throws on the wrong type.
        const run::Encoded e = run::encode(run::LinkState{connected});
        EXPECT_EQ(e.channel, ChannelId::queue6);
        EXPECT_EQ(std::get<run::LinkState>(
                      round_trip(run::LinkState{connected}, run::RunKind::measurement))
                      .connected,
                  connected);
    }
}

// The temperature channel carries the calibration's result; flags that are not numbers are
// no result yet, and an element of another shape is skipped instead of read half.
TEST(RunMessages, ChannelsReadByTheKindOfRunAndBadShapesAreSkipped) {
    // The same two numbers are decoded under both kinds, so only the kind can account for the
    // different result types.
    const Element pair{{0.0, 1.0}};
    EXPECT_TRUE(std::holds_alternative<run::StampedValue>(
        *run::decode(ChannelId::queue5, pair, run::RunKind::measurement)));
    EXPECT_TRUE(std::holds_alternative<run::CalibrationOutcome>(
        *run::decode(ChannelId::queue5, pair, run::RunKind::calibration)));
    EXPECT_FALSE(run::decode(ChannelId::queue5, {{kNaN, kNaN}}, run::RunKind::calibration));

    // In order: no row at all, a single number, three slots where a StatusRecord has six, five
    // numbers beside only two, and two rows of one number each.
    const struct {
        ChannelId channel;
        Element element;
    } bad[] = {
        {ChannelId::queue1, {}},
        {ChannelId::queue3, {{1.0}}},
        {ChannelId::queue6, {{0, 0, 1}}},
        {ChannelId::queue_F_multi, {{1, 2, 3, 4, 5}, {1, 2}}},
        {ChannelId::queue_A_multi, {{1.0}, {2.0}}},
    };
    for (const auto& b : bad)
        EXPECT_FALSE(run::decode(b.channel, b.element, run::RunKind::measurement))
            << int(b.channel);
}
