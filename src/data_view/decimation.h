#pragma once

#include <cstddef>
#include <vector>

// What a plot of a long series needs to draw: per pixel column of the visible range, the
// smallest and the largest value (in the order they occur), so a day of every-sample rows
// draws as fast as a minute and no spike is lost. No Qt.
namespace decimation {

struct Points {
    std::vector<double> x;
    std::vector<double> y; // NaN between points that must not be joined (a gap in the data)
};

// One series over rising x (relative or clock time). It keeps pointers to the caller's
// vectors, which must outlive it; after rows were appended to them, `extend` takes them in.
class Series {
public:
    Series(const std::vector<double>* x, const std::vector<double>* y);

    // Takes in the rows appended since the last call (or construction).
    void extend();

    // The points to draw for x in [x_low, x_high] on `columns` pixel columns: every row when
    // there are fewer rows than columns, otherwise at most about four points per column
    // (first, smallest, largest, last), plus the nearest row outside each end so the line
    // reaches the plot's edges. Values that are not numbers break the line.
    Points visible(double x_low, double x_high, int columns) const;

    std::size_t rows() const;

private:
    const std::vector<double>* _x;
    const std::vector<double>* _y;
    // Summaries of blocks of rows, built once, so a query over ten million rows reads a few
    // thousand summaries instead of every row.
    struct Block {
        double min = 0, max = 0;
        std::size_t min_row = 0, max_row = 0;
        bool any = false;
    };
    std::vector<std::vector<Block>> _levels;
    std::size_t _rows_taken = 0;
};

} // namespace decimation
