/*
 * Turns measured shifts into a power-law film by two routes: an exact solve of three chosen
 * equations, or least squares over all of them. Each route checks its input, gathers its equations
 * into a PowerLawProblem and hands what estimate_power_law finds to film_result, which settles on
 * a full film, a mass alone or no film. Input that fails a check comes back as a FilmResult with
 * ok false and the reason in note. The text form of a Solve is read and written here too.
 */
#include "films/filmSolve.h"

#include "films/powerLawFit.h"
#include "films/shiftEquations.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace films {

namespace {

constexpr int kMaxOvertone = 99;

// A run of digits at `at`, as an overtone number; advances `at` past it.
std::optional<int> overtone_at(const std::string& text, std::size_t& at) {
    const std::size_t begin = at;
    int value = 0;
    // Stops after three digits, so value stays at 999 or less and cannot overflow; in "1234:5,3"
    // the 4 is left over where parse_solve wants the colon, and the text is refused.
    while (at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])) && at - begin < 3)
        value = value * 10 + (text[at++] - '0');
    if (at == begin)
        return std::nullopt;
    return value;
}

bool usable_overtone(int n) {
    return n >= 1 && n <= kMaxOvertone && n % 2 == 1;
}

FilmResult no_film(std::string why) {
    FilmResult r;
    r.note = std::move(why);
    return r;
}

bool usable_f0(double f0_hz) {
    return std::isfinite(f0_hz) && f0_hz > 0;
}

} // namespace

Result<Solve> parse_solve(const std::string& text) {
    const std::string form =
        "the solution \"" + text + "\" is not of the form n1:n2,n3 (e.g. 3:5,3)";
    std::size_t at = 0;
    const std::optional<int> n1 = overtone_at(text, at);
    if (!n1 || at >= text.size() || text[at++] != ':')
        return Result<Solve>::failure(form);
    const std::optional<int> n2 = overtone_at(text, at);
    if (!n2 || at >= text.size() || text[at++] != ',')
        return Result<Solve>::failure(form);
    const std::optional<int> n3 = overtone_at(text, at);
    if (!n3 || at != text.size())
        return Result<Solve>::failure(form);
    if (!usable_overtone(*n1) || !usable_overtone(*n2) || !usable_overtone(*n3))
        return Result<Solve>::failure("the solution \"" + text +
                                      "\" names an overtone that is not odd (1, 3, 5, ...)");
    // Equal n1 and n2 would repeat one equation, leaving two for three unknowns; n3 may match
    // either, as it supplies ΔΓ.
    if (*n1 == *n2)
        return Result<Solve>::failure("the solution \"" + text +
                                      "\" needs Δf at two different overtones");
    return Solve{*n1, *n2, *n3};
}

std::string solve_name(const Solve& solve) {
    return std::to_string(solve.n1) + ":" + std::to_string(solve.n2) + "," +
           std::to_string(solve.n3);
}

FilmResult solve_film(const std::vector<OvertoneShift>& shifts, const Solve& solve,
                      const Medium& medium, double f0_hz) {
    if (!usable_f0(f0_hz))
        return no_film("no fundamental frequency");
    // A Solve can be filled in without parse_solve, so its rules are checked again.
    if (solve.n1 == solve.n2 || !usable_overtone(solve.n1) || !usable_overtone(solve.n2) ||
        !usable_overtone(solve.n3))
        return no_film("the solution " + solve_name(solve) + " is not usable");
    const std::optional<ShiftEquation> df1 = equation_at(shifts, solve.n1, false);
    const std::optional<ShiftEquation> df2 = equation_at(shifts, solve.n2, false);
    const std::optional<ShiftEquation> dg3 = equation_at(shifts, solve.n3, true);
    if (!df1 || !df2)
        return no_film("no Δf at overtone " + std::to_string(df1 ? solve.n2 : solve.n1));
    if (!dg3)
        return no_film("no ΔΓ at overtone " + std::to_string(solve.n3));
    const PowerLawProblem problem({*df1, *df2, *dg3}, medium, f0_hz);
    // The Δf at n1 also scales the starting films and alone gives the mass of a thin film, so
    // 3:5,3 and 5:3,3 can differ there.
    return film_result(problem, estimate_power_law(problem, *df1, true), {*df1});
}

FilmResult fit_film(const std::vector<OvertoneShift>& shifts, const Medium& medium, double f0_hz) {
    if (!usable_f0(f0_hz))
        return no_film("no fundamental frequency");
    std::vector<ShiftEquation> equations = all_equations(shifts);
    std::vector<ShiftEquation> masses;
    bool has_gamma = false;
    for (const ShiftEquation& e : equations) {
        if (e.gamma)
            has_gamma = true;
        else
            masses.push_back(e);
    }
    // This leaves at least three equations for three unknowns, so the unsigned count of degrees of
    // freedom in film_result cannot wrap.
    if (masses.size() < 2 || !has_gamma)
        return no_film("a film needs Δf at two overtones and ΔΓ at one at least");
    // The grid scales its films to the 3rd overtone where there is one: the fundamental is
    // the noisiest and the most sensitive to the mounting.
    const auto third =
        std::find_if(masses.begin(), masses.end(), [](const ShiftEquation& e) { return e.n >= 3; });
    const ShiftEquation mass = third != masses.end() ? *third : masses.front();
    const PowerLawProblem problem(std::move(equations), medium, f0_hz);
    // One mass scales the starts, but the whole list is passed on for the thin-film case.
    return film_result(problem, estimate_power_law(problem, mass, false), masses);
}

} // namespace films
