#pragma once

#include <optional>
#include <string>

#include "control/runSnapshot.h"

// How the window's status field looks.
enum class StatusStyle { unchanged, red, yellow, green };

// What a snapshot means for the people watching the run: the window's status word, info bar
// text and colours, its progress bar, and the command line's status words.
struct RunStatusView {
    struct Texts {
        std::string word;       // "Monitoring", "Calibration Success", ...
        std::string bar_text;   // the info bar's message
        std::string bar_colour; // "#000000" or "#ff0000"
    };
    std::optional<Texts> texts; // absent: the window keeps what it shows
    StatusStyle style = StatusStyle::unchanged;
    int progress_bar = 0;
    // A calibration's result has arrived, or its child has gone without one: the run ends.
    bool calibration_ends = false;
    // A multiscan's warm-up ends on this tick: the histories start afresh.
    bool warmup_ends = false;
    // What went wrong in the latest sweep and with the run, e.g. "  [read error]  [no lower
    // cut-off]"; empty when all is well.
    std::string cli_words;
};

RunStatusView describe_status(const RunSnapshot& snapshot);

// Why a measurement that has ended wrote no row, for its closing words; nothing when it wrote
// one, and for a calibration, which writes none.
std::optional<std::string> no_rows_reason(const RunSnapshot& snapshot);
