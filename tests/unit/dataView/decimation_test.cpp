/*
 * Compares the point reduction used for plotting with a slow reference that reads every row. Both
 * take a window in x and a number of columns, and must return the same points in the same order,
 * with NaN as a break in the line. Fixed cases pin down single rules, a seeded random series mixes
 * them over many rows, and the last test grows a series step by step and compares it with one
 * built at once. Rows are expected in non-decreasing x.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "data_stats/decimation.h"

namespace {

const double missing = std::nan("");

struct Rows {
    std::vector<double> x, y;
};

// x = row number, y from `value`.
Rows rows(std::size_t n, const std::function<double(std::size_t)>& value) {
    Rows r;
    for (std::size_t i = 0; i < n; ++i) {
        r.x.push_back(double(i));
        r.y.push_back(value(i));
    }
    return r;
}

// The points read from every row: per column its first, smallest, largest and last value
// in row order, the rows just outside the window, and a NaN point wherever a row between
// two points drawn with a value lacks one.
decimation::Points brute_force(const Rows& s, double x_low, double x_high, int columns) {
    const std::size_t n = s.x.size();
    // After the two scans the window is the half-open range lo to hi: lo is the first row with x
    // at or above x_low, hi the first with x above x_high. Rows on either limit are inside. x_low
    // must not exceed x_high, as hi - lo below is unsigned.
    std::size_t lo = 0, hi = 0;
    while (lo < n && s.x[lo] < x_low)
        ++lo;
    while (hi < n && s.x[hi] <= x_high)
        ++hi;
    std::vector<std::size_t> picked;
    if (lo > 0)
        picked.push_back(lo - 1);
    // With no more rows than columns nothing is reduced, and rows with NaN are picked too, unlike
    // in the branch below.
    if (hi - lo <= std::size_t(columns)) {
        for (std::size_t r = lo; r < hi; ++r)
            picked.push_back(r);
    } else {
        const double width = (x_high - x_low) / columns;
        std::size_t r = lo;
        for (int c = 0; c < columns; ++c) {
            const double end = x_low + (c + 1) * width;
            std::vector<std::size_t> valued;
            std::size_t min_row = 0, max_row = 0;
            // A column leaves out its right edge, so a row on a shared edge belongs to the next
            // one. The last column takes the rest of the window, or a row at x_high would be lost.
            for (; r < hi && (c + 1 == columns || s.x[r] < end); ++r) {
                if (std::isnan(s.y[r]))
                    continue;
                // Strict comparisons keep the earliest row among equal extremes.
                if (valued.empty() || s.y[r] < s.y[min_row])
                    min_row = r;
                if (valued.empty() || s.y[r] > s.y[max_row])
                    max_row = r;
                valued.push_back(r);
            }
            if (valued.empty())
                continue;
            // One row can fill several of the four roles. Sorting puts repeats side by side, so
            // checking the last picked row is enough: a column of equal values gives just its
            // first and last row.
            std::vector<std::size_t> four = {valued.front(), min_row, max_row, valued.back()};
            std::sort(four.begin(), four.end());
            for (std::size_t p : four)
                if (picked.empty() || picked.back() != p)
                    picked.push_back(p);
        }
    }
    if (hi < n)
        picked.push_back(hi);
    decimation::Points p;
    // n stands for no valued point to continue from. It holds at the start and after a picked NaN
    // row, which breaks the line itself and so gets no second break.
    std::size_t previous = n;
    for (std::size_t r : picked) {
        bool gap = false;
        for (std::size_t between = previous + 1; previous < n && between < r; ++between)
            gap = gap || std::isnan(s.y[between]);
        if (gap && !std::isnan(s.y[r])) {
            // The break takes the x of the point before the gap, which keeps x in order.
            p.x.push_back(s.x[previous]);
            p.y.push_back(missing);
        }
        p.x.push_back(s.x[r]);
        p.y.push_back(s.y[r]);
        previous = std::isnan(s.y[r]) ? n : r;
    }
    return p;
}

// NaN equals NaN here: it is the break in the line.
void expect_same(const decimation::Points& got, const decimation::Points& want,
                 const std::string& what) {
    ASSERT_EQ(got.x.size(), want.x.size()) << what;
    for (std::size_t i = 0; i < got.x.size(); ++i) {
        EXPECT_EQ(got.x[i], want.x[i]) << what << " point " << i;
        if (std::isnan(want.y[i]))
            EXPECT_TRUE(std::isnan(got.y[i])) << what << " point " << i;
        else
            EXPECT_EQ(got.y[i], want.y[i]) << what << " point " << i;
    }
}

} // namespace

TEST(Decimation, DrawsWhatEveryRowWouldShow) {
    const struct {
        const char* what;
        Rows series;
        double x_low, x_high;
        int columns;
        std::function<void(const decimation::Points&)> check;
    } cases[] = {
        {"fewer rows than columns: every row, a missing value as a break",
         rows(5, [](std::size_t i) { return i == 2 ? missing : double(i * i); }), 0, 4, 10,
         [](const decimation::Points& p) {
             EXPECT_EQ(p.x, (std::vector<double>{0, 1, 2, 3, 4}));
             EXPECT_EQ(p.y[4], 16);
             EXPECT_TRUE(std::isnan(p.y[2]));
         }},
        {"a one-row spike and dip survive 100 000 rows on 100 columns",
         rows(100000, [](std::size_t i) { return i == 43210   ? 5.0
                                                 : i == 70001 ? -3.0
                                                              : 0.0; }), 0,
         99999, 100,
         [](const decimation::Points& p) {
             // Four points for each of 100 columns. The window covers every row, so no outside
             // rows are added.
             EXPECT_LE(p.x.size(), 400u);
             EXPECT_EQ(*std::max_element(p.y.begin(), p.y.end()), 5.0);
             EXPECT_EQ(*std::min_element(p.y.begin(), p.y.end()), -3.0);
         }},
        {"a gap of ten rows inside one column breaks the line there",
         rows(100000, [](std::size_t i) { return i >= 50003 && i < 50013 ? missing : 1.0; }), 0,
         99999, 100,
         [](const decimation::Points& p) {
             std::size_t breaks = 0;
             for (std::size_t i = 0; i < p.y.size(); ++i)
                 if (std::isnan(p.y[i])) {
                     // A column is 999.99 wide, so rows 50000 to 50999 share one. Its values are
                     // equal, which leaves points at 50000 and 50999 with the single break between
                     // them.
                     ++breaks;
                     ASSERT_TRUE(i > 0 && i + 1 < p.y.size());
                     EXPECT_LT(p.x[i - 1], 50003);
                     EXPECT_GE(p.x[i + 1], 50013);
                 }
             EXPECT_EQ(breaks, 1u);
         }},
        {"the rows just outside the window reach the plot's edges",
         rows(100000, [](std::size_t i) { return std::sin(i * 0.001); }), 1000.5, 9000.5, 50,
         [](const decimation::Points& p) {
             EXPECT_EQ(p.x.front(), 1000);
             EXPECT_EQ(p.x.back(), 9001);
         }},
        {"a window past the last row draws the last row alone",
         rows(1000, [](std::size_t i) { return double(i); }), 2000, 3000, 100,
         [](const decimation::Points& p) { EXPECT_EQ(p.x, (std::vector<double>{999})); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const decimation::DecimatedSeries series(&c.series.x, &c.series.y);
        const auto points = series.visible(c.x_low, c.x_high, c.columns);
        c.check(points);
        expect_same(points, brute_force(c.series, c.x_low, c.x_high, c.columns), c.what);
    }
}

// A random walk with spikes, runs of missing values and repeated x, over enough rows for
// three levels of summaries, against the same rule read from every row.
TEST(Decimation, EqualsTheMinimumAndMaximumOfEveryRow) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> unit(0, 1);
    Rows s;
    double x = 0, y = 0;
    for (std::size_t i = 0; i < 300000; ++i) {
        x += unit(random) < 0.05 ? 0 : unit(random);
        y += unit(random) - 0.5;
        const double u = unit(random);
        // u picks one of three outcomes: below 0.0002 a run of 1 to 5000 missing rows, from there
        // to 0.0007 a spike of at most 50 either way, otherwise the walk itself. The spike is not
        // added to y, so the next row returns to the walk.
        if (u < 0.0002) {
            for (std::size_t k = 0, run = 1 + std::size_t(unit(random) * 5000); k < run; ++k) {
                s.x.push_back(x += unit(random));
                s.y.push_back(missing);
            }
            continue;
        }
        s.x.push_back(x);
        s.y.push_back(u < 0.0007 ? y + 100 * (unit(random) - 0.5) : y);
    }
    const decimation::DecimatedSeries series(&s.x, &s.y);
    for (int trial = 0; trial < 40; ++trial) {
        double a = unit(random) * x, b = unit(random) * x;
        // Trial 0 reaches past both ends with a single column, so the whole series shrinks to at
        // most four values and the breaks between them.
        if (trial == 0)
            a = -1, b = x + 1;
        const int columns = trial % 4 == 0 ? 1 : trial % 4 == 1 ? 7 : 1500;
        const std::string what = "window " + std::to_string(std::min(a, b)) + " to " +
                                 std::to_string(std::max(a, b)) + " on " + std::to_string(columns);
        expect_same(series.visible(std::min(a, b), std::max(a, b), columns),
                    brute_force(s, std::min(a, b), std::max(a, b), columns), what);
    }
}

TEST(Decimation, ExtendAfterAppendEqualsBuildingAnew) {
    Rows s =
        rows(10000, [](std::size_t i) { return i % 3000 < 10 ? missing : std::cos(i * 0.01); });
    decimation::DecimatedSeries growing(&s.x, &s.y);
    // Appends that end inside a block, fill it, and add whole levels.
    for (std::size_t more : {1u, 63u, 200u, 5000u, 300000u}) {
        for (std::size_t k = 0; k < more; ++k) {
            s.x.push_back(double(s.x.size()));
            s.y.push_back(k == more / 2 ? 50.0 : std::sin(s.x.back() * 0.003));
        }
        // extend takes no arguments: the series reads the vectors whose addresses it was given, so
        // they must outlive it and be grown before this call.
        growing.extend();
        const decimation::DecimatedSeries anew(&s.x, &s.y);
        ASSERT_EQ(growing.rows(), s.x.size());
        for (const auto& [low, high] : {std::pair{0.0, s.x.back()}, std::pair{5000.0, 9000.0}})
            expect_same(growing.visible(low, high, 1500), anew.visible(low, high, 1500),
                        "after " + std::to_string(more) + " more rows");
    }
}
