#pragma once

#include <cstddef>
#include <vector>

// A small weighted nonlinear least-squares problem and GSL's trust-region solver for it (the
// film and Voigt fits have three unknowns and a few equations).
namespace films {

class LeastSquaresProblem {
public:
    virtual ~LeastSquaresProblem() = default;
    virtual std::size_t residual_count() const = 0;
    virtual std::size_t parameter_count() const = 0;
    // At x, whichever of the two is not null: the residuals already divided by their SDs, and
    // their slopes, row-major (residual by parameter). False where the model has no value.
    virtual bool evaluate(const double* x, double* residuals, double* jacobian) const = 0;
};

struct LeastSquaresFit {
    enum class Stop { converged, not_converged, solver_error };
    Stop stop = Stop::solver_error;
    std::vector<double> x;          // the last position, whatever the stop
    std::vector<double> covariance; // (JᵀJ)⁻¹ at x, row-major; empty when J is singular
    double chi2 = 0;                // Σ r² at x
    int iterations = 0;
};

LeastSquaresFit least_squares(const LeastSquaresProblem& problem, const std::vector<double>& start);

} // namespace films
