// Channel frames from the socket: the stream is cut into pieces at fuzzed places, and every
// frame handed out must encode back to the very bytes it came from.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "run/channelFrames.h"

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1)
        return 0;
    const std::size_t piece = 1 + data[0] % 64; // bytes per read from the socket
    const char* stream = reinterpret_cast<const char*>(data + 1);
    const std::size_t length = size - 1;

    FrameDecoder decoder;
    std::string encoded;
    for (std::size_t at = 0; at < length; at += piece) {
        const std::size_t n = length - at < piece ? length - at : piece;
        decoder.feed(stream + at, n);
        while (const auto frame = decoder.next()) {
            require(std::size_t(frame->channel) < kChannelCount);
            encoded += encode_frame(frame->channel, frame->element);
            if (frame->element.size() == 2 && frame->element[0].size() == 6 &&
                frame->element[1].size() == 6)
                status_record(frame->element);
        }
    }
    require(encoded.size() <= length);
    require(encoded == std::string(stream, encoded.size()));
    return 0;
}
