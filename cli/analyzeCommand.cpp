/*
 * Analyses one stored sweep and prints the results as plain lines or as one JSON object. The sweep
 * is read and checked first, then the calibration is loaded and its baseline fitted, and the
 * analysis gets both. Its results become one ordered list of named fields that either format
 * prints, so the two show the same values. Command-line faults end with the parser's status; files
 * that cannot be used and exceptions from the analysis are reported as failures with status 1.
 */
#include "options.h"
#include "peakOption.h"

#include <cmath>
#include <iostream>
#include <optional>
#include <string>

#include "analysis/polyfit.h"
#include "analysis/sweepAnalysis.h"
#include "base/constants.h"
#include "base/numberText.h"
#include "base/sweepLimits.h"
#include "common/instrumentFiles.h"
#include "common/instrumentStore.h"
#include "common/numberTable.h"

namespace cli {

namespace {

// Infinities become null as well, since JSON has no form for them either.
std::string json_number(double v) {
    // JSON has no NaN: an undefined value is null.
    return std::isfinite(v) ? number_text::shortest(v) : "null";
}

// One printed result: its name and its value as JSON has it, a text quoted there.
struct Field {
    // Not owned: the name must outlive the field, as the string literals used here do.
    const char* name;
    std::string value;
    // Decides only whether the JSON output puts quotes around the value.
    bool text = false;
};

// The fitted resonance beside the threshold values: D and its uncertainty in 10^-6, and the
// reason of a failed fit (null when it converged).
std::vector<Field> fit_fields(const analysis::ResonanceFit& fit) {
    // Scales a plain ratio to 10^-6: a dissipation of 0.00002 prints as 20.
    const double ppm = 1e6;
    // The uncertainty of D is 2 * gamma_sd / frequency, with the frequency taken as exact: 5 Hz at
    // 5,000,000 Hz gives 0.000002, printed as 2. The numbers are listed for a failed fit too;
    // should its frequency be 0, the division gives no finite value and null is printed.
    return {
        {"fit_ok", fit.ok ? "true" : "false"},
        {"fit_frequency", json_number(fit.frequency)},
        {"fit_frequency_sd", json_number(fit.frequency_sd)},
        {"fit_gamma", json_number(fit.gamma)},
        {"fit_gamma_sd", json_number(fit.gamma_sd)},
        {"fit_d_ppm", json_number(fit.dissipation() * ppm)},
        {"fit_d_ppm_sd", json_number(2.0 * fit.gamma_sd / fit.frequency * ppm)},
        {"fit_chi2_dof", json_number(fit.chi2_dof)},
        fit.ok ? Field{"fit_failure", "null"}
               : Field{"fit_failure", analysis::failure_text(fit.failure), true},
    };
}

// Why the stored sweep is none the instrument makes: the analysis sizes its buffers from its
// readings and its span, so those are held to the instrument's limits first.
std::optional<std::string> sweep_fault(const std::vector<double>& grid) {
    // The caller has made sure of at least two rows, so the first and last readings used below
    // exist.
    if (auto fault = sweep_limits::points_fault((long long)grid.size()))
        return fault;
    if (auto fault = sweep_limits::span_fault(grid.front(), grid.back()))
        return fault;
    // Written as a negated "less than", so that equal ends and a NaN at either end count as faults
    // too.
    if (!(grid.front() < grid.back()))
        return "a sweep from " + number_text::shortest(grid.front()) + " to " +
               number_text::shortest(grid.back()) + " Hz, where a sweep rises";
    return std::nullopt;
}

int analyze(const QStringList& args) {
    // An empty calibration path stands for the instrument's own sweep.
    QString sweep_path, calibration_path, folder;
    bool json = false;
    // Stays unset unless the option is typed; the grid method is filled in further down.
    std::optional<analysis::PeakMethod> peak_method;
    Syntax syntax(kAnalyze);
    syntax.positionals = {{"SWEEP.txt", "a stored sweep: frequency, magnitude and phase columns",
                           &sweep_path, "a sweep file is required"}};
    syntax.options = {
        {"--calibration",
         {"FILE"},
         "the calibration sweep; default: the instrument's own",
         keep(calibration_path)},
        peak_option(peak_method),
        {"--json", {}, "print the results as one JSON object", set(json)},
        data_folder_option(folder, "the instrument's calibration sweep is read"),
    };
    if (const auto exit = accept(syntax, args))
        return *exit;

    const auto sweep = number_table_text::read(sweep_path.toStdString());
    if (!sweep)
        return fail(kAnalyze, sweep.error(), 1);
    // Exactly three columns, and two rows at least, because the span needs a first and a last
    // frequency.
    if (sweep->columns != 3 || sweep->rows() < 2)
        return fail(kAnalyze,
                    sweep_path.toLocal8Bit().toStdString() +
                        " must hold frequency, magnitude and phase",
                    1);
    // Comes before anything is sized by the sweep's length or span.
    if (const auto fault = sweep_fault(sweep->column(0)))
        return fail(kAnalyze, sweep_path.toLocal8Bit().toStdString() + " holds " + *fault, 1);
    // A named file wins over the instrument's store, which is opened only when no file is named.
    const auto calibration =
        calibration_path.isEmpty()
            ? InstrumentStore(folder.toStdString()).load_calibration()
            : instrument_files::read_calibration_sweep(calibration_path.toStdString());
    if (!calibration)
        return fail(kAnalyze, calibration.error(), 1);

    const std::vector<double> grid = sweep->column(0);
    const std::vector<double> magnitude = sweep->column(1);
    // Both the baseline fit and the analysis run inside the try, so an exception from either ends
    // in a message instead of ending the program.
    try {
        const auto coeffs =
            analysis::baseline_coeffs(calibration->frequency, calibration->magnitude);
        // One point per whole hertz, both ends counted: from 4,990,000 to 4,990,400.7 Hz the span
        // of 400.7 is cut to 400, which makes 401 points. The span has passed `sweep_fault`, which
        // keeps this number within the instrument's limits.
        const int spline_points = int(std::trunc(grid.back() - grid.front())) + 1;
        analysis::Settings settings;
        settings.peak_method = peak_method.value_or(analysis::PeakMethod::grid);
        const auto result = analysis::analyse_sweep(
            coeffs, grid, int(grid.size()), magnitude, Constants::SG_WINDOW_SIZE, spline_points,
            Constants::SPLINE_FACTOR, 0, Constants::THRESHOLD_DB, settings);
        const auto& p = result.parameters;
        // The order here is the order of the output, with the fit's fields after these.
        std::vector<Field> fields = {
            {"resonance_frequency", json_number(p.resonance_frequency)},
            {"bandwidth", json_number(p.bandwidth)},
            {"dissipation", json_number(result.dissipation_sample)},
            {"index_max", std::to_string(p.index_max)},
            {"max", json_number(p.max)},
            {"left_index", std::to_string(p.left_index)},
            {"right_index", std::to_string(p.right_index)},
            {"left_flag", p.left_flag ? "true" : "false"},
            {"right_flag", p.right_flag ? "true" : "false"},
            {"knots", std::to_string(result.knots.size())},
        };
        for (auto& field : fit_fields(result.fit))
            fields.push_back(std::move(field));
        if (json) {
            std::cout << "{";
            // The failure texts hold nothing JSON would escape.
            for (std::size_t i = 0; i < fields.size(); ++i) {
                const Field& f = fields[i];
                // Quotes go only around a failure text; numbers, true, false and null stay bare,
                // so a converged fit prints null and not "null".
                const char* quote = f.text ? "\"" : "";
                // The comma goes before every field but the first, so none is left at the end.
                std::cout << (i ? ", " : "") << "\"" << f.name << "\": " << quote << f.value
                          << quote;
            }
            std::cout << "}" << std::endl;
        } else {
            // Values are the same texts as in the JSON form, so an undefined number reads null
            // here too.
            for (const Field& f : fields)
                std::cout << f.name << ": " << f.value << "\n";
        }
    } catch (const std::exception& e) {
        return fail(kAnalyze, std::string("the analysis failed: ") + e.what(), 1);
    }
    return 0;
}

} // namespace

const Subcommand kAnalyze{"analyze", "analyse a stored sweep file", analyze};

} // namespace cli
