#include "films/filmSolve.h"

namespace films {

Result<Solve> parse_solve(const std::string&) {
    return Result<Solve>::failure("not yet");
}

std::string solve_name(const Solve& solve) {
    return std::to_string(solve.n1) + ":" + std::to_string(solve.n2) + "," +
           std::to_string(solve.n3);
}

FilmResult solve_film(const std::vector<OvertoneShift>&, const Solve&, const Medium&, double) {
    FilmResult r;
    r.note = "not yet";
    return r;
}

FilmResult fit_film(const std::vector<OvertoneShift>&, const Medium&, double) {
    FilmResult r;
    r.note = "not yet";
    return r;
}

VoigtResult fit_voigt(const std::vector<OvertoneShift>&, const Medium&, double, double) {
    VoigtResult r;
    r.note = "not yet";
    return r;
}

BulkResult bulk_medium(const std::vector<OvertoneShift>&, double) {
    BulkResult r;
    r.note = "not yet";
    return r;
}

} // namespace films
