/*
 * Keeps the values in a circular store that is filled backwards, so that reading forward from
 * _head goes from newest to oldest. Readers unroll or index from _head, and _size tells how many
 * of those places hold appended values.
 */
#include "base/ringBuffer.h"

#include <algorithm>
#include <limits>

#include "base/numberText.h"

RingBuffer::RingBuffer(std::size_t size_max)
    : _size_max(size_max), _data(size_max, std::numeric_limits<double>::quiet_NaN()) {}

void RingBuffer::append(double value) {
    if (_size_max == 0)
        return; // nothing can be held; the value is dropped
    // Adding the capacity before subtracting 1 keeps the unsigned index from wrapping below zero:
    // with capacity 3, _head goes 0, 2, 1, 0.
    _head = (_head + _size_max - 1) % _size_max;
    _data[_head] = value;
    if (_size < _size_max)
        ++_size;
}

double RingBuffer::operator[](std::size_t i) const {
    // Needs a capacity above 0; an index at or past the capacity wraps round to newer values.
    return _data[(_head + i) % _size_max];
}

std::vector<double> RingBuffer::get_all() const {
    std::vector<double> out(_size_max);
    // The stretch from _head to the end holds the newer values, so it is copied ahead of the
    // stretch before _head.
    std::copy(_data.begin() + std::ptrdiff_t(_head), _data.end(), out.begin());
    std::copy(_data.begin(), _data.begin() + std::ptrdiff_t(_head),
              out.begin() + std::ptrdiff_t(_size_max - _head));
    return out;
}

std::vector<double> RingBuffer::get_partial() const {
    std::vector<double> all = get_all();
    // Unwritten places come last in newest-first order, so cutting the tail leaves the written
    // ones.
    all.resize(_size);
    return all;
}

static std::string list_text(const std::vector<double>& values) {
    std::string out = "[";
    for (std::size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ' ';
        out += number_text::shortest(values[i]);
    }
    return out + "]";
}

std::string RingBuffer::to_string() const {
    std::vector<double> all = get_all();
    std::vector<double> partial = get_partial();
    const std::string newest_first = list_text(all);
    std::reverse(all.begin(), all.end());
    std::reverse(partial.begin(), partial.end());
    return newest_first + "\t" + std::to_string(_size) + "\t" + list_text(all) + "\t" +
           list_text(partial);
}
