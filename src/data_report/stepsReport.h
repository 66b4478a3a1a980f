#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "data_stats/stepFinder.h"
#include "films/filmSolve.h"

// The steps of a stored run as `velmora-cli steps` prints them: the run's per-sweep fit (the
// threshold chain's values when it has none), the crystal and the markers from its metadata
// file, and the plateaus and changes the step finder sees in them. Qt Core for the JSON.
namespace steps_report {

// Which film model solves each plateau against the first: the n1:n2,n3 solution under a
// medium (air unless told).
struct FilmChoice {
    films::Solve solve;
    films::Medium medium;
    std::string medium_name = "air";
};

struct StepsReport {
    step_finder::Steps steps;
    FilmChoice film_choice;
    // One per plateau: the film of its shifts against the first plateau, solved with its
    // uncertainty from the plateaus' scatter; the first plateau's own has no solution. None
    // for a run without a fit, whose widths are the threshold chain's.
    std::vector<films::FilmResult> films;
    bool f0_from_metadata = false;
    // Said once, before the figures, when the run has no fit: what its widths are instead.
    std::string note;
};

// A measurement CSV (with its per-sweep results file beside it) or the per-sweep results file
// itself. The crystal is the metadata's, else the nominal nearest the data (5 MHz without
// either).
Result<StepsReport> of_file(const std::string& path, const step_finder::StepSettings& settings,
                            const FilmChoice& film = {});

// The film of plateau `k` against the first plateau: Δf_n = n·Δ(f_n/n) and ΔΓ_n = n·f0·ΔD_n/2,
// each with the standard errors of both plateaus' means.
films::FilmResult plateau_film(const step_finder::Steps& steps, std::size_t k,
                               const FilmChoice& choice);

// One indented JSON object: "source", the crystal, "noise", "plateaus" and "changes". From
// the threshold chain the dissipation keys are those of its 0.3-dB width ("w_over_f").
std::string json_text(const StepsReport& report);

// A readable table: a heading, the noise, then one line per plateau and one per change in
// time order.
std::vector<std::string> table_lines(const StepsReport& report);

} // namespace steps_report
