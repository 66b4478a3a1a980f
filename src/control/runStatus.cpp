/*
 * Turns a run's snapshot into the words, colours and flags for the window, the short notes for the
 * command line, and the reason why a run wrote no rows. It keeps no state: the same snapshot gives
 * the same answer. describe_status first lets the run's source set the view, then lays the link's
 * state and the files' state over it for measurements, so the later and more pressing message
 * wins. The command line's words are built apart from that and can name several troubles at once.
 */
#include "control/runStatus.h"

#include <cmath>

namespace {

using Texts = RunStatusView::Texts;

const char* const kBlack = "#000000";
const char* const kRed = "#ff0000";

// What became of the rows that could not be written.
std::string waiting_words(const RunSnapshot& s) {
    return std::to_string(s.rows_waiting) + (s.rows_waiting == 1 ? " row waits" : " rows wait") +
           " to be written";
}
std::string lost_words(const RunSnapshot& s) {
    return std::to_string(s.rows_lost) + (s.rows_lost == 1 ? " row" : " rows") + " lost";
}

// Each note starts with two spaces so that it can follow other text directly, and the notes add
// up. A stopped child is the exception: it is reported alone, as the last statuses no longer
// describe anything going on.
std::string cli_words(const RunSnapshot& s) {
    if (!s.child_running)
        return "  [acquisition stopped]";
    if (s.source == SourceType::calibration)
        return {};
    std::string text;
    if (s.status.read_error)
        text += "  [read error]";
    const bool left = s.status.left_cutoff_missing, right = s.status.right_cutoff_missing;
    if (left && right)
        text += "  [no cut-off frequencies]";
    else if (left)
        text += "  [no lower cut-off]";
    else if (right)
        text += "  [no upper cut-off]";
    // An absent controller status is compared as 0.
    if (s.controller_status.value_or(0) == Constants::STATUS_CONTROL_ACTIVE_LOW_CURRENT_NULL)
        text += "  [TEC error: reset the controller]";
    if (s.reconnecting)
        text += "  [reconnecting\u2026]";
    // A failure hides the low-space note. With 12 rows waiting and 3 lost it ends in "; 12 rows
    // wait to be written, 3 rows lost]"; without losses the last part is left out.
    if (!s.write_failure.empty())
        text += "  [" + s.write_failure + "; " + waiting_words(s) +
                (s.rows_lost > 0 ? ", " + lost_words(s) : std::string()) + "]";
    else if (!s.low_space.empty())
        text += "  [" + s.low_space + "]";
    return text;
}

void describe_single(const RunSnapshot& s, RunStatusView& view) {
    const std::string prefix = "Warning: unable to apply half-power bandwidth method, ";
    const bool left = s.status.left_cutoff_missing, right = s.status.right_cutoff_missing;
    // Red holds for the three cut-off warnings below; the two other branches replace it.
    view.style = StatusStyle::red;
    if (left && right) {
        view.texts = Texts{"Warning", prefix + "lower and upper cut-off frequency not found", kRed};
    } else if (left) {
        view.texts =
            Texts{"Warning", prefix + "lower cut-off frequency (left side) not found", kRed};
    } else if (right) {
        view.texts =
            Texts{"Warning", prefix + "upper cut-off frequency (right side) not found", kRed};
    } else if (std::isnan(newest(s.single.frequency))) {
        // Reached while the history is empty or its newest value is NaN. The cut-off tests come
        // first, so a missing cut-off is reported even before the first result.
        view.texts = Texts{"Processing", "Please wait, processing early data...", kBlack};
        view.style = StatusStyle::yellow;
    } else {
        view.texts = Texts{"Monitoring", "Monitoring!", kBlack};
        view.style = StatusStyle::green;
    }
    view.progress_bar = int(s.progress);
}

void describe_calibration(const RunSnapshot& s, RunStatusView& view) {
    const std::string warning = "Calibration Warning";
    const std::string generic = "Calibration Warning: ValueError or generic error during signal "
                                "acquisition. Please, repeat the Calibration";
    // The bar runs ten points ahead of the progress, and the cast drops the fraction: 42.7 shows
    // as 52.
    view.progress_bar = int(s.progress + 10);
    const auto& outcome = s.calibration_outcome;
    if (!outcome) {
        // The child gone twice in a row without a result: it will not come any more.
        if (s.calibration_silent_ticks >= 2) {
            // One silent tick is let pass, as the result may still be on its way when the child
            // has already gone. This flag must be set here too, since no outcome will arrive to
            // set it further down.
            view.calibration_ends = true;
            view.texts = Texts{warning,
                               "Calibration Warning: the calibration ended without a result. "
                               "Please, repeat the Calibration",
                               kRed};
            view.style = StatusStyle::red;
            return;
        }
        view.texts = Texts{
            "Calibration Processing",
            "The operation might take just over a minute to complete... please wait...", kBlack};
        view.style = StatusStyle::yellow;
        return;
    }
    view.calibration_ends = true;
    // Red unless the success branch below turns it green.
    view.style = StatusStyle::red;
    // A failed acquisition can be told by the latest progress record and by the outcome. Both set
    // gives the reconnect advice, both clear leaves the peaks to decide, and just one of them set
    // falls through to the generic warning.
    const bool section_failed = s.calibration.acquisition_failed;
    if (section_failed && outcome->acquisition_failed) {
        view.texts = Texts{warning,
                           "Calibration Warning: empty buffer/ValueError! Please, repeat the "
                           "Calibration after disconnecting/reconnecting Device!",
                           kRed};
    } else if (!section_failed && !outcome->acquisition_failed && !outcome->peaks_failed) {
        view.texts =
            Texts{"Calibration Success", "Calibration Success for baseline correction!", kBlack};
        view.style = StatusStyle::green;
    } else if (!section_failed && outcome->peaks_failed && !outcome->acquisition_failed) {
        view.texts = Texts{warning,
                           "Calibration Warning: unable to identify fundamental peak or apply "
                           "peak detection algorithm. Please, repeat the Calibration!",
                           kRed};
    } else {
        // Any other result still ends the run, or Stop would stay disabled for good.
        view.texts = Texts{warning, generic, kRed};
    }
}

void describe_multiscan(const RunSnapshot& s, RunStatusView& view) {
    // The counter passes three stages: below `environment` it is warm-up, at `environment` the
    // warm-up ends, and above it no text is set here, leaving the view's default for describe_link
    // and describe_files to fill when they have something to say.
    const int counter = s.status.counter;
    if (counter <= Constants::environment)
        view.texts = Texts{"Processing", "Please wait, processing early data...", kBlack};
    // The cycles of the warm-up are not kept: while the counter reads `environment` the
    // histories start afresh.
    if (counter == Constants::environment) {
        // This is true on every tick on which the counter still reads `environment`, not just on
        // the first.
        view.warmup_ends = true;
        view.texts = Texts{"Monitoring", "Monitoring multiscan frequency and disspation ", kBlack};
    }
    view.progress_bar = int(s.progress);
}

// While the instrument is gone the run waits for it; once it is back a multiscan, whose words
// change only in its warm-up, says again that it monitors.
void describe_link(const RunSnapshot& s, RunStatusView& view) {
    if (s.reconnecting) {
        view.texts = Texts{"Reconnecting\u2026",
                           "The instrument is gone: the run goes on as soon as it is back", kRed};
        view.style = StatusStyle::yellow;
        // A counter standing at `environment` while the instrument is away would otherwise go on
        // announcing the end of the warm-up on each tick.
        view.warmup_ends = false;
    } else if (s.resumes > 0 && s.source == SourceType::multiscan &&
               s.status.counter > Constants::environment) {
        // resumes does not go down again, so after the first return these words are repeated on
        // every later tick past the warm-up.
        view.texts = Texts{"Monitoring", "Monitoring multiscan frequency and disspation ", kBlack};
    }
}

// Files that cannot be written are said at once and as long as it lasts, the run going on
// meanwhile; a disk about to fill is said before it does.
void describe_files(const RunSnapshot& s, RunStatusView& view) {
    if (!s.write_failure.empty()) {
        // Replaces even the reconnecting text, since this runs after describe_link. The lost rows
        // are mentioned only once there are any.
        view.texts = Texts{"Warning",
                           s.write_failure + ". The measurement goes on; " + waiting_words(s) +
                               " when writing works again" +
                               (s.rows_lost > 0 ? "; " + lost_words(s) : std::string()) + ".",
                           kRed};
        view.style = StatusStyle::red;
    } else if (!s.low_space.empty()) {
        // The words are red but the style is yellow: the files are still being written.
        view.texts = Texts{"Warning", s.low_space, kRed};
        view.style = StatusStyle::yellow;
    } else if (s.write_recoveries > 0 && s.source == SourceType::multiscan && !s.reconnecting &&
               s.status.counter > Constants::environment) {
        // Takes the place of an earlier file warning, which would otherwise stay, as a multiscan
        // past its warm-up sets no words of its own. The exclusion of reconnecting keeps that
        // message standing.
        view.texts = Texts{"Monitoring", "Monitoring multiscan frequency and disspation ", kBlack};
        view.style = StatusStyle::unchanged;
    }
}

} // namespace

RunStatusView describe_status(const RunSnapshot& snapshot) {
    RunStatusView view;
    switch (snapshot.source) {
    case SourceType::serial:
        describe_single(snapshot, view);
        break;
    case SourceType::calibration:
        describe_calibration(snapshot, view);
        break;
    case SourceType::multiscan:
        describe_multiscan(snapshot, view);
        break;
    }
    // A calibration is left out: its view speaks only of its own progress and result.
    if (snapshot.source != SourceType::calibration) {
        // The order sets the priority: a file trouble overwrites what the link has said.
        describe_link(snapshot, view);
        describe_files(snapshot, view);
    }
    view.cli_words = cli_words(snapshot);
    return view;
}

// Nothing for a calibration or once a row has been written; otherwise the tests go from the
// earliest obstacle to the latest, and the first that fits gives the reason.
std::optional<std::string> no_rows_reason(const RunSnapshot& s) {
    if (s.source == SourceType::calibration || s.rows_written > 0)
        return std::nullopt;
    const std::string none = "no row was written: ";
    const std::string failed =
        std::to_string(s.sweeps_failed) + " of " + std::to_string(s.sweeps) + " sweeps failed";
    // Must come before the comparison below, where 0 failed of 0 sweeps would pass as "every sweep
    // failed".
    if (s.sweeps == 0)
        return none + "no sweep was made (the console and the log say why)";
    if (s.sweeps_failed == s.sweeps)
        return none + "every sweep failed (" + failed +
               "; their reasons are on the console and in the log)";
    // Here at least one sweep succeeded, yet no result came of it, for example "3 of 12 sweeps
    // failed" with none received.
    if (s.results_received == 0)
        return none + "the run produced no results (" + failed + ")";
    // Results did arrive, so what was missing was only the time until a row fell due.
    return none + "the run ended before its first row was due (" +
           std::to_string(s.results_received) + " results received)";
}
