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
constexpr double kStepTolerance = 1e-10;
constexpr double kGradientTolerance = 1e-10;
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

// The sweep in the solver's units: frequencies relative to the sweep's middle over its half
// span, so every parameter is of order one and the normal equations are well conditioned.
// The solver asks for JᵀJ at the point whose residuals it has just computed, so the model's
// per-point values are kept from one call to the next and the data are read once per call.
class Problem {
public:
    // `x`, `lorentz` and `power` are the per-point buffers, sized like `u`.
    Problem(const std::vector<double>& u, const double* magnitude_db, std::vector<double>& x,
            std::vector<double>& lorentz, std::vector<double>& power)
        : _u(u), _y(magnitude_db), _x(x), _lorentz(lorentz), _power(power) {}

    std::size_t size() const { return _u.size(); }
    const std::vector<double>& u() const { return _u; }

    void residuals(const gsl_vector* p, gsl_vector* r) {
        evaluate(p);
        double* out = r->data;
        for (std::size_t i = 0; i < _u.size(); ++i)
            out[i * r->stride] = kDbPerLnPower * std::log(_power[i]) - _y[i];
    }

    // v = J·w or Jᵀ·w as the solver asks, and JᵀJ when it is wanted, in one pass over the data.
    void jacobian(CBLAS_TRANSPOSE_t trans, const gsl_vector* p, const gsl_vector* w, gsl_vector* v,
                  gsl_matrix* jtj) {
        evaluate(p);
        const ResonanceModel m = scaled_model(p);
        const bool product = v && w;
        const bool transposed = trans == CblasTrans;
        double normal[kP][kP] = {};
        double jtw[kP] = {};
        double wk[kP] = {};
        if (product && !transposed)
            for (int k = 0; k < kP; ++k)
                wk[k] = gsl_vector_get(w, std::size_t(k));
        for (std::size_t i = 0; i < _u.size(); ++i) {
            const double x = _x[i];
            const double lorentz = _lorentz[i];
            const double scale = kDbPerLnPower / _power[i];
            const double slope = scale * lorentz * lorentz * (m.b * (1.0 - x * x) - 2.0 * m.a * x);
            const double row[kP] = {slope * (-2.0 / m.w),
                                    slope * (-x / m.w),
                                    scale * lorentz,
                                    scale * x * lorentz,
                                    scale,
                                    scale * _u[i]};
            if (jtj)
                for (int j = 0; j < kP; ++j)
                    for (int k = 0; k <= j; ++k)
                        normal[j][k] += row[j] * row[k];
            if (!product)
                continue;
            if (transposed) {
                const double wi = w->data[i * w->stride];
                for (int k = 0; k < kP; ++k)
                    jtw[k] += row[k] * wi;
            } else {
                double sum = 0;
                for (int k = 0; k < kP; ++k)
                    sum += row[k] * wk[k];
                v->data[i * v->stride] = sum;
            }
        }
        if (jtj)
            for (int j = 0; j < kP; ++j)
                for (int k = 0; k <= j; ++k) {
                    gsl_matrix_set(jtj, std::size_t(j), std::size_t(k), normal[j][k]);
                    gsl_matrix_set(jtj, std::size_t(k), std::size_t(j), normal[j][k]);
                }
        if (product && transposed)
            for (int k = 0; k < kP; ++k)
                gsl_vector_set(v, std::size_t(k), jtw[k]);
    }

private:
    static ResonanceModel scaled_model(const gsl_vector* p) {
        ResonanceModel m;
        m.f0 = gsl_vector_get(p, 0);
        m.w = gsl_vector_get(p, 1);
        m.a = gsl_vector_get(p, 2);
        m.b = gsl_vector_get(p, 3);
        m.c0 = gsl_vector_get(p, 4);
        m.c1 = gsl_vector_get(p, 5);
        m.f_mid = 0;
        return m;
    }

    void evaluate(const gsl_vector* p) {
        std::array<double, kP> at{};
        for (int k = 0; k < kP; ++k)
            at[std::size_t(k)] = gsl_vector_get(p, std::size_t(k));
        if (_evaluated && at == _at)
            return;
        const ResonanceModel m = scaled_model(p);
        const double two_over_w = 2.0 / m.w;
        for (std::size_t i = 0; i < _u.size(); ++i) {
            const double x = (_u[i] - m.f0) * two_over_w;
            const double lorentz = 1.0 / (1.0 + x * x);
            _x[i] = x;
            _lorentz[i] = lorentz;
            _power[i] = std::max(m.c0 + m.c1 * _u[i] + (m.a + m.b * x) * lorentz, kTinyPower);
        }
        _at = at;
        _evaluated = true;
    }

    const std::vector<double>& _u;
    const double* _y;
    std::vector<double>&_x, &_lorentz, &_power;
    std::array<double, kP> _at{};
    bool _evaluated = false;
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
    std::vector<double> u, power, x, lorentz, model_power;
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
    scratch.u.resize(n);
    scratch.power.resize(n);
    scratch.x.resize(n);
    scratch.lorentz.resize(n);
    scratch.model_power.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        scratch.u[i] = (frequencies[i] - f_mid) / scale;
        scratch.power[i] = std::exp(magnitude_db[i] / kDbPerLnPower);
    }
    Problem problem(scratch.u, magnitude_db.data(), scratch.x, scratch.lorentz,
                    scratch.model_power);
    std::array<double, kP> p0{};
    if (const FitFailure why = start_values(problem, scratch.power, start, f_mid, scale, p0);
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
    int info = 0;
    const int status = gsl_multilarge_nlinear_driver(
        kMaxIterations, kStepTolerance, kGradientTolerance, 0.0, nullptr, nullptr, &info, work);
    const int iterations = int(gsl_multilarge_nlinear_niter(work));
    if (status == GSL_EMAXITER)
        return failed(FitFailure::not_converged, iterations);
    if (status != GSL_SUCCESS)
        return failed(FitFailure::solver_error, iterations);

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
