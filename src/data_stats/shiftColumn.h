#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

// A loaded column seen as (value - reference) * scale, row by row, without a copy: the shifts
// the viewer plots and compares are read straight from the table's absolute values. With a
// reference of 0 and a scale of 1 it reads the values exactly as stored. A column without
// values (an overtone the file lacks) reads NaN in every row.
class ShiftColumn {
public:
    ShiftColumn() = default;
    ShiftColumn(const std::vector<double>* values, double reference = 0, double scale = 1)
        : _values(values), _rows(values ? values->size() : 0), _reference(reference),
          _scale(scale) {}
    // `rows` rows without a value.
    static ShiftColumn missing(std::size_t rows) {
        ShiftColumn c;
        c._rows = rows;
        return c;
    }

    std::size_t size() const { return _values ? _values->size() : _rows; }
    bool empty() const { return size() == 0; }
    double operator[](std::size_t row) const {
        return _values ? of((*_values)[row]) : std::nan("");
    }
    // The shift of a stored value.
    double of(double value) const { return (value - _reference) * _scale; }

    // The stored column, nullptr for one without values.
    const std::vector<double>* source() const { return _values; }
    double reference() const { return _reference; }
    double scale() const { return _scale; }

    std::vector<double> values() const {
        std::vector<double> out(size());
        for (std::size_t r = 0; r < out.size(); ++r)
            out[r] = (*this)[r];
        return out;
    }
    // Equal row by row, NaN equal to NaN.
    friend bool operator==(const ShiftColumn& column, const std::vector<double>& other) {
        if (column.size() != other.size())
            return false;
        for (std::size_t r = 0; r < other.size(); ++r) {
            const double v = column[r];
            if (!(v == other[r] || (std::isnan(v) && std::isnan(other[r]))))
                return false;
        }
        return true;
    }

private:
    const std::vector<double>* _values = nullptr;
    std::size_t _rows = 0;
    double _reference = 0, _scale = 1;
};
