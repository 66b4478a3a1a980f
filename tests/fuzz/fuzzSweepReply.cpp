// Instrument replies: the first two bytes choose the planned points (0 to 1023) and the
// control status form, the rest is the reply as it came from the port.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "base/sweepLimits.h"
#include "device/replyDecoder.h"

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

// Both arrays keep the planned length whatever the reply held, and a failed decode must leave them
// all zero, so that no half-read data gets out.
void check_shape(const SweepDecode& d, int samples) {
    require(int(d.magnitude.size()) == samples && int(d.phase.size()) == samples);
    require(d.data_lines >= 0 && d.data_lines <= samples);
    if (d.status != DecodeStatus::ok) {
        require(!d.error.empty());
        for (int i = 0; i < samples; ++i)
            require(d.magnitude[i] == 0.0 && d.phase[i] == 0.0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    // The low two bits of the first byte are the high bits of the count: 0x02 and 0x10 give 528.
    // The top bit chooses the form below.
    const int samples = ((data[0] & 0x03) << 8) | data[1];
    const ControlStatusForm form =
        (data[0] & 0x80) ? ControlStatusForm::decimal : ControlStatusForm::integer;
    const std::string_view reply(reinterpret_cast<const char*>(data + 2), size - 2);

    const SweepDecode sweep = reply_decoder::decode_sweep(reply, samples, form);
    check_shape(sweep, samples);
    if (sweep.status == DecodeStatus::ok) {
        // A good reply is its data lines plus one status line, so 10 data lines make 11 pieces.
        require(sweep.pieces <= samples + 1 && sweep.data_lines == sweep.pieces - 1);
        require(reply_decoder::is_valid_utf8(reply));
        if (form == ControlStatusForm::integer)
            require(sweep.status_line.control_status ==
                    std::trunc(sweep.status_line.control_status));
        // The result is dropped: the call only has to survive any register value that was decoded.
        reply_decoder::error_register_lines(sweep.status_line.error_register);
        // Nothing the instrument cannot send gets through to the analysis.
        require(sweep_limits::temperature_fits(sweep.status_line.temperature));
        // Only lines that arrived are checked, as there may be fewer than planned.
        for (int i = 0; i < sweep.data_lines; ++i)
            require(sweep.magnitude[i] >= reply_decoder::magnitude_db(0) &&
                    sweep.magnitude[i] <= reply_decoder::magnitude_db(sweep_limits::kMaxCount) &&
                    sweep.phase[i] >= reply_decoder::phase_deg(0) &&
                    sweep.phase[i] <= reply_decoder::phase_deg(sweep_limits::kMaxCount));
    }
    // The same bytes also go through the section decoder, whatever the sweep decoder made of them.
    check_shape(reply_decoder::decode_section(reply, samples), samples);
    reply_decoder::firmware_version_text(reply);
    return 0;
}
