/*
 * Pins down how doubles become text and how text becomes doubles. Three writers are compared with
 * exact strings: shortest for the briefest text that keeps the value, exponent for a fixed count
 * of digits, integer for truncated whole numbers. The parser is then fed accepted and refused
 * spellings. Values with no integer form and text that is no number give an empty result instead
 * of a substitute.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/numberText.h"

// Plain notation holds from 0.0001 up to just below 1e16, and whole numbers there keep a ".0":
// 1e15 is written out in full while 1e16 becomes "1e+16".
TEST(NumberText, ShortestFollowsTheSystemRules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {12.0, "12.0"},
        {25.1, "25.1"},
        {25.10, "25.1"},
        {3e-05, "3e-05"},
        {0.0001, "0.0001"},
        {0.00012345, "0.00012345"},
        {1e16, "1e+16"},
        {1e15, "1000000000000000.0"},
        {123456789012345.6, "123456789012345.6"},
        {1.5e16, "1.5e+16"},
        {1e100, "1e+100"},
        {1e-100, "1e-100"},
        {10000000.0, "10000000.0"},
        {9998500.5, "9998500.5"},
        {-2.5, "-2.5"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {0.1 + 0.2, "0.30000000000000004"},
        {nan, "nan"},
        {inf, "inf"},
        {-inf, "-inf"},
        {1700000000000000.0, "1700000000000000.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(number_text::shortest(c.value), c.text) << c.text;
}

TEST(NumberText, ExponentAndIntegerForms) {
    EXPECT_EQ(number_text::exponent(1e7), "1.000000000000000000e+07");
    EXPECT_EQ(number_text::exponent(-0.5), "-5.000000000000000000e-01");
    EXPECT_EQ(number_text::exponent(1.5e-300), "1.500000000000000120e-300");
    // Eighteen decimals go past what a double can hold exactly, so the stored binary value shows:
    // 0.1 ends in 56.
    EXPECT_EQ(number_text::exponent(0.1), "1.000000000000000056e-01");
    EXPECT_EQ(number_text::exponent(std::nan("")), "nan");

    // In binary the product falls just short of 32300, and truncation then gives 32299. Rounding
    // here would change the text.
    EXPECT_EQ(number_text::integer(32.3 * 1000), "32299");
    EXPECT_EQ(number_text::integer(25.0 * 1000), "25000");
    EXPECT_EQ(number_text::integer(-2.7), "-2");
    EXPECT_EQ(number_text::integer(0.9), "0");
    EXPECT_FALSE(number_text::integer(std::nan("")));
    EXPECT_FALSE(number_text::integer(std::numeric_limits<double>::infinity()));
    // 1e19 is beyond a signed 64-bit integer, whose largest value is about 9.22e18, so there is no
    // result.
    EXPECT_FALSE(number_text::integer(1e19));
}

TEST(NumberText, ParseAcceptsEveryDecimalFormAndNothingElse) {
    const struct {
        const char* text;
        double value;
    } good[] = {{"25000", 25000.0}, {"1.000000000000000000e+07", 1e7},
                {" 3.5\t", 3.5},    {"+4", 4.0},
                {"-1E-3", -0.001},  {".5", 0.5},
                {"5.", 5.0},        {"1e400", std::numeric_limits<double>::infinity()}};
    // Blanks around a number are allowed, and an overflowing 1e400 is accepted as infinity.
    for (const auto& c : good) {
        const auto v = number_text::parse(c.text);
        ASSERT_TRUE(v) << c.text;
        EXPECT_EQ(*v, c.value) << c.text;
    }
    // NaN is unequal even to itself, so it cannot go in the table compared with EXPECT_EQ.
    EXPECT_TRUE(std::isnan(*number_text::parse("nan")));
    for (const char* bad : {"", " ", "abc", "1,5", "1.5x", "+-1", "--1", "0x10", "1 2"})
        EXPECT_FALSE(number_text::parse(bad)) << bad;
}
