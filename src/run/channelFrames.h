#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The eleven one-way channels from an acquisition process to its Worker.
enum class ChannelId : std::uint8_t {
    queue1 = 0,
    queue2,
    queue3,
    queue4,
    queue5,
    queue6,
    queue_F_multi,
    queue_D_multi,
    queue_A_multi,
    queue_P_multi,
    queue_fit, // each analysed sweep's fitted resonance
};
inline constexpr std::size_t kChannelCount = 11;

// One channel element: one or more arrays of doubles, copied at the put.
using Element = std::vector<std::vector<double>>;

// The six slots of a status record; a slot may be absent, which is not the same as 0.
using StatusRecord = std::array<std::optional<double>, 6>;

// Status records travel as two arrays: the values (NaN where absent) and presence flags.
Element status_element(const StatusRecord& record);
StatusRecord status_record(const Element& element);

// Frames on the socket: a 32-bit payload length, the channel id, the number of arrays,
// then per array its 32-bit length and its doubles, all in the host's byte order (both
// ends run on the same machine).
std::string encode_frame(ChannelId channel, const Element& element);

struct Frame {
    ChannelId channel;
    Element element;
};

// Collects bytes as they arrive and hands out complete frames in arrival order.
class FrameDecoder {
public:
    void feed(const char* data, std::size_t size);
    // The next complete frame; nothing when the rest has not arrived yet.
    std::optional<Frame> next();
    // True once the stream held bytes that are no frame: nothing after them is trusted.
    bool corrupt() const { return _corrupt; }

private:
    std::string _buffer;
    std::size_t _pos = 0;
    bool _corrupt = false;
};

// The one message from the parent to the child: leave the acquisition loop.
inline constexpr char kExitEvent = 'X';
