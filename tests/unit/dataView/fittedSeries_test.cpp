#include <gtest/gtest.h>

#include <cmath>

#include "data_stats/fittedSeries.h"

// The viewer's fitted series: which column, which reference, what becomes a gap.
namespace {

// The 3rd overtone's sweeps: a sweep without a relative time, one whose fit failed.
sweeps_table::OvertoneSeries third() {
    sweeps_table::OvertoneSeries o;
    o.n = 3;
    o.time_s = {NAN, 0, 10, 20, 30};
    o.f_hz = {1, 15e6, 15e6 - 6, NAN, 15e6 - 12};
    o.gamma_hz = {1, 200, 204, NAN, 210};
    o.d_ppm = {1, 26, 27, NAN, 28};
    o.fit_ok = {1, 1, 1, 0, 1};
    return o;
}

} // namespace

TEST(FittedSeries, ColumnReferenceAndGaps) {
    using fitted_series::Quantity;
    const struct {
        const char* what;
        Quantity quantity;
        double start, end; // the initial interval
        double reference, scale, newest;
    } cases[] = {
        {"mean over the interval", Quantity::shift_over_n, 0, 10, 15e6 - 3, 1.0 / 3, 15e6 - 12},
        {"no sweep in the interval: the first", Quantity::half_bandwidth_shift, 100, 200, 200, 1,
         210},
        {"the failed sweep is in no mean", Quantity::dissipation_shift, 10, 25, 27, 1, 28},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fitted_series::Series s = fitted_series::of(third(), c.quantity, c.start, c.end);
        EXPECT_EQ(s.n, 3);
        EXPECT_EQ(s.time_s, (std::vector<double>{0, 10, 20, 30})) << "no place for no time";
        ASSERT_EQ(s.values.size(), 4u);
        EXPECT_TRUE(std::isnan(s.values[2])) << "a gap";
        EXPECT_DOUBLE_EQ(s.values[3], c.newest);
        EXPECT_DOUBLE_EQ(s.reference, c.reference);
        EXPECT_DOUBLE_EQ(s.scale, c.scale);
    }
}
