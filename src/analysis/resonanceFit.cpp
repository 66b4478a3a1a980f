#include "analysis/resonanceFit.h"

#include <gsl/gsl_blas.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_multilarge_nlinear.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

namespace analysis {

namespace {

constexpr int kP = ResonanceModel::kParameters;
// The solver's trial steps may drive the model's power below zero, where dB has no value; a
// tiny power gives a huge residual instead, so the solver rejects such steps.
constexpr double kTinyPower = 1e-30;
constexpr std::size_t kMaxIterations = 200;
// In the solver's units every parameter is of order one, so one absolute bound on the last
// step serves them all: 1e-9 of the half span moves the centre by micro-hertz. GSL's own
// relative step test never passes for the tilt and the branch term, which sit near zero, and
// would leave the solver trying fifteen hopeless steps at the minimum before it gave up.
constexpr double kStepTolerance = 1e-9;
constexpr double kDbPerLnPower = 10.0 / 2.302585092994045684;

// GSL's default error handler aborts the process. Switched off once, before any fit, by the
// thread-safe initialisation of a local static; every GSL status is checked instead.
void keep_gsl_from_aborting() {
    static const bool off = [] {
        gsl_set_error_handler_off();
        return true;
    }();
    (void)off;
}

// Σ a[i]·b[i] with four running sums, which the processor can add side by side.
double dot(const double* a, const double* b, std::size_t n) {
    double s0 = 0, s1 = 0, s2 = 0, s3 = 0;
    std::size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        s0 += a[i] * b[i];
        s1 += a[i + 1] * b[i + 1];
        s2 += a[i + 2] * b[i + 2];
        s3 += a[i + 3] * b[i + 3];
    }
    for (; i < n; ++i)
        s0 += a[i] * b[i];
    return (s0 + s1) + (s2 + s3);
}

// The per-point buffers of one fit, all sized like the sweep.
struct PointBuffers {
    std::vector<double> u, power, x, lorentz, model_power;
    std::array<std::vector<double>, kP> jacobian; // one column per parameter

    void resize(std::size_t n) {
        for (std::vector<double>* v : {&u, &power, &x, &lorentz, &model_power})
            v->resize(n);
        for (std::vector<double>& column : jacobian)
            column.resize(n);
    }
};

// The sweep in the solver's units: frequencies relative to the sweep's middle over its half
// span, so every parameter is of order one and the normal equations are well conditioned.
// The solver asks for the residuals, JᵀJ and products with J at the same point more than once,
// so the model's per-point values and the Jacobian's columns are kept until the point changes.
class Problem {
public:
    Problem(PointBuffers& buffers, const double* magnitude_db) : _b(buffers), _y(magnitude_db) {}

    std::size_t size() const { return _b.u.size(); }
    const std::vector<double>& u() const { return _b.u; }

    void residuals(const gsl_vector* p, gsl_vector* r) {
        evaluate(p);
        double* out = r->data;
        for (std::size_t i = 0; i < size(); ++i)
            out[i * r->stride] = kDbPerLnPower * std::log(_b.model_power[i]) - _y[i];
    }

    // v = J·w or Jᵀ·w as the solver asks, and JᵀJ when it is wanted.
    void jacobian(CBLAS_TRANSPOSE_t trans, const gsl_vector* p, const gsl_vector* w, gsl_vector* v,
                  gsl_matrix* jtj) {
        columns(p);
        const std::size_t n = size();
        if (jtj)
            for (int j = 0; j < kP; ++j)
                for (int k = 0; k <= j; ++k) {
                    const double sum = dot(column(j), column(k), n);
                    gsl_matrix_set(jtj, std::size_t(j), std::size_t(k), sum);
                    gsl_matrix_set(jtj, std::size_t(k), std::size_t(j), sum);
                }
        if (!v || !w)
            return;
        if (trans == CblasTrans) {
            const double* wi = contiguous(w);
            for (int k = 0; k < kP; ++k)
                gsl_vector_set(v, std::size_t(k), dot(column(k), wi, n));
            return;
        }
        double wk[kP];
        for (int k = 0; k < kP; ++k)
            wk[k] = gsl_vector_get(w, std::size_t(k));
        for (std::size_t i = 0; i < n; ++i) {
            double sum = 0;
            for (int k = 0; k < kP; ++k)
                sum += _b.jacobian[std::size_t(k)][i] * wk[k];
            v->data[i * v->stride] = sum;
        }
    }

private:
    using Point = std::array<double, kP>;

    static Point point_of(const gsl_vector* p) {
        Point at{};
        for (int k = 0; k < kP; ++k)
            at[std::size_t(k)] = gsl_vector_get(p, std::size_t(k));
        return at;
    }

    static ResonanceModel scaled_model(const Point& at) {
        ResonanceModel m;
        m.f0 = at[0];
        m.w = at[1];
        m.a = at[2];
        m.b = at[3];
        m.c0 = at[4];
        m.c1 = at[5];
        m.f_mid = 0;
        return m;
    }

    const double* column(int k) const { return _b.jacobian[std::size_t(k)].data(); }

    // The solver's vectors have unit stride in practice; any other is copied once.
    const double* contiguous(const gsl_vector* w) {
        if (w->stride == 1)
            return w->data;
        _strided.resize(size());
        for (std::size_t i = 0; i < size(); ++i)
            _strided[i] = w->data[i * w->stride];
        return _strided.data();
    }

    void evaluate(const gsl_vector* p) {
        const Point at = point_of(p);
        if (_evaluated && at == _at)
            return;
        const ResonanceModel m = scaled_model(at);
        const double two_over_w = 2.0 / m.w;
        for (std::size_t i = 0; i < size(); ++i) {
            const double u = _b.u[i];
            const double x = (u - m.f0) * two_over_w;
            const double lorentz = 1.0 / (1.0 + x * x);
            _b.x[i] = x;
            _b.lorentz[i] = lorentz;
            _b.model_power[i] = std::max(m.c0 + m.c1 * u + (m.a + m.b * x) * lorentz, kTinyPower);
        }
        _at = at;
        _evaluated = true;
        _columns_ready = false;
    }

    // The Jacobian of the residuals in dB: d(10·log10 P)/dθ = (10/ln 10)·(dP/dθ)/P.
    void columns(const gsl_vector* p) {
        evaluate(p);
        if (_columns_ready)
            return;
        const ResonanceModel m = scaled_model(_at);
        auto& J = _b.jacobian;
        for (std::size_t i = 0; i < size(); ++i) {
            const double x = _b.x[i];
            const double lorentz = _b.lorentz[i];
            const double scale = kDbPerLnPower / _b.model_power[i];
            const double slope = scale * lorentz * lorentz * (m.b * (1.0 - x * x) - 2.0 * m.a * x);
            J[0][i] = slope * (-2.0 / m.w);
            J[1][i] = slope * (-x / m.w);
            J[2][i] = scale * lorentz;
            J[3][i] = scale * x * lorentz;
            J[4][i] = scale;
            J[5][i] = scale * _b.u[i];
        }
        _columns_ready = true;
    }

    PointBuffers& _b;
    const double* _y;
    std::vector<double> _strided;
    Point _at{};
    bool _evaluated = false;
    bool _columns_ready = false;
};

int residuals(const gsl_vector* p, void* problem, gsl_vector* r) {
    static_cast<Problem*>(problem)->residuals(p, r);
    return GSL_SUCCESS;
}

int jacobian(CBLAS_TRANSPOSE_t trans, const gsl_vector* p, const gsl_vector* w, void* problem,
             gsl_vector* v, gsl_matrix* jtj) {
    static_cast<Problem*>(problem)->jacobian(trans, p, w, v, jtj);
    return GSL_SUCCESS;
}

struct WorkspaceFree {
    void operator()(gsl_multilarge_nlinear_workspace* w) const { gsl_multilarge_nlinear_free(w); }
};

// Each thread keeps its sweep-sized buffers and its solver workspace from one fit to the next:
// buffers of a sweep's size come from the system afresh each time, and their page faults would
// cost as much as the fit.
struct Scratch {
    PointBuffers points;
    std::unique_ptr<gsl_multilarge_nlinear_workspace, WorkspaceFree> work;
    std::size_t work_points = 0;
};

Scratch& thread_scratch() {
    thread_local Scratch scratch;
    return scratch;
}

ResonanceFit failed(FitFailure reason, int iterations = 0) {
    ResonanceFit fit;
    fit.failure = reason;
    fit.iterations = iterations;
    return fit;
}

bool usable_sweep(const std::vector<double>& frequencies, const std::vector<double>& magnitude) {
    for (std::size_t i = 0; i < frequencies.size(); ++i) {
        if (!std::isfinite(frequencies[i]) || !std::isfinite(magnitude[i]))
            return false;
        if (i > 0 && !(frequencies[i] > frequencies[i - 1]))
            return false;
    }
    return true;
}

// Mean of `count` values from `first` on.
double mean_of(const std::vector<double>& v, std::size_t first, std::size_t count) {
    double sum = 0;
    for (std::size_t i = first; i < first + count; ++i)
        sum += v[i];
    return sum / double(count);
}

// The start in the solver's units, or the reason there is none. The feed-through is the line
// through the mean power of the sweep's outer tenths; the peak is the highest five-point mean,
// so that one noisy point does not set the branch's strength.
FitFailure start_values(const Problem& problem, const std::vector<double>& power,
                        const FitStart& start, double f_mid, double scale,
                        std::array<double, kP>& p) {
    const std::size_t n = power.size();
    const std::size_t edge = std::max<std::size_t>(1, n / 10);
    const double u_left = mean_of(problem.u(), 0, edge);
    const double u_right = mean_of(problem.u(), n - edge, edge);
    const double p_left = mean_of(power, 0, edge);
    const double p_right = mean_of(power, n - edge, edge);
    const double c1 = (p_right - p_left) / (u_right - u_left);
    const double c0 = p_left - c1 * u_left;

    constexpr std::size_t kHalf = 2;
    double peak = -1;
    std::size_t peak_at = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t lo = i >= kHalf ? i - kHalf : 0;
        const std::size_t hi = std::min(n - 1, i + kHalf);
        const double mean = mean_of(power, lo, hi - lo + 1);
        if (mean > peak) {
            peak = mean;
            peak_at = i;
        }
    }
    const double feed = c0 + c1 * problem.u()[peak_at];
    if (!(feed > 0) || !(peak > feed))
        return FitFailure::no_peak;

    // The threshold width is a known fraction of the true width for the peak's height; where
    // that fraction does not exist (a peak lower than the threshold) the threshold width is
    // still the best guess there is.
    const double ratio = threshold_width_ratio(10.0 * std::log10(peak / feed), start.threshold_db);
    const double width =
        std::isfinite(ratio) ? start.threshold_width / ratio : start.threshold_width;
    p = {(start.frequency - f_mid) / scale, width / scale, peak - feed, 0.0, c0, c1};
    return FitFailure::none;
}

enum class Convergence { converged, not_converged, solver_error };

// Steps the solver from `start` until a step moves no parameter by more than the tolerance.
// A solver that finds no lower cost after its first step sits at the minimum to rounding.
Convergence iterate_to_minimum(gsl_multilarge_nlinear_workspace* work,
                               std::array<double, kP> previous) {
    for (std::size_t i = 0; i < kMaxIterations; ++i) {
        const int status = gsl_multilarge_nlinear_iterate(work);
        if (status == GSL_ENOPROG)
            return i == 0 ? Convergence::not_converged : Convergence::converged;
        if (status != GSL_SUCCESS)
            return Convergence::solver_error;
        const gsl_vector* x = gsl_multilarge_nlinear_position(work);
        double largest_step = 0;
        for (int k = 0; k < kP; ++k) {
            const double now = gsl_vector_get(x, std::size_t(k));
            largest_step = std::max(largest_step, std::abs(now - previous[std::size_t(k)]));
            previous[std::size_t(k)] = now;
        }
        if (!std::isfinite(largest_step))
            return Convergence::not_converged;
        if (largest_step <= kStepTolerance)
            return Convergence::converged;
    }
    return Convergence::not_converged;
}

} // namespace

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
    case FitFailure::bad_sweep:
        return "sweep values not usable";
    case FitFailure::no_peak:
        return "no peak above the feed-through";
    }
    return "";
}

ResonanceFit fit_resonance(const std::vector<double>& frequencies,
                           const std::vector<double>& magnitude_db, const FitStart& start) {
    const std::size_t n = frequencies.size();
    if (magnitude_db.size() != n || n <= std::size_t(kP))
        return failed(FitFailure::too_few_points);
    if (!usable_sweep(frequencies, magnitude_db))
        return failed(FitFailure::bad_sweep);
    const double front = frequencies.front();
    const double back = frequencies.back();
    if (!std::isfinite(start.frequency) || start.frequency < front || start.frequency > back ||
        !std::isfinite(start.threshold_width) || !(start.threshold_width > 0) ||
        !std::isfinite(start.threshold_db) || !(start.threshold_db > 0))
        return failed(FitFailure::bad_start);

    const double f_mid = 0.5 * (front + back);
    const double scale = 0.5 * (back - front);
    Scratch& scratch = thread_scratch();
    PointBuffers& points = scratch.points;
    points.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        points.u[i] = (frequencies[i] - f_mid) / scale;
        points.power[i] = std::exp(magnitude_db[i] / kDbPerLnPower);
    }
    Problem problem(points, magnitude_db.data());
    std::array<double, kP> p0{};
    if (const FitFailure why = start_values(problem, points.power, start, f_mid, scale, p0);
        why != FitFailure::none)
        return failed(why);

    keep_gsl_from_aborting();
    gsl_multilarge_nlinear_parameters settings = gsl_multilarge_nlinear_default_parameters();
    settings.trs = gsl_multilarge_nlinear_trs_lm;
    settings.scale = gsl_multilarge_nlinear_scale_more;
    settings.solver = gsl_multilarge_nlinear_solver_cholesky;
    if (!scratch.work || scratch.work_points != n) {
        scratch.work.reset(
            gsl_multilarge_nlinear_alloc(gsl_multilarge_nlinear_trust, &settings, n, kP));
        scratch.work_points = scratch.work ? n : 0;
    }
    gsl_multilarge_nlinear_workspace* const work = scratch.work.get();
    if (!work)
        return failed(FitFailure::solver_error);
    gsl_multilarge_nlinear_fdf fdf{};
    fdf.f = residuals;
    fdf.df = jacobian;
    fdf.fvv = nullptr;
    fdf.n = n;
    fdf.p = kP;
    fdf.params = &problem;
    gsl_vector_view x0 = gsl_vector_view_array(p0.data(), kP);
    if (gsl_multilarge_nlinear_init(&x0.vector, &fdf, work) != GSL_SUCCESS)
        return failed(FitFailure::solver_error);
    const Convergence outcome = iterate_to_minimum(work, p0);
    const int iterations = int(gsl_multilarge_nlinear_niter(work));
    if (outcome != Convergence::converged)
        return failed(outcome == Convergence::not_converged ? FitFailure::not_converged
                                                            : FitFailure::solver_error,
                      iterations);

    const gsl_vector* x = gsl_multilarge_nlinear_position(work);
    std::array<double, kP> p{};
    for (int k = 0; k < kP; ++k) {
        p[std::size_t(k)] = gsl_vector_get(x, std::size_t(k));
        if (!std::isfinite(p[std::size_t(k)]))
            return failed(FitFailure::not_converged, iterations);
    }
    if (!(p[1] > 0))
        return failed(FitFailure::width_not_positive, iterations);
    const double centre = f_mid + p[0] * scale;
    if (centre < front || centre > back)
        return failed(FitFailure::outside_sweep, iterations);

    // (JᵀJ)⁻¹ in the solver's units; a singular one means the data do not fix centre or width.
    std::array<double, kP * kP> covariance{};
    gsl_matrix_view cov = gsl_matrix_view_array(covariance.data(), kP, kP);
    if (gsl_multilarge_nlinear_covar(&cov.matrix, work) != GSL_SUCCESS)
        return failed(FitFailure::no_peak, iterations);
    const double var_centre = covariance[0];
    const double var_width = covariance[kP + 1];
    if (!std::isfinite(var_centre) || !std::isfinite(var_width) || !(var_centre > 0) ||
        !(var_width > 0))
        return failed(FitFailure::no_peak, iterations);

    const gsl_vector* r = gsl_multilarge_nlinear_residual(work);
    double chi2 = 0;
    gsl_blas_ddot(r, r, &chi2);
    const double residual_variance = chi2 / double(n - std::size_t(kP));

    ResonanceFit fit;
    fit.ok = true;
    fit.frequency = centre;
    fit.frequency_sd = std::sqrt(residual_variance * var_centre) * scale;
    fit.gamma = 0.5 * p[1] * scale;
    fit.gamma_sd = 0.5 * std::sqrt(residual_variance * var_width) * scale;
    fit.chi2_dof = residual_variance;
    fit.iterations = iterations;
    fit.model.f0 = centre;
    fit.model.w = p[1] * scale;
    fit.model.a = p[2];
    fit.model.b = p[3];
    fit.model.c0 = p[4];
    fit.model.c1 = p[5] / scale;
    fit.model.f_mid = f_mid;
    return fit;
}

} // namespace analysis
