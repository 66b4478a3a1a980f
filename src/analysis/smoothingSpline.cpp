#include "analysis/smoothingSpline.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "analysis/analysisErrors.h"
#include "analysis/bsplineKernels.h"
#include "analysis/splineRotations.h"

// Dierckx's curfit strategy (Curve and Surface Fitting with Splines, ch. 5):
//  1. Start from the least-squares cubic polynomial. While the least-squares spline on the
//     current knots leaves a residual sum fp above s, add knots where the residual is
//     largest, each at the middle data point of its knot interval, a few at a time.
//  2. Once fp(inf) <= s, fix the knots and find the smoothing parameter p with f(p) = s by
//     rational interpolation, each f(p) from the least-squares system extended by the
//     jumps of the third derivative at the interior knots, weighted 1/p.
namespace analysis {

namespace {

using detail::spline_order;

constexpr double tolerance = 0.001; // relative tolerance of |fp - s|
constexpr int max_p_iterations = 20;
constexpr std::size_t min_knots = 2 * spline_order; // no interior knot
constexpr std::size_t g_stride = spline_order + 1;  // smoothing system: bandwidth 5

// Knot-count arithmetic of the reference is done in 32-bit integers; a real that does not
// fit converts to the x86 "integer indefinite" value, which the following max() then drops.
int to_int32(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0))
        return INT_MIN;
    return static_cast<int>(v);
}

class Curfit {
public:
    Curfit(const double* x, const double* y, std::size_t m, double s)
        : _x(x), _y(y), _m(m), _s(s), _xb(x[0]), _xe(x[m - 1]) {}

    Spline run();

private:
    std::size_t n() const { return _t.size(); }
    std::size_t coefficients() const { return _t.size() - spline_order; }

    void set_interpolation_knots();
    void set_boundary_knots();
    double least_squares(std::size_t restart_interval);
    void interval_residuals();
    std::size_t add_knot(); // the interval split, or the interval count when none could be
    double residual_sum(const std::vector<double>& c) const;
    void discontinuity_jumps(std::vector<double>& b) const;
    Spline smoothing(double fp0, double fp_inf);
    Spline result(const std::vector<double>& c, double fp, int ier, int iterations) const;

    const double* _x;
    const double* _y;
    std::size_t _m;
    double _s;
    double _xb, _xe;

    std::vector<double> _t;           // knots
    std::vector<double> _q;           // the four B-spline values of every data point
    std::vector<char> _fresh;         // knots set since the last fit, whose B-splines changed
    std::vector<char> _stale;         // knot intervals whose B-spline values must be redone
    std::vector<std::size_t> _cell;   // the knot interval (left knot index) of every data point
    std::vector<double> _r;           // triangularised observation matrix, 4 per row
    std::vector<double> _z;           // rotated right-hand side
    std::vector<double> _c;           // least-squares coefficients
    std::vector<double> _fpint;       // residual sum of every knot interval
    std::vector<std::size_t> _nrdata; // data points strictly inside every knot interval

    // State of the rotation pass on entering each knot interval. A new knot changes only the
    // B-splines of the three intervals before it and after, so the next pass resumes from the
    // last interval it cannot reach, with exactly the same numbers as a full pass.
    struct Checkpoint {
        std::size_t point = 0;
        double fp = 0;
        double rows[spline_order * spline_order] = {};
        double z[spline_order] = {};
    };
    std::vector<Checkpoint> _checkpoints;
};

// Interior knots at data points x[2] .. x[m-3]: cubic interpolation with not-a-knot ends.
void Curfit::set_interpolation_knots() {
    _t.assign(_m + spline_order, 0.0);
    _fresh.assign(_t.size(), 1);
    for (std::size_t i = 0; i + 2 * spline_order < _t.size(); ++i)
        _t[spline_order + i] = _x[2 + i];
    set_boundary_knots();
}

void Curfit::set_boundary_knots() {
    for (std::size_t j = 0; j < spline_order; ++j) {
        _t[j] = _xb;
        _t[n() - 1 - j] = _xe;
    }
}

// Least-squares spline on the current knots by Givens rotations, row by row, resuming at
// the checkpoint of `restart_interval` (0: from scratch). Returns the residual sum as the
// squares of the rotated right-hand sides.
double Curfit::least_squares(std::size_t restart_interval) {
    const std::size_t nk1 = coefficients();
    const std::size_t intervals = nk1 - spline_order + 1;
    std::size_t first_point = 0;
    double fp = 0.0;
    _r.resize(nk1 * spline_order);
    _z.resize(nk1);
    _q.resize(_m * spline_order);
    _checkpoints.resize(intervals);
    std::size_t begin_row = 0;
    if (restart_interval > 0) {
        const Checkpoint& cp = _checkpoints[restart_interval];
        begin_row = restart_interval;
        first_point = cp.point;
        fp = cp.fp;
        std::fill(_r.begin() + std::ptrdiff_t(begin_row * spline_order), _r.end(), 0.0);
        std::fill(_z.begin() + std::ptrdiff_t(begin_row), _z.end(), 0.0);
        const std::size_t rows = std::min<std::size_t>(spline_order, nk1 - begin_row);
        std::copy(cp.rows, cp.rows + rows * spline_order, &_r[begin_row * spline_order]);
        std::copy(cp.z, cp.z + rows, &_z[begin_row]);
    } else {
        std::fill(_r.begin(), _r.end(), 0.0);
        std::fill(_z.begin(), _z.end(), 0.0);
    }
    const double* t = _t.data();
    // The B-spline values do not depend on the rotations: evaluate them in a first sweep so
    // that the divisions of the two sweeps do not queue behind one dependency chain.
    if (_cell.size() != _m)
        _cell.resize(_m);
    std::size_t l = begin_row + spline_order - 1;
    for (std::size_t i = first_point; i < _m; ++i) {
        const double xi = _x[i];
        while (xi >= t[l + 1] && l != nk1 - 1)
            ++l;
        _cell[i] = l;
    }
    // A point's values depend on the knots t[l-2] .. t[l+3] around its interval l only: where
    // none of them is new, the values of the previous fit still hold, to the bit.
    _stale.assign(nk1, 0);
    for (std::size_t k = 0; k < _fresh.size(); ++k)
        if (_fresh[k])
            for (std::size_t c = k > 3 ? k - 3 : 0; c <= std::min(k + 2, nk1 - 1); ++c)
                _stale[c] = 1;
    std::size_t waiting = _m; // a stale point without a partner yet
    for (std::size_t i = first_point; i < _m; ++i) {
        if (!_stale[_cell[i]])
            continue;
        if (waiting == _m) {
            waiting = i;
            continue;
        }
        detail::bspline_values_pair(t, _cell[waiting], _x[waiting], _cell[i], _x[i],
                                    &_q[waiting * spline_order], &_q[i * spline_order]);
        waiting = _m;
    }
    if (waiting != _m)
        detail::bspline_values(t, _cell[waiting], _x[waiting], &_q[waiting * spline_order]);
    std::fill(_fresh.begin(), _fresh.end(), 0);

    // The points of one knot interval at a time; a checkpoint is due on entering it.
    std::size_t recorded = begin_row; // next interval whose checkpoint is due
    for (std::size_t begin = first_point; begin < _m;) {
        const std::size_t cell = _cell[begin];
        std::size_t end = begin + 1;
        while (end < _m && _cell[end] == cell)
            ++end;
        const std::size_t first_row = cell - (spline_order - 1);
        while (recorded <= first_row) {
            Checkpoint& cp = _checkpoints[recorded];
            cp.point = begin;
            cp.fp = fp;
            const std::size_t rows = std::min<std::size_t>(spline_order, nk1 - recorded);
            std::fill(cp.rows, cp.rows + spline_order * spline_order, 0.0);
            std::fill(cp.z, cp.z + spline_order, 0.0);
            std::copy(&_r[recorded * spline_order], &_r[(recorded + rows) * spline_order], cp.rows);
            std::copy(&_z[recorded], &_z[recorded + rows], cp.z);
            ++recorded;
        }
        detail::rotate_interval_points(&_q[begin * spline_order], _y + begin, end - begin,
                                       &_r[first_row * spline_order], &_z[first_row], fp);
        begin = end;
    }
    _c.assign(n(), 0.0);
    detail::back_substitute(_r.data(), spline_order, _z.data(), nk1, spline_order, _c.data());
    return fp;
}

// Splits the residual sum over the knot intervals; a point on an interior knot counts half
// to each neighbour.
void Curfit::interval_residuals() {
    const std::size_t nk1 = coefficients();
    const std::size_t intervals = n() - min_knots + 1;
    _fpint.assign(intervals, 0.0);
    double fpart = 0.0;
    std::size_t interval = 0;
    std::size_t l = spline_order; // index of the knot that closes the current interval
    for (std::size_t i = 0; i < _m; ++i) {
        bool on_knot = false;
        if (_x[i] >= _t[l] && l < nk1) {
            on_knot = true;
            ++l;
        }
        const double* c = &_c[l - spline_order];
        const double* q = &_q[i * spline_order];
        double value = 0.0;
        for (std::size_t j = 0; j < spline_order; ++j)
            value = value + c[j] * q[j];
        const double d = value - _y[i];
        const double term = d * d;
        fpart += term;
        if (on_knot) {
            const double half = term * 0.5;
            _fpint[interval++] = fpart - half;
            fpart = half;
        }
    }
    _fpint[intervals - 1] = fpart;
}

// One new knot at the middle data point of the interval with the largest residual sum
// among those that still hold data points.
std::size_t Curfit::add_knot() {
    const std::size_t intervals = _fpint.size();
    double fpmax = 0.0;
    std::size_t chosen = intervals, points = 0, begin = 0;
    std::size_t first_point = 0; // data index of the left end of the current interval
    for (std::size_t j = 0; j < intervals; ++j) {
        if (fpmax < _fpint[j] && _nrdata[j] != 0) {
            fpmax = _fpint[j];
            chosen = j;
            points = _nrdata[j];
            begin = first_point;
        }
        first_point += _nrdata[j] + 1;
    }
    if (chosen == intervals)
        return chosen;
    const std::size_t half = points / 2 + 1;
    const double knot = _x[begin + half];
    _fpint.insert(_fpint.begin() + std::ptrdiff_t(chosen) + 1, 0.0);
    _nrdata.insert(_nrdata.begin() + std::ptrdiff_t(chosen) + 1, 0);
    _nrdata[chosen] = half - 1;
    _nrdata[chosen + 1] = points - half;
    const double am = double(points);
    _fpint[chosen] = fpmax * double(_nrdata[chosen]) / am;
    _fpint[chosen + 1] = fpmax * double(_nrdata[chosen + 1]) / am;
    _t.insert(_t.begin() + std::ptrdiff_t(chosen + spline_order), knot);
    _fresh.insert(_fresh.begin() + std::ptrdiff_t(chosen + spline_order), 1);
    return chosen;
}

double Curfit::residual_sum(const std::vector<double>& c) const {
    const std::size_t nk1 = coefficients();
    double fp = 0.0;
    std::size_t l = spline_order;
    for (std::size_t i = 0; i < _m; ++i) {
        if (_x[i] >= _t[l] && l < nk1)
            ++l;
        const double* cc = &c[l - spline_order];
        const double* q = &_q[i * spline_order];
        double value = 0.0;
        for (std::size_t j = 0; j < spline_order; ++j)
            value = value + cc[j] * q[j];
        const double d = value - _y[i];
        fp = fp + d * d;
    }
    return fp;
}

// Jumps of the third derivative of the five B-splines that straddle each interior knot,
// scaled by (intervals / width)^3 so that the rows are comparable with the data rows.
void Curfit::discontinuity_jumps(std::vector<double>& b) const {
    const std::size_t nk1 = coefficients();
    const std::size_t interior = n() - min_knots;
    const double fac = double(nk1 - spline_order + 1) / (_t[nk1] - _t[spline_order - 1]);
    b.assign(interior * g_stride, 0.0);
    for (std::size_t knot = spline_order; knot < nk1; ++knot) {
        double d[2 * spline_order]; // distances to the four knots on either side
        for (std::size_t j = 0; j < spline_order; ++j) {
            d[j] = _t[knot] - _t[knot - spline_order + j];
            d[spline_order + j] = _t[knot] - _t[knot + 1 + j];
        }
        double* row = &b[(knot - spline_order) * g_stride];
        for (std::size_t j = 0; j < g_stride; ++j) {
            double prod = d[j];
            for (std::size_t i = 1; i < spline_order; ++i)
                prod = prod * d[j + i] * fac;
            row[j] = (_t[knot + j] - _t[knot - spline_order + j]) / prod;
        }
    }
}

Spline Curfit::result(const std::vector<double>& c, double fp, int ier, int iterations) const {
    Spline out;
    out.t = _t;
    out.c = c;
    out.c.resize(n(), 0.0);
    std::fill(out.c.begin() + std::ptrdiff_t(coefficients()), out.c.end(), 0.0);
    out.fp = fp;
    out.ier = ier;
    out.iterations = iterations;
    return out;
}

// Finds p with f(p) = s for fixed knots. f falls from fp0 (p = 0, the polynomial) to
// fp(inf) (the least-squares spline); p is bracketed and refined by rational interpolation.
Spline Curfit::smoothing(double fp0, double fp_inf) {
    const double acc = tolerance * _s;
    const std::size_t nk1 = coefficients();
    const std::size_t rows_b = n() - min_knots;
    std::vector<double> b;
    discontinuity_jumps(b);

    double p1 = 0.0, f1 = fp0 - _s;
    double p3 = -1.0, f3 = fp_inf - _s; // p3 < 0 stands for infinity
    double p = 0.0;
    for (std::size_t i = 0; i < nk1; ++i)
        p = p + _r[i * spline_order];
    p = double(nk1) / p;
    bool ich1 = false, ich3 = false;

    std::vector<double> g(nk1 * g_stride);
    std::vector<double> c(n(), 0.0);
    double fp = 0.0;
    for (int iter = 1; iter <= max_p_iterations; ++iter) {
        const double pinv = 1.0 / p;
        for (std::size_t i = 0; i < nk1; ++i) {
            std::copy(&_r[i * spline_order], &_r[i * spline_order] + spline_order,
                      &g[i * g_stride]);
            g[i * g_stride + spline_order] = 0.0;
            c[i] = _z[i];
        }
        detail::rotate_jump_rows(b.data(), rows_b, pinv, g.data(), c.data(), nk1);
        detail::back_substitute(g.data(), g_stride, c.data(), nk1, g_stride, c.data());
        fp = residual_sum(c);
        const double fpms = fp - _s;
        if (std::fabs(fpms) < acc)
            return result(c, fp, 0, iter);
        if (iter == max_p_iterations)
            return result(c, fp, 3, iter);

        const double p2 = p, f2 = fpms;
        if (!ich3) {
            if (!(f2 - f3 > acc)) { // p was too large
                p3 = p2;
                f3 = f2;
                p = p * 0.04;
                if (p <= p1)
                    p = p1 * 0.9 + p2 * 0.1;
                continue;
            }
            if (f2 < 0.0)
                ich3 = true;
        }
        if (!ich1) {
            if (!(f1 - f2 > acc)) { // p was too small
                p1 = p2;
                f1 = f2;
                p = p / 0.04;
                if (p3 < 0.0)
                    continue;
                if (p >= p3)
                    p = p2 * 0.1 + p3 * 0.9;
                continue;
            }
            if (f2 > 0.0)
                ich1 = true;
        }
        if (f2 >= f1 || f2 <= f3)
            return result(c, fp, 2, iter); // f(p) does not behave as the theory says
        // Zero of the rational function through the three points (p3 may be infinite).
        if (p3 <= 0.0) {
            p = (p1 * (f1 - f3) * f2 - p2 * (f2 - f3) * f1) / ((f1 - f2) * f3);
        } else {
            const double h1 = f1 * (f2 - f3);
            const double h2 = f2 * (f3 - f1);
            const double h3 = f3 * (f1 - f2);
            p = -(p1 * p2 * h3 + p2 * p3 * h1 + p3 * p1 * h2) / (p1 * h1 + p2 * h2 + p3 * h3);
        }
        if (f2 < 0.0) {
            p3 = p2;
            f3 = f2;
        } else {
            p1 = p2;
            f1 = f2;
        }
    }
    return result(c, fp, 3, max_p_iterations);
}

Spline Curfit::run() {
    const std::size_t nmax = _m + spline_order;
    if (_s == 0.0) {
        set_interpolation_knots();
        const double fp = least_squares(0);
        return result(_c, fp, -1, 1);
    }
    const double acc = tolerance * _s;
    _t.assign(min_knots, 0.0);
    _fresh.assign(min_knots, 1);
    _nrdata.assign(1, _m - 2);
    double fp0 = 0.0, fpold = 0.0, fp = 0.0, fpms = 0.0;
    int nplus = 0;
    bool polynomial = true; // only the least-squares polynomial has been fitted so far
    int iterations = 0;
    std::size_t restart = 0; // first knot interval the new knots can have changed
    for (std::size_t iter = 1; iter <= _m; ++iter) {
        ++iterations;
        set_boundary_knots();
        fp = least_squares(restart);
        if (n() == min_knots)
            fp0 = fp;
        fpms = fp - _s;
        if (std::fabs(fpms) < acc)
            return result(_c, fp, polynomial ? -2 : 0, iterations);
        if (fpms < 0.0)
            break;
        if (n() == nmax)
            return result(_c, fp, -1, iterations);
        if (polynomial) {
            nplus = 1;
            polynomial = false;
        } else {
            int npl1 = nplus * 2;
            const double rn = nplus;
            if (fpold - fp > acc)
                npl1 = to_int32(rn * fpms / (fpold - fp));
            nplus = std::min(nplus * 2, std::max({npl1, nplus / 2, 1}));
        }
        fpold = fp;
        interval_residuals();
        std::size_t lowest = _fpint.size();
        for (int l = 0; l < nplus; ++l) {
            const std::size_t split = add_knot();
            if (split == _fpint.size())
                break;
            lowest = std::min(lowest, split);
            if (n() == nmax) {
                set_interpolation_knots();
                lowest = 0;
                break;
            }
        }
        restart = lowest > spline_order - 1 ? lowest - (spline_order - 1) : 0;
    }
    if (polynomial)
        return result(_c, fp, -2, iterations);
    Spline out = smoothing(fp0, fp);
    out.iterations += iterations;
    return out;
}

} // namespace

Spline smoothing_spline(const double* x, const double* y, std::size_t m, double s) {
    if (m <= std::size_t(spline_order - 1))
        throw ValueError("smoothing spline needs more than 3 points, got " + std::to_string(m));
    if (!(s >= 0.0))
        throw ValueError("smoothing factor must be non-negative");
    for (std::size_t i = 1; i < m; ++i)
        if (!(x[i - 1] <= x[i]))
            throw ValueError("abscissas must be non-decreasing");
    if (!(x[0] < x[m - 1]))
        throw ValueError("abscissas must span an interval");
    return Curfit(x, y, m, s).run();
}

Spline smoothing_spline(const std::vector<double>& x, const std::vector<double>& y, double s) {
    if (x.size() != y.size())
        throw ValueError("abscissas and values differ in length");
    return smoothing_spline(x.data(), y.data(), x.size(), s);
}

} // namespace analysis
