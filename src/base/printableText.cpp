#include "base/printableText.h"

namespace {

// The length of the UTF-8 sequence at `i` and its code point; 0 when the bytes there are no
// whole, valid sequence.
std::size_t sequence_at(std::string_view text, std::size_t i, char32_t& code) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    if (lead >= 0xc2 && lead <= 0xdf) {
        length = 2;
        code = lead & 0x1f;
    } else if (lead >= 0xe0 && lead <= 0xef) {
        length = 3;
        code = lead & 0x0f;
    } else if (lead >= 0xf0 && lead <= 0xf4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (i + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(text[i + k]);
        if ((next & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3f);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool invalid = code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff);
    return overlong || invalid ? 0 : length;
}

} // namespace

std::string printable_text(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x80) {
            if (byte == '\t' || byte == '\n' || byte == '\r')
                out += ' ';
            else
                out += byte < 0x20 || byte == 0x7f ? '?' : char(byte);
            ++i;
            continue;
        }
        char32_t code = 0;
        const std::size_t length = sequence_at(text, i, code);
        // A byte that starts no valid sequence is shown as '?': a lone 0x9b is a terminal's CSI.
        if (length == 0 || (code >= 0x80 && code <= 0x9f))
            out += '?';
        else
            out.append(text.substr(i, length));
        i += length == 0 ? 1 : length;
    }
    return out;
}
