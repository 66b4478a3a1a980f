/*
 * Exercises a Worker that is never started, checking its history buffers after a reset and the
 * static source lookups with bad and good indices.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "control/worker.h"

TEST(WorkerIdle, ResetBuffersAndListings) {
    Worker w(std::nullopt, std::nullopt, SourceType::multiscan, -1);
    w.reset_buffers(18001);
    const RunHistories& h = w.histories();
    // Stays at 16384 although 18001 was requested; only the value1 check below follows the
    // argument.
    EXPECT_EQ(h.get_d1_buffer().size(), 16384u);
    // NaN never equals itself, so an equality check would fail here.
    EXPECT_TRUE(std::isnan(h.get_d1_buffer()[0]));
    EXPECT_TRUE(h.get_A_values_buffer(4).empty());
    EXPECT_EQ(h.get_value1_buffer().size(), 18001u);
    EXPECT_FALSE(h.get_frequency_range());
    EXPECT_FALSE(w.is_running());

    testing::internal::CaptureStdout();
    EXPECT_FALSE(Worker::get_source_ports(7));
    EXPECT_FALSE(Worker::get_source_speeds(-1));
    const std::string out = testing::internal::GetCapturedStdout();
    // The search is case-sensitive, so this text cannot also satisfy the capitalised check below.
    EXPECT_NE(out.find("Warning: unknown source selected"), std::string::npos);
    EXPECT_NE(out.find(" Unknown source selected"), std::string::npos);
    EXPECT_EQ(*Worker::get_source_speeds(0), (std::vector<std::string>{"@5MHz_QCM", "@10MHz_QCM"}));
}
