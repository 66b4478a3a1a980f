#include "analysis/resonanceFit.h"

namespace analysis {

const char* failure_text(FitFailure failure) {
    switch (failure) {
    case FitFailure::none:
        return "";
    case FitFailure::too_few_points:
        return "too few points";
    case FitFailure::bad_start:
        return "no usable start";
    case FitFailure::not_converged:
        return "did not converge";
    case FitFailure::outside_sweep:
        return "centre outside the sweep";
    case FitFailure::width_not_positive:
        return "width not positive";
    case FitFailure::solver_error:
        return "solver error";
    }
    return "";
}

ResonanceFit fit_resonance(const std::vector<double>&, const std::vector<double>&,
                           const FitStart&) {
    ResonanceFit fit;
    fit.failure = FitFailure::solver_error;
    return fit;
}

} // namespace analysis
