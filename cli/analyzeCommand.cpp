#include "subcommands.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>

#include "analysis/polyfit.h"
#include "analysis/sweepAnalysis.h"
#include "base/constants.h"
#include "base/numberText.h"
#include "common/instrumentFiles.h"
#include "common/instrumentStore.h"
#include "common/numberTable.h"

namespace {

int usage(const std::string& why) {
    std::fprintf(
        stderr,
        "usage: velmora-cli analyze SWEEP.txt [--calibration FILE] [--peak grid|continuous] "
        "[--json]\n"
        "velmora-cli analyze: error: %s\n",
        why.c_str());
    return 2;
}

std::string json_number(double v) {
    // JSON has no NaN: an undefined value is null.
    return std::isfinite(v) ? number_text::shortest(v) : "null";
}

} // namespace

namespace cli {

int analyze(const QStringList& args) {
    QString sweep_path, calibration_path;
    bool json = false;
    auto peak_method = analysis::PeakMethod::grid;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == "--json") {
            json = true;
        } else if (args[i] == "--peak" && i + 1 < args.size()) {
            const auto method = analysis::peak_method_from_text(args[++i].toStdString());
            if (!method)
                return usage("--peak must be grid or continuous");
            peak_method = *method;
        } else if (args[i] == "--calibration" && i + 1 < args.size()) {
            calibration_path = args[++i];
        } else if (!args[i].startsWith("--") && sweep_path.isEmpty()) {
            sweep_path = args[i];
        } else {
            return usage("unexpected argument '" + args[i].toStdString() + "'");
        }
    }
    if (sweep_path.isEmpty())
        return usage("a sweep file is required");

    const auto sweep = number_table_text::read(sweep_path.toStdString());
    if (!sweep) {
        std::fprintf(stderr, "velmora-cli analyze: %s\n", sweep.error().c_str());
        return 1;
    }
    if (sweep->columns != 3 || sweep->rows() < 2) {
        std::fprintf(stderr, "velmora-cli analyze: %s must hold frequency, magnitude and phase\n",
                     qPrintable(sweep_path));
        return 1;
    }
    const auto calibration =
        calibration_path.isEmpty()
            ? InstrumentStore().load_calibration()
            : instrument_files::read_calibration_sweep(calibration_path.toStdString());
    if (!calibration) {
        std::fprintf(stderr, "velmora-cli analyze: %s\n", calibration.error().c_str());
        return 1;
    }

    const std::vector<double> grid = sweep->column(0);
    const std::vector<double> magnitude = sweep->column(1);
    try {
        const auto coeffs =
            analysis::baseline_coeffs(calibration->frequency, calibration->magnitude);
        const int spline_points = int(std::trunc(grid.back() - grid.front())) + 1;
        const auto result = analysis::analyse_sweep(
            coeffs, grid, int(grid.size()), magnitude, Constants::SG_WINDOW_SIZE, spline_points,
            Constants::SPLINE_FACTOR, 0, Constants::THRESHOLD_DB, peak_method);
        const auto& p = result.parameters;
        const std::pair<const char*, std::string> fields[] = {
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
        if (json) {
            std::cout << "{";
            for (std::size_t i = 0; i < std::size(fields); ++i)
                std::cout << (i ? ", " : "") << "\"" << fields[i].first
                          << "\": " << fields[i].second;
            std::cout << "}" << std::endl;
        } else {
            for (const auto& [name, value] : fields)
                std::cout << name << ": " << value << "\n";
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-cli analyze: the analysis failed: %s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace cli
