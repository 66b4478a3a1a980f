#pragma once

#include <array>
#include <string>
#include <vector>

#include "films/filmModel.h"
#include "films/filmSolve.h"

// What a film model gives for one row of shifts (velmora-cli model, the viewer's Model tab),
// and the row of the output file.
namespace model_solutions {

enum class ModelKind { solve, fit, voigt, bulk };

struct ModelSettings {
    ModelKind kind = ModelKind::solve;
    films::Solve solve;         // for ModelKind::solve
    films::Medium medium;       // on top of the film
    double density_g_cm3 = 1.0; // of a Voigt film
    double f0_hz = 5e6;
};

// One quantity of the output: its column and, where it has one, its SD's column beside it.
struct ModelQuantity {
    const char* name;
    const char* sd_name = nullptr;
};
const std::vector<ModelQuantity>& model_quantities(ModelKind kind);

// "time_s,", the quantities' columns, ",ok,note".
std::string model_header(ModelKind kind);

// The values in the order of the header's columns (NaN where not determined).
inline constexpr std::size_t kMostModelValues = 7;
struct ModelRow {
    std::array<double, kMostModelValues> values{};
    bool ok = false;
    bool thin = false; // a film whose modulus is not determined: only its mass is given
    std::string note;
};

// `shifts` holds the overtones that have both shifts in this row. `last_voigt` is the Voigt
// film of the row before, where the next row's fit starts (rows in time order change little),
// and takes this row's.
ModelRow solve_row(const ModelSettings& settings, const std::vector<films::OvertoneShift>& shifts,
                   films::VoigtResult& last_voigt);

// Appends the output's line of one row: a decimal point whatever the locale, an empty field
// for NaN, the note quoted where it holds a comma or a quote.
void append_model_line(std::string& out, ModelKind kind, double time_s, const ModelRow& row);

} // namespace model_solutions
