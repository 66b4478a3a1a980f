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
class DecimatedSeries {
public:
    DecimatedSeries(const std::vector<double>* x, const std::vector<double>* y);

    // Takes in the rows appended since the last call (or construction).
    void extend();

    // The points to draw for x in [x_low, x_high] on `columns` pixel columns: every row when
    // there are no more rows than columns, otherwise per column its first, smallest, largest
    // and last value in row order, plus the nearest row outside each end so the line reaches
    // the plot's edges. Two points are joined only when no row between them lacks a value
    // (y NaN); otherwise a NaN point separates them.
    Points visible(double x_low, double x_high, int columns) const;

    std::size_t rows() const { return _rows_taken; }

private:
    // Summaries of blocks of rows, built once, so a query over ten million rows reads a few
    // thousand summaries instead of every row. Level 0 summarises kFanout rows, each further
    // level kFanout blocks of the level below.
    struct Block {
        double min = 0, max = 0;
        std::size_t min_row = 0, max_row = 0;
        bool values = false; // a row with a value
        bool gap = false;    // a row without one
    };
    static constexpr std::size_t kFanout = 64;

    // The rows [from, to) as whole blocks where they fit and single rows at the ends, in
    // row order: (level, index) for a block, (-1, row) for a row.
    struct Piece {
        int level;
        std::size_t index;
    };
    void pieces(std::size_t from, std::size_t to, std::vector<Piece>& out) const;
    Block summary(const Piece& piece) const;
    Block summary(std::size_t from, std::size_t to) const;
    // The first (or last) row in [from, to) with a value; `to` when there is none.
    std::size_t first_value(std::size_t from, std::size_t to, std::vector<Piece>& scratch) const;
    std::size_t last_value(std::size_t from, std::size_t to, std::vector<Piece>& scratch) const;
    // The rows a block of `level` summarises.
    static std::size_t span(int level) { return kSpans[std::size_t(level)]; }
    static constexpr std::size_t kSpans[] = {kFanout, kFanout* kFanout, kFanout* kFanout* kFanout,
                                             kFanout* kFanout* kFanout* kFanout,
                                             kFanout* kFanout* kFanout* kFanout* kFanout};

    const std::vector<double>* _x;
    const std::vector<double>* _y;
    std::vector<std::vector<Block>> _levels;
    std::size_t _rows_taken = 0;
};

} // namespace decimation
