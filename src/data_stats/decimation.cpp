/*
 * Thins a long series to a few points per pixel column by way of a tree of min/max summaries, 64
 * children to a block. extend builds the tree from the bottom up and must run after rows are
 * appended, since queries see just the rows it has taken in. visible cuts the x range into columns
 * by binary search, so x has to be rising, and asks summary for the extremes of each column. The
 * searches for a first or last value walk down the same tree past missing values. A final pass
 * puts NaN points where the line must break.
 */
#include "data_stats/decimation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace decimation {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

DecimatedSeries::DecimatedSeries(const std::vector<double>* x, const std::vector<double>* y)
    : _x(x), _y(y) {
    extend();
}

namespace {

// `into` followed by `next` in row order; ties keep the earlier row.
template <class Summary> void merge(Summary& into, const Summary& next) {
    if (next.values) {
        // An empty summary has min 0, which is not a value, so the first value is taken without
        // comparing.
        if (!into.values || next.min < into.min) {
            into.min = next.min;
            into.min_row = next.min_row;
        }
        if (!into.values || next.max > into.max) {
            into.max = next.max;
            into.max_row = next.max_row;
        }
        // Set after both comparisons, as each needs to know whether `into` had a value before.
        into.values = true;
    }
    into.gap = into.gap || next.gap;
}

} // namespace

void DecimatedSeries::extend() {
    // A row counts once both vectors have it, so one may be filled ahead of the other.
    const std::size_t rows = std::min(_x->size(), _y->size());
    if (rows <= _rows_taken)
        return;
    // The last block may have been partial: it and everything after it is summed anew, and
    // so are the blocks above them.
    std::size_t from = _rows_taken / kFanout;
    // With 100 rows taken, `from` is 1: block 0 is full and stays, block 1 held rows 64 to 99 and
    // is rebuilt.
    if (_levels.empty())
        _levels.emplace_back();
    _levels[0].resize((rows + kFanout - 1) / kFanout);
    for (std::size_t b = from; b < _levels[0].size(); ++b) {
        Block block;
        for (std::size_t r = b * kFanout; r < std::min(rows, (b + 1) * kFanout); ++r)
            merge(block, summary(Piece{-1, r}));
        _levels[0][b] = block;
    }
    for (std::size_t level = 0; _levels[level].size() > 1 && level + 1 < std::size(kSpans);
         ++level) {
        // The new level is added before the references below are taken, since growing _levels
        // could leave them dangling.
        if (_levels.size() == level + 1)
            _levels.emplace_back();
        const std::vector<Block>& below = _levels[level];
        std::vector<Block>& above = _levels[level + 1];
        from /= kFanout;
        above.resize((below.size() + kFanout - 1) / kFanout);
        for (std::size_t b = from; b < above.size(); ++b) {
            Block block;
            for (std::size_t c = b * kFanout; c < std::min(below.size(), (b + 1) * kFanout); ++c)
                merge(block, below[c]);
            above[b] = block;
        }
    }
    _rows_taken = rows;
}

void DecimatedSeries::pieces(std::size_t from, std::size_t to, std::vector<Piece>& out) const {
    out.clear();
    std::size_t row = from;
    while (row < to) {
        // A block is used just when it starts at `row` and ends by `to`. For [60, 4200) that gives
        // rows 60 to 63, level 0 blocks 1 to 64, then rows 4160 to 4199.
        if (row % kFanout != 0 || row + kFanout > to) {
            out.push_back({-1, row++});
            continue;
        }
        int level = 0;
        while (std::size_t(level + 1) < _levels.size() && row % span(level + 1) == 0 &&
               row + span(level + 1) <= to)
            ++level;
        out.push_back({level, row / span(level)});
        row += span(level);
    }
}

DecimatedSeries::Block DecimatedSeries::summary(const Piece& piece) const {
    if (piece.level >= 0)
        return _levels[std::size_t(piece.level)][piece.index];
    Block block;
    const double v = (*_y)[piece.index];
    block.gap = std::isnan(v);
    block.values = !block.gap;
    block.min = block.max = v;
    block.min_row = block.max_row = piece.index;
    return block;
}

// Takes the same steps as pieces but merges as it goes, so no list is needed for each column
// drawn.
DecimatedSeries::Block DecimatedSeries::summary(std::size_t from, std::size_t to) const {
    // The rows at the ends one by one, whole blocks of the highest level that fits between.
    const double* y = _y->data();
    Block block;
    std::size_t row = from;
    while (row < to) {
        if (row % kFanout != 0 || row + kFanout > to) {
            const double v = y[row];
            if (std::isnan(v)) {
                block.gap = true;
            } else {
                if (!block.values || v < block.min) {
                    block.min = v;
                    block.min_row = row;
                }
                if (!block.values || v > block.max) {
                    block.max = v;
                    block.max_row = row;
                }
                block.values = true;
            }
            ++row;
            continue;
        }
        int level = 0;
        while (std::size_t(level + 1) < _levels.size() && row % span(level + 1) == 0 &&
               row + span(level + 1) <= to)
            ++level;
        merge(block, _levels[std::size_t(level)][row / span(level)]);
        row += span(level);
    }
    return block;
}

std::size_t DecimatedSeries::first_value(std::size_t from, std::size_t to,
                                         std::vector<Piece>& scratch) const {
    pieces(from, to, scratch);
    for (Piece piece : scratch) {
        if (!summary(piece).values)
            continue;
        // Down to the first child block with a value, then to its first row with one.
        while (piece.level >= 0) {
            const std::size_t first = piece.index * kFanout;
            Piece child{piece.level - 1, first};
            // No bound is needed: the parent's summary says that one of its children has a value.
            while (!summary(child).values)
                ++child.index;
            piece = child;
        }
        return piece.index;
    }
    return to;
}

std::size_t DecimatedSeries::last_value(std::size_t from, std::size_t to,
                                        std::vector<Piece>& scratch) const {
    pieces(from, to, scratch);
    for (auto it = scratch.rbegin(); it != scratch.rend(); ++it) {
        Piece piece = *it;
        if (!summary(piece).values)
            continue;
        while (piece.level >= 0) {
            // The last block of a level may have fewer than 64 children. With 100 rows, block 1 of
            // level 0 ends at row 99, not 127.
            const std::size_t count =
                piece.level == 0 ? _rows_taken : _levels[std::size_t(piece.level - 1)].size();
            Piece child{piece.level - 1, std::min(count, (piece.index + 1) * kFanout) - 1};
            while (!summary(child).values)
                --child.index;
            piece = child;
        }
        return piece.index;
    }
    return to;
}

Points DecimatedSeries::visible(double x_low, double x_high, int columns) const {
    Points points;
    const std::size_t n = _rows_taken;
    // Written as a negation so that a NaN limit also gives no points.
    if (n == 0 || columns <= 0 || !(x_high >= x_low))
        return points;
    const double* x = _x->data();
    const double* y = _y->data();
    const std::size_t lo = std::size_t(std::lower_bound(x, x + n, x_low) - x);
    const std::size_t hi = std::size_t(std::upper_bound(x, x + n, x_high) - x);

    std::vector<std::size_t> rows;
    if (lo > 0)
        rows.push_back(lo - 1);
    std::vector<Piece> scratch;
    if (hi - lo <= std::size_t(columns)) {
        for (std::size_t r = lo; r < hi; ++r)
            rows.push_back(r);
    } else {
        const double width = (x_high - x_low) / columns;
        std::size_t from = lo;
        for (int c = 0; c < columns && from < hi; ++c) {
            // The last column ends at `hi` itself, so rounding in the column edges can't leave out
            // the final rows. If the range has zero width, that column takes all the rows.
            const std::size_t to =
                c + 1 == columns
                    ? hi
                    : std::size_t(std::lower_bound(x + from, x + hi, x_low + (c + 1) * width) - x);
            if (to == from)
                continue;
            const std::size_t first = std::isnan(y[from]) ? first_value(from, to, scratch) : from;
            if (first < to) {
                const std::size_t last =
                    std::isnan(y[to - 1]) ? last_value(from, to, scratch) : to - 1;
                const Block s = summary(first, last + 1);
                // Sorting puts the picks in row order and repeats side by side: first 10, smallest
                // 14, largest 10, last 20 gives rows 10, 14, 20.
                std::size_t picked[4] = {first, s.min_row, s.max_row, last};
                std::sort(picked, picked + 4);
                for (std::size_t r : picked)
                    if (rows.empty() || rows.back() != r)
                        rows.push_back(r);
            }
            from = to;
        }
    }
    if (hi < n)
        rows.push_back(hi);
    if (rows.empty())
        return points;

    // Rows left out between two points may lack a value: then the line breaks there.
    const bool gaps = summary(rows.front(), rows.back() + 1).gap;
    points.x.reserve(rows.size() + 8);
    points.y.reserve(rows.size() + 8);
    std::size_t previous = n; // the last row drawn with a value; n: none
    for (std::size_t r : rows) {
        // `gaps` spares the query for each pair when the whole span has no NaN. If rows 10 and 20
        // are drawn and row 15 is NaN, a NaN point goes in at the x of row 10.
        if (gaps && previous < n && r > previous + 1 && !std::isnan(y[r]) &&
            summary(previous + 1, r).gap) {
            points.x.push_back(x[previous]);
            points.y.push_back(kNaN);
        }
        points.x.push_back(x[r]);
        points.y.push_back(y[r]);
        // A row drawn as NaN breaks the line itself, so the next row needs no extra point.
        previous = std::isnan(y[r]) ? n : r;
    }
    return points;
}

} // namespace decimation
