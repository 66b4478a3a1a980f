/*
 * Turns channel elements into length-prefixed byte frames and back. The sender builds a frame with
 * encode_frame; the receiver passes whatever bytes arrive to FrameDecoder::feed and calls next
 * until it returns nothing. An empty answer means either an unfinished frame or a corrupt stream,
 * and corrupt() tells them apart. Once set, the corrupt flag stays set, since a wrong length
 * leaves no way to find the next frame's start.
 */
#include "run/channelFrames.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {

// A frame larger than this is no frame of ours: the largest element, a calibration sweep
// of 100001 values, is about 800 kB; five curves and axes of a multiscan about 1.5 MB.
constexpr std::uint32_t kMaxPayload = 64u * 1024u * 1024u;

template <class T> void put(std::string& out, T value) {
    char bytes[sizeof(T)];
    std::memcpy(bytes, &value, sizeof(T));
    out.append(bytes, sizeof(T));
}

// Copies the bytes because a value inside a frame may lie at an address not aligned for its type.
template <class T> T get(const char* p) {
    T value;
    std::memcpy(&value, p, sizeof(T));
    return value;
}

} // namespace

Element status_element(const StatusRecord& record) {
    std::vector<double> values(record.size()), present(record.size());
    for (std::size_t i = 0; i < record.size(); ++i) {
        values[i] = record[i] ? *record[i] : std::numeric_limits<double>::quiet_NaN();
        present[i] = record[i] ? 1.0 : 0.0;
    }
    return {values, present};
}

StatusRecord status_record(const Element& element) {
    StatusRecord record{};
    // Any other shape gives a record with all slots absent. Shorter arrays leave the slots beyond
    // their end absent.
    if (element.size() != 2)
        return record;
    for (std::size_t i = 0; i < record.size() && i < element[0].size() && i < element[1].size();
         ++i)
        if (element[1][i] != 0.0)
            record[i] = element[0][i];
    return record;
}

std::string encode_frame(ChannelId channel, const Element& element) {
    // The channel byte and the array count; the length prefix does not count itself. One array of
    // two doubles gives 5 + 4 + 16 = 25, so the frame is 29 bytes.
    std::size_t payload = 1 + 4;
    for (const auto& array : element)
        payload += 4 + array.size() * sizeof(double);
    std::string out;
    out.reserve(4 + payload);
    put<std::uint32_t>(out, std::uint32_t(payload));
    put<std::uint8_t>(out, std::uint8_t(channel));
    put<std::uint32_t>(out, std::uint32_t(element.size()));
    for (const auto& array : element) {
        put<std::uint32_t>(out, std::uint32_t(array.size()));
        out.append(reinterpret_cast<const char*>(array.data()), array.size() * sizeof(double));
    }
    return out;
}

void FrameDecoder::feed(const char* data, std::size_t size) {
    // Waiting until about half the buffer is consumed keeps the bytes moved by erase in proportion
    // to those already read.
    if (_pos > 0 && _pos >= _buffer.size() / 2) {
        _buffer.erase(0, _pos); // keep the buffer from growing with consumed frames
        _pos = 0;
    }
    _buffer.append(data, size);
}

std::optional<Frame> FrameDecoder::next() {
    if (_corrupt || _buffer.size() - _pos < 4)
        return std::nullopt;
    const char* p = _buffer.data() + _pos;
    const std::uint32_t payload = get<std::uint32_t>(p);
    // 5 bytes are the channel and array count of an empty element. The upper limit stops a garbled
    // length from making the decoder collect bytes for a frame that never completes.
    if (payload < 5 || payload > kMaxPayload) {
        _corrupt = true;
        return std::nullopt;
    }
    if (_buffer.size() - _pos - 4 < payload)
        return std::nullopt;

    const char* q = p + 4;
    const char* end = q + payload;
    const auto channel = get<std::uint8_t>(q);
    const auto arrays = get<std::uint32_t>(q + 1);
    q += 5;
    if (channel >= kChannelCount) {
        _corrupt = true;
        return std::nullopt;
    }
    Frame frame{ChannelId(channel), {}};
    for (std::uint32_t a = 0; a < arrays; ++a) {
        if (end - q < 4) {
            _corrupt = true;
            return std::nullopt;
        }
        const auto count = get<std::uint32_t>(q);
        q += 4;
        // Compared in 64 bits so that a large count cannot wrap, and before the vector is
        // allocated to that count.
        if (std::uint64_t(end - q) < std::uint64_t(count) * sizeof(double)) {
            _corrupt = true;
            return std::nullopt;
        }
        std::vector<double> values(count);
        if (count > 0) // an empty array has no storage to copy into
            std::memcpy(values.data(), q, count * sizeof(double));
        q += count * sizeof(double);
        frame.element.push_back(std::move(values));
    }
    if (q != end) {
        _corrupt = true;
        return std::nullopt;
    }
    // Moves on only after the whole frame has been read; an unfinished one is parsed again from
    // its length at the next call.
    _pos += 4 + payload;
    return frame;
}
