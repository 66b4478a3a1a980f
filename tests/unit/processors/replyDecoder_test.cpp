/*
 * Feeds hand-written instrument replies to the decoder and checks the arrays, the status line and
 * the reason for a refusal. A reply is split at LF into pieces: data lines of two converter
 * counts, then one status line. decode_sweep reads both kinds, while decode_section leaves the
 * content of the status line alone. Accepted data fills the slots from the front and leaves the
 * rest at zero; a refused reply leaves all slots at zero, so no partial sweep can pass for a
 * measurement.
 */
#include "device/replyDecoder.h"

#include "linkFakes.h"

#include <gtest/gtest.h>

namespace {

using reply_decoder::decode_section;
using reply_decoder::decode_sweep;

// An empty vector passes too, so callers check the size as well.
bool all_zero(const std::vector<double>& values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return v == 0.0; });
}

TEST(ReplyDecoder, ConvertsCountsToDecibelsAndDegrees) {
    // Mid-scale: 1.65 V; magnitude (0.825 - 0.9) / 0.03, phase (1.1 - 0.9) / 0.01.
    EXPECT_NEAR(reply_decoder::magnitude_db(2048), -2.5, 1e-12);
    // The scale is 3.3 V over 4096 steps: 2048 gives 1.65 V, which is halved for the magnitude and
    // divided by 1.5 for the phase.
    EXPECT_NEAR(reply_decoder::phase_deg(2048), 20.0, 1e-12);
    EXPECT_NEAR(reply_decoder::magnitude_db(0), -30.0, 1e-12);
    // The bare conversion takes 4096, one past the highest count a reply may hold: 3.3 / 1.5 is
    // 2.2, and (2.2 - 0.9) / 0.01 is 130.
    EXPECT_NEAR(reply_decoder::phase_deg(4096), 130.0, 1e-12);

    const SweepDecode d =
        decode_sweep("2048;2048\n0;4095\n25.5;2;0;s", 2, ControlStatusForm::integer);
    ASSERT_EQ(d.status, DecodeStatus::ok);
    EXPECT_EQ(d.magnitude, (std::vector<double>{reply_decoder::magnitude_db(2048),
                                                reply_decoder::magnitude_db(0)}));
    EXPECT_EQ(d.phase, (std::vector<double>{reply_decoder::phase_deg(2048),
                                            reply_decoder::phase_deg(4095)}));
    EXPECT_EQ(d.status_line.temperature, 25.5);
    EXPECT_EQ(d.status_line.control_status, 2.0);
    // Two data lines and the status line make three pieces.
    EXPECT_EQ(d.pieces, 3);
}

// A reply may have fewer data lines than samples, and fields after the needed ones are ignored on
// data and status lines alike. With the status line alone, the decode still succeeds with no data
// lines.
TEST(ReplyDecoder, AcceptedReplyShapes) {
    const int samples = 8;
    const struct {
        const char* name;
        std::string reply;
        int data_lines;
    } cases[] = {
        {"well formed", make_reply(samples), samples},
        {"three lines fewer", make_reply(samples - 3), samples - 3},
        {"CR before LF", make_reply(samples, "25.0;1;0;s", "\r\n"), samples},
        {"extra fields", "1000;2000;77;x\n1001;2001;\n25.0;1;0;s;more", 2},
        {"UTF-8 in an ignored field",
         "1000;2000;\xc2\xb0"
         "C\n25.0;1;0;s",
         1},
        {"status only", "25.0;1;0;s", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SweepDecode d = decode_sweep(c.reply, samples, ControlStatusForm::integer);
        ASSERT_EQ(d.status, DecodeStatus::ok) << d.error;
        // The arrays have the planned length however short the reply is, so callers can index them
        // by sample. The sizes are asserted first because the loop below reads every slot.
        ASSERT_EQ(d.magnitude.size(), std::size_t(samples));
        ASSERT_EQ(d.phase.size(), std::size_t(samples));
        EXPECT_EQ(d.data_lines, c.data_lines);
        for (int i = 0; i < samples; ++i) {
            if (i < c.data_lines) {
                EXPECT_EQ(d.magnitude[i], reply_decoder::magnitude_db(1000 + i)) << i;
                EXPECT_EQ(d.phase[i], reply_decoder::phase_deg(2000 + i)) << i;
            } else {
                EXPECT_EQ(d.magnitude[i], 0.0) << "missing slot " << i;
                EXPECT_EQ(d.phase[i], 0.0) << "missing slot " << i;
            }
        }
    }
}

// At most samples + 1 pieces are allowed, which is 9 here. Ten data lines and a status line make
// 11, and a trailing LF after a full reply adds an empty tenth piece. The piece count is reported
// for refusals of every kind. Text that is no number is told apart from a number that cannot be
// true.
TEST(ReplyDecoder, RejectedRepliesLeaveZeroArrays) {
    const int samples = 8;
    const struct {
        const char* name;
        std::string reply;
        DecodeStatus status;
        int pieces;
    } cases[] = {
        {"samples + 3 pieces", make_reply(samples + 2), DecodeStatus::too_long, samples + 3},
        {"samples + 2 pieces", make_reply(samples + 1), DecodeStatus::too_long, samples + 2},
        {"trailing LF after the end mark", make_reply(samples) + "\n", DecodeStatus::too_long,
         samples + 2},
        {"reading not a number", "1000;2000\n10x0;2001\n25.0;1;0;s", DecodeStatus::not_convertible,
         3},
        {"one field", "1000;2000\n1001\n25.0;1;0;s", DecodeStatus::not_convertible, 3},
        {"empty data line", "1000;2000\n\n25.0;1;0;s", DecodeStatus::not_convertible, 3},
        {"status two fields", "1000;2000\n25.0;1s", DecodeStatus::not_convertible, 2},
        {"temperature not a number", "1000;2000\nhot;1;0;s", DecodeStatus::not_convertible, 2},
        {"register not an integer", "1000;2000\n25.0;1;0.5;s", DecodeStatus::not_convertible, 2},
        {"invalid UTF-8", "1000;2000;\xff\n25.0;1;0;s", DecodeStatus::not_convertible, 2},
        // Numbers the instrument cannot send: a 12-bit converter, a sensor on a cell.
        {"magnitude past 12 bits", "1000;2000\n99999;2001\n25.0;1;0;s", DecodeStatus::impossible,
         3},
        {"phase past 12 bits", "1000;4096\n25.0;1;0;s", DecodeStatus::impossible, 2},
        {"negative reading", "-1;2000\n25.0;1;0;s", DecodeStatus::impossible, 2},
        {"reading not finite", "1000;nan\n25.0;1;0;s", DecodeStatus::impossible, 2},
        {"temperature nan", "1000;2000\nnan;1;0;s", DecodeStatus::impossible, 2},
        {"temperature 1e308", "1000;2000\n1e308;1;0;s", DecodeStatus::impossible, 2},
        {"temperature -inf", "1000;2000\n-inf;1;0;s", DecodeStatus::impossible, 2},
        {"temperature below any sensor", "1000;2000\n-300.0;1;0;s", DecodeStatus::impossible, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The decimal form loosens the control status field alone: the register value 0.5 is still
        // refused.
        const SweepDecode d = decode_sweep(c.reply, samples, ControlStatusForm::decimal);
        EXPECT_EQ(d.status, c.status);
        EXPECT_EQ(d.pieces, c.pieces);
        EXPECT_EQ(d.magnitude.size(), std::size_t(samples));
        // Several cases begin with a good data line, so this also shows that values decoded before
        // the fault are not left behind.
        EXPECT_TRUE(all_zero(d.magnitude));
        EXPECT_TRUE(all_zero(d.phase));
        EXPECT_FALSE(d.error.empty());
    }
}

// The reason names what was impossible, for the console line and the log.
TEST(ReplyDecoder, ImpossibleValuesAreNamed) {
    const struct {
        std::string reply;
        const char* error;
    } cases[] = {
        {"1000;2000\n99999;2001\n25.0;1;0;s",
         "data line 1 reads 99999.0, outside the converter's 0..4095"},
        {"1000;2000\nnan;1;0;s", "temperature nan C is no sensor reading (-100.0..250.0 C)"},
        {"1000;2000\n1e308;1;0;s", "temperature 1e+308 C is no sensor reading"},
    };
    for (const auto& c : cases) {
        const SweepDecode d = decode_sweep(c.reply, 4, ControlStatusForm::integer);
        EXPECT_EQ(d.status, DecodeStatus::impossible);
        EXPECT_NE(d.error.find(c.error), std::string::npos) << d.error;
    }
    // The edges are readings like any other.
    EXPECT_EQ(decode_sweep("0;4095\n4095;0\n-100;1;0;s", 2, ControlStatusForm::integer).status,
              DecodeStatus::ok);
    // Both temperature limits are inclusive: -100 passes above and 250 here.
    EXPECT_EQ(decode_sweep("0;0\n250;1;0;s", 1, ControlStatusForm::integer).status,
              DecodeStatus::ok);
}

// The byte bound cuts a flood, never a reply: the widest well-formed reply of a full-size plan,
// and one with the two surplus lines the piece count refuses by its own reason, fit in it.
TEST(ReplyDecoder, ByteBoundHoldsTheWidestReplyOfThePlan) {
    // Each data line below is 20 bytes with its CR LF and the status line is 18, so one sample
    // with two surplus lines needs 3 * 20 + 18 = 78 bytes. The larger plans check that the bound
    // grows with the sample count.
    for (const int samples : {1, 18001, 100001}) {
        SCOPED_TRACE(samples);
        std::string widest;
        for (int i = 0; i < samples + 2; ++i)
            widest += "4095.0;4095.0;4095\r\n";
        widest += "-99.99;2.0;65535;s";
        EXPECT_LE(widest.size(), reply_decoder::max_reply_bytes(samples));
        // The bound must also stay low enough to stop endless input: for one sample it has to be
        // under 64 + 8192 = 8256 bytes.
        EXPECT_LT(reply_decoder::max_reply_bytes(samples), std::size_t(samples) * 64 + 8192)
            << "no room for a flood";
    }
}

// The same status text "1.0" is good in one form and refused in the other, so a caller must pass
// the form that its instrument reply uses.
TEST(ReplyDecoder, ControlStatusFormIsTheCallersChoice) {
    const std::string reply = "1000;2000\n24.9;1.0;0;s";
    const SweepDecode multiscan = decode_sweep(reply, 4, ControlStatusForm::decimal);
    ASSERT_EQ(multiscan.status, DecodeStatus::ok);
    EXPECT_EQ(multiscan.status_line.control_status, 1.0);
    EXPECT_EQ(decode_sweep(reply, 4, ControlStatusForm::integer).status,
              DecodeStatus::not_convertible);

    // The integer form takes a negative status, and the error register is delivered beside it. A
    // decode that is ok therefore does not mean that the controller is.
    const SweepDecode error = decode_sweep("24.9;-1;80;s", 4, ControlStatusForm::integer);
    ASSERT_EQ(error.status, DecodeStatus::ok);
    EXPECT_EQ(error.status_line.control_status, -1.0);
    EXPECT_EQ(error.status_line.error_register, 80);
}

TEST(ReplyDecoder, ErrorRegisterLines) {
    EXPECT_TRUE(reply_decoder::error_register_lines(0).empty());
    // Bit 0 alone gives no warning, so a nonzero register can still have an empty list.
    EXPECT_TRUE(reply_decoder::error_register_lines(1).empty());
    // 80 is 64 + 16, so bits 4 and 6 are set and each gives one line.
    EXPECT_EQ(
        reply_decoder::error_register_lines(80),
        (std::vector<std::string>{"WARNING: MTD415T Temperature control error:  No Sensor detected",
                                  "WARNING: MTD415T Temperature control error:  TEC mispoled"}));
    // Bits above 15 are not examined.
    EXPECT_EQ(
        reply_decoder::error_register_lines((1 << 16) | (1 << 14)),
        (std::vector<std::string>{"WARNING: MTD415T Temperature control error:  Invalid command"}));
}

// CR and LF are stripped from the end in any mix and number, but blanks are kept. An answer of
// line ends alone becomes empty text.
TEST(ReplyDecoder, FirmwareTextLosesOnlyTrailingCrLf) {
    EXPECT_EQ(reply_decoder::firmware_version_text("0.1.5\r\n"), "0.1.5");
    EXPECT_EQ(reply_decoder::firmware_version_text("0.1.5\n\r\n\r"), "0.1.5");
    EXPECT_EQ(reply_decoder::firmware_version_text(" 0.1.5 \r\n"), " 0.1.5 ");
    EXPECT_EQ(reply_decoder::firmware_version_text("\r\n"), "");
}

TEST(ReplyDecoder, SectionIgnoresStatusLineButNotSurplusLines) {
    // The last piece is set aside without being read, so "garbage" does no harm. The five data
    // lines fill slots 0 to 4, and slot 5 stays zero.
    const SweepDecode short_section = decode_section(make_reply(5, "garbage;s"), 8);
    ASSERT_EQ(short_section.status, DecodeStatus::ok);
    EXPECT_EQ(short_section.data_lines, 5);
    EXPECT_EQ(short_section.magnitude[4], reply_decoder::magnitude_db(1004));
    EXPECT_EQ(short_section.magnitude[5], 0.0);

    EXPECT_EQ(decode_section(make_reply(8), 8).status, DecodeStatus::ok);
    // Nine data lines and the end piece make 10, one more than 8 samples allow.
    EXPECT_EQ(decode_section(make_reply(9), 8).status, DecodeStatus::too_long);
    EXPECT_EQ(decode_section("1000;x\ns", 8).status, DecodeStatus::not_convertible);
    EXPECT_EQ(decode_section("1000;2000\n99999;2000\ns", 8).status, DecodeStatus::impossible);
}

TEST(ReplyDecoder, Utf8Validation) {
    EXPECT_TRUE(reply_decoder::is_valid_utf8("plain \xc2\xb0 \xe2\x82\xac \xf0\x9f\x98\x80"));
    // The cases cover overlong forms, a surrogate, a code point above U+10FFFF, a sequence cut
    // short, a lone continuation byte and a byte that UTF-8 never uses. The last one puts the bad
    // byte after eleven plain characters, so checking the start alone would miss it.
    for (const char* bad : {"\xc0\xaf", "\xe0\x80\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80",
                            "\xe2\x82", "\x80", "\xff", "0123456789;\xc0"})
        EXPECT_FALSE(reply_decoder::is_valid_utf8(bad)) << "bytes " << bad;
}

} // namespace
