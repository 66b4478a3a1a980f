#pragma once

#include "films/filmSolve.h"
#include "films/leastSquares.h"
#include "films/shiftEquations.h"

#include <optional>
#include <vector>

// The power-law film's three unknowns fitted to a set of shift equations: a coarse grid finds
// where to start, GSL's solver the rest, and the propagated uncertainty decides what to report.
namespace films {

// The solver works in x = (ln dρ [µg/cm²], ln |G*_3|ρ [Pa·g/cm³], φ [rad]): dρ and |G*|ρ stay
// positive and every parameter is of order one.
class PowerLawProblem final : public LeastSquaresProblem {
public:
    PowerLawProblem(std::vector<ShiftEquation> equations, const Medium& medium, double f0_hz);
    std::size_t residual_count() const override { return _equations.size(); }
    std::size_t parameter_count() const override { return 3; }
    bool evaluate(const double* x, double* residuals, double* jacobian) const override;

    const std::vector<ShiftEquation>& equations() const { return _equations; }
    const std::vector<OvertoneMedium>& media() const { return _media; }
    std::size_t medium_of(std::size_t equation) const { return _medium_of[equation]; }
    double f0_hz() const { return _f0_hz; }

private:
    std::vector<ShiftEquation> _equations;
    std::vector<OvertoneMedium> _media;
    std::vector<std::size_t> _medium_of; // per equation, its overtone's index in _media
    double _f0_hz;
};

Film film_of(const std::vector<double>& x);

// The grid's `count` films that meet the mass equation and come closest to the others, best
// first: starts for other models too.
std::vector<Film> starting_films(const PowerLawProblem& problem, const ShiftEquation& mass,
                                 std::size_t count);

// The solver's best estimate: `accepted` when it converged (and, for an exact solve, met every
// equation); otherwise `fit` holds the attempt that came closest, if any was made.
struct PowerLawEstimate {
    bool accepted = false;
    std::optional<LeastSquaresFit> fit;
};
// `mass` is the Δf equation that scales the grid's films. `exact`: the equations are as many as
// the unknowns and a solution meets them all.
PowerLawEstimate estimate_power_law(const PowerLawProblem& problem, const ShiftEquation& mass,
                                    bool exact);

// The estimate as users see it; a film whose modulus the shifts do not determine gets its
// Sauerbrey mass from `mass_equations`.
FilmResult film_result(const PowerLawProblem& problem, const PowerLawEstimate& estimate,
                       const std::vector<ShiftEquation>& mass_equations);

} // namespace films
