#include "films/leastSquares.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace films {

namespace {

constexpr int kMaxIterations = 100;
// The solver's parameters are logarithms and angles in radians, all of order one, so one
// relative bound on the last step serves them all.
constexpr double kStepTolerance = 1e-10;

// GSL's default error handler aborts the process. Switched off once, before any fit, by the
// thread-safe initialisation of a local static; every GSL status is checked instead.
void keep_gsl_from_aborting() {
    static const bool off = [] {
        gsl_set_error_handler_off();
        return true;
    }();
    (void)off;
}

int residuals(const gsl_vector* x, void* problem, gsl_vector* r) {
    const auto* p = static_cast<const LeastSquaresProblem*>(problem);
    return p->evaluate(x->data, r->data, nullptr) ? GSL_SUCCESS : GSL_EDOM;
}

// GSL keeps its vectors and matrices contiguous here (stride 1, tda = parameter count).
int jacobian(const gsl_vector* x, void* problem, gsl_matrix* j) {
    const auto* p = static_cast<const LeastSquaresProblem*>(problem);
    return p->evaluate(x->data, nullptr, j->data) ? GSL_SUCCESS : GSL_EDOM;
}

struct WorkspaceFree {
    void operator()(gsl_multifit_nlinear_workspace* w) const { gsl_multifit_nlinear_free(w); }
};
struct MatrixFree {
    void operator()(gsl_matrix* m) const { gsl_matrix_free(m); }
};
using Workspace = std::unique_ptr<gsl_multifit_nlinear_workspace, WorkspaceFree>;

// One workspace per shape and thread: a row of results allocates nothing after its first.
gsl_multifit_nlinear_workspace* workspace(std::size_t n, std::size_t p) {
    struct Slot {
        std::size_t n, p;
        Workspace work;
    };
    thread_local std::vector<Slot> slots;
    for (Slot& s : slots)
        if (s.n == n && s.p == p)
            return s.work.get();
    gsl_multifit_nlinear_parameters settings = gsl_multifit_nlinear_default_parameters();
    settings.trs = gsl_multifit_nlinear_trs_lm;
    settings.scale = gsl_multifit_nlinear_scale_more;
    settings.solver = gsl_multifit_nlinear_solver_qr;
    Workspace work(gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &settings, n, p));
    if (!work)
        return nullptr;
    slots.push_back({n, p, std::move(work)});
    return slots.back().work.get();
}

// (JᵀJ)⁻¹ at x from the problem's own Jacobian; empty when it is singular or not finite.
std::vector<double> covariance_at(const LeastSquaresProblem& problem,
                                  const std::vector<double>& x) {
    const std::size_t n = problem.residual_count();
    const std::size_t p = problem.parameter_count();
    std::unique_ptr<gsl_matrix, MatrixFree> j(gsl_matrix_alloc(n, p));
    std::unique_ptr<gsl_matrix, MatrixFree> cov(gsl_matrix_alloc(p, p));
    if (!j || !cov || !problem.evaluate(x.data(), nullptr, j->data))
        return {};
    // A column that the rank-revealing factorisation finds dependent to rounding leaves an
    // undetermined parameter, which GSL would report with a zero variance instead.
    if (gsl_multifit_nlinear_covar(j.get(), 1e-13, cov.get()) != GSL_SUCCESS)
        return {};
    std::vector<double> out(cov->data, cov->data + p * p);
    for (std::size_t k = 0; k < p; ++k)
        if (!(out[k * p + k] > 0) || !std::isfinite(out[k * p + k]))
            return {};
    return out;
}

} // namespace

LeastSquaresFit least_squares(const LeastSquaresProblem& problem,
                              const std::vector<double>& start) {
    keep_gsl_from_aborting();
    const std::size_t n = problem.residual_count();
    const std::size_t p = problem.parameter_count();
    LeastSquaresFit fit;
    fit.x = start;
    gsl_multifit_nlinear_workspace* work = workspace(n, p);
    if (!work || n < p || start.size() != p)
        return fit;
    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = residuals;
    fdf.df = jacobian;
    fdf.fvv = nullptr;
    fdf.n = n;
    fdf.p = p;
    fdf.params = const_cast<LeastSquaresProblem*>(&problem);
    std::vector<double> x0 = start;
    gsl_vector_view x0_view = gsl_vector_view_array(x0.data(), p);
    if (gsl_multifit_nlinear_init(&x0_view.vector, &fdf, work) != GSL_SUCCESS)
        return fit;

    fit.stop = LeastSquaresFit::Stop::not_converged;
    std::vector<double> previous = start;
    for (int i = 0; i < kMaxIterations; ++i) {
        const int status = gsl_multifit_nlinear_iterate(work);
        const gsl_vector* x = gsl_multifit_nlinear_position(work);
        fit.x.assign(x->data, x->data + p);
        if (status == GSL_ENOPROG) {
            // No step lowers the cost any more: the solver sits at the minimum to rounding.
            fit.stop = LeastSquaresFit::Stop::converged;
            break;
        }
        if (status != GSL_SUCCESS) {
            fit.stop = LeastSquaresFit::Stop::solver_error;
            break;
        }
        bool settled = true;
        for (std::size_t k = 0; k < p; ++k) {
            if (!std::isfinite(fit.x[k])) {
                fit.stop = LeastSquaresFit::Stop::solver_error;
                break;
            }
            settled = settled && std::abs(fit.x[k] - previous[k]) <=
                                     kStepTolerance * (1.0 + std::abs(fit.x[k]));
        }
        if (fit.stop == LeastSquaresFit::Stop::solver_error)
            break;
        previous = fit.x;
        if (settled) {
            fit.stop = LeastSquaresFit::Stop::converged;
            break;
        }
    }
    fit.iterations = int(gsl_multifit_nlinear_niter(work));
    const gsl_vector* r = gsl_multifit_nlinear_residual(work);
    fit.chi2 = 0;
    for (std::size_t i = 0; i < n; ++i)
        fit.chi2 += r->data[i] * r->data[i];
    if (fit.stop == LeastSquaresFit::Stop::converged)
        fit.covariance = covariance_at(problem, fit.x);
    return fit;
}

} // namespace films
