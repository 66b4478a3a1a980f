/*
 * Maps the results of the film models onto one flat row of numbers, and that row onto a line of
 * CSV. model_quantities sets the layout: model_header names the columns from it, append_model_line
 * counts them from it, and solve_row fills the values in the same order. That last link is by
 * position alone, so adding or moving a quantity also means changing the matching value list in
 * film_row or solve_row.
 */
#include "data_report/modelSolutions.h"

#include <charconv>
#include <cmath>

#include "data_stats/measurementExport.h"

namespace model_solutions {

namespace {

// Seven significant digits: finer than any of the properties is determined.
void append_number(std::string& out, double value) {
    if (!std::isfinite(value))
        return;
    char buf[64];
    // to_chars ignores the locale and writes no terminator, so the text ends at end.ptr.
    // 1234567.89 becomes 1234568 and 12345678 becomes 1.234568e+07.
    const auto end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 7);
    out.append(buf, end.ptr);
}

void append_note(std::string& out, const std::string& note) {
    if (note.find_first_of(",\"\n") == std::string::npos) {
        out += note;
        return;
    }
    // A quote inside the field is doubled, as CSV readers expect: a "b" c becomes "a ""b"" c". A
    // line break is kept as it is inside the quotes.
    out += '"';
    for (char c : note) {
        if (c == '"')
            out += '"';
        out += c;
    }
    out += '"';
}

ModelRow film_row(const films::FilmResult& r) {
    ModelRow row;
    // A film fills all seven places, the most a ModelRow holds.
    row.values = {r.drho, r.drho_sd, r.grho3, r.grho3_sd, r.phi, r.phi_sd, r.d_over_lambda3};
    row.ok = r.ok;
    // A failed film is not thin, so thin rows are a subset of the solved ones.
    row.thin = r.ok && !r.modulus_determined;
    row.note = r.note;
    return row;
}

} // namespace

// The lists are static, so the returned reference stays valid between calls. solve and fit share
// the film list.
const std::vector<ModelQuantity>& model_quantities(ModelKind kind) {
    static const std::vector<ModelQuantity> film = {{"drho_ug_cm2", "drho_sd_ug_cm2"},
                                                    {"grho3_pa_g_cm3", "grho3_sd_pa_g_cm3"},
                                                    {"phi_deg", "phi_sd_deg"},
                                                    {"d_over_lambda3"}};
    static const std::vector<ModelQuantity> voigt = {{"thickness_nm", "thickness_sd_nm"},
                                                     {"shear_modulus_pa", "shear_modulus_sd_pa"},
                                                     {"viscosity_pa_s", "viscosity_sd_pa_s"}};
    static const std::vector<ModelQuantity> bulk = {{"grho_pa_g_cm3", "grho_sd_pa_g_cm3"},
                                                    {"phi_deg", "phi_sd_deg"},
                                                    {"rho_eta", "rho_eta_sd"}};
    switch (kind) {
    case ModelKind::voigt:
        return voigt;
    case ModelKind::bulk:
        return bulk;
    case ModelKind::solve:
    case ModelKind::fit:
        break;
    }
    return film;
}

std::string model_header(ModelKind kind) {
    std::string header = "time_s";
    for (const ModelQuantity& q : model_quantities(kind)) {
        header += std::string(",") + q.name;
        if (q.sd_name)
            header += std::string(",") + q.sd_name;
    }
    return header + ",ok,note";
}

ModelRow solve_row(const ModelSettings& s, const std::vector<films::OvertoneShift>& shifts,
                   films::VoigtResult& last_voigt) {
    switch (s.kind) {
    case ModelKind::solve:
        return film_row(films::solve_film(shifts, s.solve, s.medium, s.f0_hz));
    case ModelKind::fit:
        return film_row(films::fit_film(shifts, s.medium, s.f0_hz));
    case ModelKind::voigt: {
        const auto r = films::fit_voigt(shifts, s.medium, s.density_g_cm3, s.f0_hz, last_voigt);
        // Stored even when the fit failed, so the next call receives this result either way.
        last_voigt = r;
        ModelRow row;
        // Six values; the seventh place keeps its zero and is not written, as the model has six
        // columns.
        row.values = {r.thickness_nm,        r.thickness_sd_nm, r.shear_modulus_pa,
                      r.shear_modulus_sd_pa, r.viscosity_pa_s,  r.viscosity_sd_pa_s};
        row.ok = r.ok;
        row.note = r.note;
        return row;
    }
    case ModelKind::bulk: {
        const auto r = films::bulk_medium(shifts, s.f0_hz);
        ModelRow row;
        row.values = {r.grho_pa_g_cm3, r.grho_sd, r.phi_deg, r.phi_sd, r.rho_eta, r.rho_eta_sd};
        row.ok = r.ok;
        row.note = r.note;
        return row;
    }
    }
    return {};
}

void append_model_line(std::string& out, ModelKind kind, double time_s, const ModelRow& row) {
    out += measurement_export::fixed(time_s, measurement_export::kTimeDecimals);
    // A film has 2 + 2 + 2 + 1 = 7 columns, the other two models 6.
    std::size_t columns = 0;
    for (const ModelQuantity& q : model_quantities(kind))
        columns += q.sd_name ? 2 : 1;
    // Values are written whether or not the row was solved; one that is not finite leaves its
    // field empty, with the comma kept.
    for (std::size_t c = 0; c < columns; ++c) {
        out += ',';
        append_number(out, row.values[c]);
    }
    out += row.ok ? ",1," : ",0,";
    append_note(out, row.note);
    out += '\n';
}

} // namespace model_solutions
