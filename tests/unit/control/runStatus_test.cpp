/*
 * Runs describe_status over a table in which each row pairs a snapshot with the view expected from
 * it. The builders stack: snapshot() gives a bare running run, single, calibration and multiscan
 * fill in what their source reports, and stopped, link and files take such a snapshot by value and
 * hand back a changed copy. A row can therefore wrap one builder in another without touching its
 * neighbours. The loop at the end compares the texts, style, progress bar, end flags and command
 * line words of each row.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "control/runStatus.h"

// What a snapshot means, for every source: the window's status word, info bar colour and
// style, the progress bar, whether the run ends, and the command line's status words.
namespace {

// What is not set here keeps RunSnapshot's own default, so a new field reaches every row with that
// default.
RunSnapshot snapshot(SourceType source) {
    RunSnapshot s;
    s.source = source;
    // A child that is not running adds "[acquisition stopped]" to the command line words, so the
    // rows start from a running one and ask for the other case by name.
    s.child_running = true;
    return s;
}

// `left` and `right` are true when that cut-off was not found: (true, false) expects the lower one
// to be named, (true, true) both. A `tec` of -1 stands for the controller error, while the default
// 2 adds no words.
RunSnapshot single(bool left, bool right, bool read_error, double newest_f, double progress = 100,
                   std::optional<double> tec = 2) {
    RunSnapshot s = snapshot(SourceType::serial);
    // The values go in by position, so a field inserted into the status type would shift them
    // without any name here to show it.
    s.status = {left, right, 20, read_error, std::nullopt, tec};
    // Both places get the same value, so the table does not tell which of the two the TEC words
    // come from.
    s.controller_status = tec;
    // The newest value stands first. The warming-up row puts NaN there while the older value stays
    // a number, so an old number alone must not count as monitoring.
    s.single.frequency = {newest_f, 15000100.0};
    s.progress = progress;
    return s;
}

// No outcome means the calibration is still going. {true, false} expects the empty buffer text,
// {false, true} the missing fundamental, and {false, false} success, unless `section_failed` is
// set, which turns the same outcome into the generic error. `silent_ticks` matters with the child
// gone and no outcome: 1 still shows processing, 2 ends the calibration with a warning.
RunSnapshot calibration(bool section_failed, std::optional<run::CalibrationOutcome> outcome,
                        int silent_ticks = 0, bool running = true) {
    RunSnapshot s = snapshot(SourceType::calibration);
    s.calibration = {section_failed, false, 4};
    s.calibration_outcome = outcome;
    s.calibration_silent_ticks = silent_ticks;
    s.child_running = running;
    // The calibration rows expect a bar of 50 for this 40, whereas the single and multiscan rows
    // expect their progress unchanged.
    s.progress = 40;
    return s;
}

// The counter moves the texts on: 3 is still processing, 10 is the one tick that ends the warm-up
// and brings the monitoring text, and 11 brings no texts, so those of tick 10 stay on screen.
RunSnapshot multiscan(int counter, double progress) {
    RunSnapshot s = snapshot(SourceType::multiscan);
    s.status.counter = counter;
    s.progress = progress;
    return s;
}

// In the single source this changes the command line words alone: the window goes on showing
// "Monitoring!" in green.
RunSnapshot stopped(RunSnapshot s) {
    s.child_running = false;
    return s;
}

// The instrument gone (and the acquisition waiting for it), or back after `resumes` losses.
RunSnapshot link(RunSnapshot s, bool reconnecting, int resumes = 0) {
    // Being gone outranks what the source would say: multiscan at counter 10 shows the
    // reconnecting text and does not report the end of its warm-up.
    s.reconnecting = reconnecting;
    // A loss that is over must bring the monitoring text back. At counter 12 with one resume the
    // texts are given again, where counter 11 without a resume gives none and would leave the
    // reconnecting text standing.
    s.resumes = resumes;
    return s;
}

// The run's files cannot be written (`waiting` rows kept, `lost` dropped), or the disk is
// about to fill, or writing has come back.
RunSnapshot files(RunSnapshot s, std::string failure, long waiting = 0, long lost = 0,
                  std::string low_space = {}, int recoveries = 0) {
    // An empty failure means that writing works, and then `low_space` may show its own warning, in
    // yellow instead of red. The failure text goes in without a full stop, because the window and
    // the command line each continue the sentence in their own way.
    s.write_failure = std::move(failure);
    s.rows_waiting = waiting;
    // A count of 0 leaves its part out: 12 waiting and 0 lost says nothing of lost rows, while 1
    // and 30 give "1 row waits" in the singular and "30 rows lost".
    s.rows_lost = lost;
    s.low_space = std::move(low_space);
    // Works as `resumes` does for the link: at counter 40 one recovery brings the monitoring text
    // again, to replace the warning.
    s.write_recoveries = recoveries;
    return s;
}

} // namespace

TEST(RunStatus, EverySnapshotMapsToItsTextsColoursAndWords) {
    const std::string half_power = "Warning: unable to apply half-power bandwidth method, ";
    // Ends without punctuation because the rows go on differently: one adds "!", one adds the
    // advice to reconnect the device, and others stop here.
    const std::string repeat = "Please, repeat the Calibration";
    const std::string reconnecting =
        "The instrument is gone: the run goes on as soon as it is back";
    const struct {
        const char* name;
        RunSnapshot snapshot;
        std::string word; // empty: the texts stay as they are
        std::string bar_text;
        std::string colour;
        // Multiscan rows expect `unchanged` in normal work, so the style is set there just for a
        // lost instrument or for trouble with the disk.
        StatusStyle style;
        int progress_bar;
        // `ends` is true for a calibration with an outcome, good or bad, and for one whose child
        // has been silent for two ticks.
        bool ends, warmup_ends;
        // Each word brings its own two leading spaces and brackets, so several can follow one
        // another. Their order is part of the expectation: the read error comes before the missing
        // cut-off, and that before the TEC error.
        std::string cli_words;
    } rows[] = {
        {"single monitoring", single(false, false, false, 15000200.0), "Monitoring", "Monitoring!",
         "#000000", StatusStyle::green, 100, false, false, ""},
        {"single warming up", single(false, false, false, std::nan(""), 30), "Processing",
         "Please wait, processing early data...", "#000000", StatusStyle::yellow, 30, false, false,
         ""},
        {"no cut-offs", single(true, true, false, 15000200.0), "Warning",
         half_power + "lower and upper cut-off frequency not found", "#ff0000", StatusStyle::red,
         100, false, false, "  [no cut-off frequencies]"},
        {"no lower cut-off", single(true, false, true, 15000200.0), "Warning",
         half_power + "lower cut-off frequency (left side) not found", "#ff0000", StatusStyle::red,
         100, false, false, "  [read error]  [no lower cut-off]"},
        {"no upper cut-off, TEC error", single(false, true, false, 15000200.0, 100, -1), "Warning",
         half_power + "upper cut-off frequency (right side) not found", "#ff0000", StatusStyle::red,
         100, false, false, "  [no upper cut-off]  [TEC error: reset the controller]"},
        {"child gone", stopped(single(false, false, true, 15000200.0)), "Monitoring", "Monitoring!",
         "#000000", StatusStyle::green, 100, false, false, "  [acquisition stopped]"},
        {"calibration going", calibration(false, std::nullopt), "Calibration Processing",
         "The operation might take just over a minute to complete... please wait...", "#000000",
         StatusStyle::yellow, 50, false, false, ""},
        {"calibration success", calibration(false, run::CalibrationOutcome{false, false}),
         "Calibration Success", "Calibration Success for baseline correction!", "#000000",
         StatusStyle::green, 50, true, false, ""},
        {"empty buffer", calibration(true, run::CalibrationOutcome{true, false}),
         "Calibration Warning",
         "Calibration Warning: empty buffer/ValueError! " + repeat +
             " after disconnecting/reconnecting Device!",
         "#ff0000", StatusStyle::red, 50, true, false, ""},
        {"no fundamental", calibration(false, run::CalibrationOutcome{false, true}),
         "Calibration Warning",
         "Calibration Warning: unable to identify fundamental peak or apply peak detection "
         "algorithm. " +
             repeat + "!",
         "#ff0000", StatusStyle::red, 50, true, false, ""},
        {"result fitting no row", calibration(true, run::CalibrationOutcome{false, false}),
         "Calibration Warning",
         "Calibration Warning: ValueError or generic error during signal acquisition. " + repeat,
         "#ff0000", StatusStyle::red, 50, true, false, ""},
        {"child gone once", calibration(false, std::nullopt, 1, false), "Calibration Processing",
         "The operation might take just over a minute to complete... please wait...", "#000000",
         StatusStyle::yellow, 50, false, false, "  [acquisition stopped]"},
        {"child gone twice", calibration(false, std::nullopt, 2, false), "Calibration Warning",
         "Calibration Warning: the calibration ended without a result. " + repeat, "#ff0000",
         StatusStyle::red, 50, true, false, "  [acquisition stopped]"},
        {"multiscan warm-up", multiscan(3, 30), "Processing",
         "Please wait, processing early data...", "#000000", StatusStyle::unchanged, 30, false,
         false, ""},
        {"multiscan warm-up ends", multiscan(10, 100), "Monitoring",
         "Monitoring multiscan frequency and disspation ", "#000000", StatusStyle::unchanged, 100,
         false, true, ""},
        {"multiscan monitoring", multiscan(11, 100), "", "", "", StatusStyle::unchanged, 100, false,
         false, ""},
        {"single instrument gone", link(single(false, false, true, 15000200.0), true),
         "Reconnecting\u2026", reconnecting, "#ff0000", StatusStyle::yellow, 100, false, false,
         "  [read error]  [reconnecting\u2026]"},
        {"multiscan instrument gone as the warm-up ends", link(multiscan(10, 100), true, 1),
         "Reconnecting\u2026", reconnecting, "#ff0000", StatusStyle::yellow, 100, false, false,
         "  [reconnecting\u2026]"},
        {"multiscan instrument back", link(multiscan(12, 100), false, 1), "Monitoring",
         "Monitoring multiscan frequency and disspation ", "#000000", StatusStyle::unchanged, 100,
         false, false, ""},
        {"multiscan disk full",
         files(multiscan(40, 100), "Cannot write to run.csv: No space left on device", 12),
         "Warning",
         "Cannot write to run.csv: No space left on device. The measurement goes on; 12 rows wait "
         "to be written when writing works again.",
         "#ff0000", StatusStyle::red, 100, false, false,
         "  [Cannot write to run.csv: No space left on device; 12 rows wait to be written]"},
        {"single read-only, rows lost",
         files(single(false, false, false, 15000200.0),
               "Cannot write to run.csv: Read-only file "
               "system",
               1, 30),
         "Warning",
         "Cannot write to run.csv: Read-only file system. The measurement goes on; 1 row waits to "
         "be written when writing works again; 30 rows lost.",
         "#ff0000", StatusStyle::red, 100, false, false,
         "  [Cannot write to run.csv: Read-only file system; 1 row waits to be written, 30 rows "
         "lost]"},
        {"disk about to fill",
         files(multiscan(40, 100), "", 0, 0, "Writing fills the disk in about 5 min"), "Warning",
         "Writing fills the disk in about 5 min", "#ff0000", StatusStyle::yellow, 100, false, false,
         "  [Writing fills the disk in about 5 min]"},
        {"writing works again", files(multiscan(40, 100), "", 0, 0, "", 1), "Monitoring",
         "Monitoring multiscan frequency and disspation ", "#000000", StatusStyle::unchanged, 100,
         false, false, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const RunStatusView v = describe_status(r.snapshot);
        // A row without a word expects no texts at all, which differs from texts that are empty:
        // empty ones would wipe what is on screen.
        if (r.word.empty()) {
            EXPECT_FALSE(v.texts);
        } else {
            // Has to be an ASSERT, since the lines below reach through `texts`. A failure here
            // leaves the test, so the rows after it are not run.
            ASSERT_TRUE(v.texts);
            EXPECT_EQ(v.texts->word, r.word);
            EXPECT_EQ(v.texts->bar_text, r.bar_text);
            EXPECT_EQ(v.texts->bar_colour, r.colour);
        }
        // Checked for the rows without texts too, as the bar and the style are given on every
        // tick.
        EXPECT_EQ(v.style, r.style);
        EXPECT_EQ(v.progress_bar, r.progress_bar);
        EXPECT_EQ(v.calibration_ends, r.ends);
        EXPECT_EQ(v.warmup_ends, r.warmup_ends);
        EXPECT_EQ(v.cli_words, r.cli_words);
    }
}
