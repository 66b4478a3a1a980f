#include <gtest/gtest.h>

#include "base/printableText.h"

TEST(PrintableText, ControlsFromOutsideCannotReachTheTerminal) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain text 25.1", "plain text 25.1"},
        {"\x1b]0;owned\x07title", "?]0;owned?title"}, // OSC retitling the window
        {"\x1b[2J\x1b[Hcleared", "?[2J?[Hcleared"},   // clear screen, cursor home
        {"a\tb\r\nc", "a b  c"},                      // line ends cannot forge lines
        {"del\x7f", "del?"},                          // DEL
        {"\xc2\x9b"
         "31m",
         "?31m"}, // CSI as a UTF-8 C1 control
        {"\x9b"
         "31m",
         "?31m"},           // CSI as a lone 8-bit byte
        {"\xc0\xaf", "??"}, // an overlong '/'
        {"\xe2\x82", "??"}, // a sequence cut short
        {"T = 25 \xc2\xb0"
         "C, \xce\xbcm, \xf0\x9f\x94\xac",
         "T = 25 \xc2\xb0"
         "C, \xce\xbcm, \xf0\x9f\x94\xac"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printable_text(c.in), c.out) << c.in;
}
