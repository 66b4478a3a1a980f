#include <algorithm>

#include "analysis/bsplineKernels.h"
#include "analysis/smoothingSpline.h"

namespace analysis {

namespace {

using detail::spline_order;

// The knot interval used for x: the last one whose left knot is <= x, kept within the
// intervals of the fit so that points outside extend the end pieces.
std::size_t interval_of(const std::vector<double>& t, double x) {
    const std::size_t nk1 = t.size() - spline_order;
    const auto first = t.begin() + spline_order;
    const auto last = t.begin() + std::ptrdiff_t(nk1);
    return std::size_t(std::upper_bound(first, last, x) - t.begin()) - 1;
}

double combine(const Spline& spline, std::size_t l, const double h[spline_order]) {
    const double* c = &spline.c[l - (spline_order - 1)];
    double sp = 0.0;
    for (int j = 0; j < spline_order; ++j)
        sp = sp + c[j] * h[j];
    return sp;
}

double value_at(const Spline& spline, std::size_t l, double x) {
    double h[spline_order];
    detail::bspline_values(spline.t.data(), l, x, h);
    return combine(spline, l, h);
}

} // namespace

std::size_t spline_interval(const Spline& spline, double x) {
    return interval_of(spline.t, x);
}

double spline_piece_value(const Spline& spline, std::size_t l, double x) {
    return value_at(spline, l, x);
}

double spline_evaluate(const Spline& spline, double x) {
    return value_at(spline, interval_of(spline.t, x), x);
}

std::vector<double> spline_evaluate(const Spline& spline, const std::vector<double>& x) {
    std::vector<double> out(x.size());
    if (x.empty())
        return out;
    const std::vector<double>& t = spline.t;
    const std::size_t last = t.size() - spline_order - 1;
    std::size_t l = interval_of(t, x[0]);
    // Rising abscissas (the usual case) walk forward; anything else searches afresh.
    auto next_interval = [&](double xi) {
        while (l < last && xi >= t[l + 1])
            ++l;
        if (xi < t[l] && l > spline_order - 1)
            l = interval_of(t, xi);
        return l;
    };
    // Two points per step: their basis values share the SSE2 divisions.
    std::size_t i = 0;
    for (; i + 1 < x.size(); i += 2) {
        const std::size_t l0 = next_interval(x[i]);
        const std::size_t l1 = next_interval(x[i + 1]);
        double h0[spline_order], h1[spline_order];
        detail::bspline_values_pair(t.data(), l0, x[i], l1, x[i + 1], h0, h1);
        out[i] = combine(spline, l0, h0);
        out[i + 1] = combine(spline, l1, h1);
    }
    if (i < x.size())
        out[i] = value_at(spline, next_interval(x[i]), x[i]);
    return out;
}

} // namespace analysis
