#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A fixed-capacity series of doubles kept newest first. Places never written hold NaN,
// so a curve of a buffer that has not filled yet has gaps at its old end and its mean is NaN.
class RingBuffer {
public:
    explicit RingBuffer(std::size_t size_max = 0);

    // The new value becomes index 0; the oldest value falls off once the buffer is full.
    void append(double value);

    // The whole storage, newest first, NaN where never written; a snapshot.
    std::vector<double> get_all() const;
    // Only the places written so far, newest first; a snapshot.
    std::vector<double> get_partial() const;
    // Index 0 is the newest value.
    double operator[](std::size_t i) const;

    std::size_t size() const { return _size; }
    std::size_t size_max() const { return _size_max; }
    // A full buffer stops counting its appends.
    bool is_full() const { return _size == _size_max; }

    // Diagnostics: storage, size, storage oldest first, written part oldest first.
    std::string to_string() const;

private:
    std::size_t _size_max;
    std::size_t _size = 0;
    std::vector<double> _data; // circular; _head is the position of the newest value
    std::size_t _head = 0;
};
