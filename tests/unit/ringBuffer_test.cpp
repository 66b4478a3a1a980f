/*
 * Checks a fixed-capacity buffer of doubles that reads newest first and pads unfilled places with
 * NaN. Each test fills its own buffer by appends and compares the copies it hands out, so the
 * tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "base/ringBuffer.h"

namespace {
// NaN-aware comparison of a buffer's content with the expected values (NaN written as nan).
void expect_values(const std::vector<double>& got, const std::vector<double>& want) {
    // A size mismatch leaves this helper here, before the loop could index past the shorter
    // vector.
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        // NaN compares unequal even to itself, so EXPECT_EQ would fail on matching empty places.
        if (std::isnan(want[i]))
            EXPECT_TRUE(std::isnan(got[i])) << "place " << i;
        else
            EXPECT_EQ(got[i], want[i]) << "place " << i;
    }
}
const double NaN = std::nan("");
} // namespace

TEST(RingBuffer, FillsNewestFirstAndDropsTheOldest) {
    const struct {
        std::size_t capacity;
        std::vector<double> appended;
        std::vector<double> all;
        std::vector<double> partial;
        bool full;
    } cases[] = {
        {4, {}, {NaN, NaN, NaN, NaN}, {}, false},
        {4, {1, 2, 3}, {3, 2, 1, NaN}, {3, 2, 1}, false},
        {4, {1, 2, 3, 4, 5}, {5, 4, 3, 2}, {5, 4, 3, 2}, true},
        {1, {7, 8, 9}, {9}, {9}, true},
        {0, {}, {}, {}, true},
    };
    for (const auto& c : cases) {
        RingBuffer buffer(c.capacity);
        for (double v : c.appended)
            buffer.append(v);
        SCOPED_TRACE("capacity " + std::to_string(c.capacity));
        expect_values(buffer.get_all(), c.all);
        expect_values(buffer.get_partial(), c.partial);
        EXPECT_EQ(buffer.size(), c.partial.size());
        EXPECT_EQ(buffer.is_full(), c.full);
        // Indexing reaches unfilled places too: with capacity 4 and three appends, buffer[3] is
        // NaN.
        for (std::size_t i = 0; i < c.all.size(); ++i)
            EXPECT_EQ(std::isnan(buffer[i]), std::isnan(c.all[i]));
    }
}

TEST(RingBuffer, SnapshotsDoNotFollowLaterAppendsAndStampsStayExact) {
    RingBuffer buffer(3);
    // Below 2^53 (about 9.0e15), so a double still tells stamp from stamp + 1.
    const double stamp = 1734228056123456.0; // local-epoch microseconds
    buffer.append(stamp);
    const auto snapshot = buffer.get_all();
    buffer.append(stamp + 1);
    EXPECT_EQ(snapshot[0], stamp);
    EXPECT_EQ(buffer[0], stamp + 1);
    EXPECT_EQ(buffer[1], stamp);
}

TEST(RingBuffer, MeanIsNanUntilFull) {
    RingBuffer buffer(3);
    // One unfilled place makes the whole sum NaN; once full, (3 + 2 + 1) / 3 = 2.
    auto mean = [&] {
        const auto all = buffer.get_all();
        return std::accumulate(all.begin(), all.end(), 0.0) / double(all.size());
    };
    buffer.append(1);
    buffer.append(2);
    EXPECT_TRUE(std::isnan(mean()));
    buffer.append(3);
    EXPECT_DOUBLE_EQ(mean(), 2.0);
}

TEST(RingBuffer, TextFormShowsBothOrders) {
    RingBuffer buffer(3);
    buffer.append(1);
    buffer.append(2);
    // Tab-separated: newest first, filled count, oldest first with padding, then without it.
    EXPECT_EQ(buffer.to_string(), "[2.0 1.0 nan]\t2\t[nan 1.0 2.0]\t[1.0 2.0]");
}
