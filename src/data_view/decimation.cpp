#include "data_view/decimation.h"

#include <algorithm>
#include <cmath>

namespace decimation {

// Every row of the range, without block summaries: enough to draw small files.

Series::Series(const std::vector<double>* x, const std::vector<double>* y) : _x(x), _y(y) {
    extend();
}

void Series::extend() {
    _rows_taken = std::min(_x->size(), _y->size());
}

std::size_t Series::rows() const {
    return _rows_taken;
}

Points Series::visible(double x_low, double x_high, int) const {
    Points p;
    std::size_t first = _rows_taken, last = 0;
    for (std::size_t r = 0; r < _rows_taken; ++r)
        if ((*_x)[r] >= x_low && (*_x)[r] <= x_high) {
            first = std::min(first, r);
            last = r;
        }
    if (first == _rows_taken)
        return p;
    // One row beyond each end, so the line reaches the plot's edges.
    if (first > 0)
        --first;
    if (last + 1 < _rows_taken)
        ++last;
    for (std::size_t r = first; r <= last; ++r) {
        p.x.push_back((*_x)[r]);
        p.y.push_back((*_y)[r]);
    }
    return p;
}

} // namespace decimation
