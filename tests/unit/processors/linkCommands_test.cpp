/*
 * Compares the command lines sent to the instrument byte for byte with the expected text. Sweep
 * commands join three values with semicolons, controller commands put one letter before a whole
 * number, and each ends in a single LF. Input that is not finite yields no command at all, so
 * nothing malformed can be sent.
 */
#include "device/linkCommands.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Start and stop keep all the digits they need, while the step is cut to a whole number: 1.99 is
// sent as 1.
TEST(LinkCommands, MeasurementSweepWritesShortestTextAndIntegerStep) {
    const struct {
        double start, stop, step;
        const char* bytes;
    } cases[] = {
        {9988000.0, 10006000.0, 1.0, "9988000.0;10006000.0;1\n"},
        {14988123.5, 15006123.5, 1.0, "14988123.5;15006123.5;1\n"},
        {0.1, 0.30000000000000004, 1.99, "0.1;0.30000000000000004;1\n"},
        {44989999.0, 45007999.0, 1.0, "44989999.0;45007999.0;1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(link_commands::sweep_measurement(c.start, c.stop, c.step), c.bytes);
    }
    EXPECT_FALSE(link_commands::sweep_measurement(NAN, 1.0, 1.0));
    EXPECT_FALSE(link_commands::sweep_measurement(1.0, 2.0, INFINITY));
}

TEST(LinkCommands, CalibrationSweepIsIntegers) {
    EXPECT_EQ(link_commands::sweep_calibration(1000000, 6000000, 500), "1000000;6000000;500\n");
    EXPECT_EQ(link_commands::sweep_calibration(46000000, 51000000, 500), "46000000;51000000;500\n");
}

// Truncation goes toward zero on both sides: 30999.9 becomes 30999 and -1500.7 becomes -1500,
// where rounding down would give -1501.
TEST(LinkCommands, ControllerCommandsTruncateTowardZeroAndEndInOneLf) {
    EXPECT_EQ(link_commands::set_point(25000.0), "T25000\n");
    EXPECT_EQ(link_commands::set_point(30999.9), "T30999\n");
    EXPECT_EQ(link_commands::set_point(-1500.7), "T-1500\n");
    EXPECT_EQ(link_commands::cycling_time(50), "C50\n");
    EXPECT_EQ(link_commands::p_share(500.6), "P500\n");
    EXPECT_EQ(link_commands::i_share(50), "I50\n");
    EXPECT_EQ(link_commands::d_share(300), "D300\n");
    EXPECT_EQ(link_commands::control(true), "X1\n");
    EXPECT_EQ(link_commands::control(false), "X0\n");
    EXPECT_EQ(link_commands::firmware_query(), "F\n");
    EXPECT_FALSE(link_commands::set_point(NAN));
}

} // namespace
