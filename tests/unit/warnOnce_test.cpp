#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/warnOnce.h"

namespace {

std::vector<std::string> logged;
void log_to_list(const std::string&, const std::string& message) {
    logged.push_back(message);
}

} // namespace

// A run of failures is one warning, its end one line; a new run of failures warns again.
TEST(WarnOnce, TellsEachRunOfFailuresOnceAndItsEnd) {
    logged.clear();
    WarnOnce once("It works again", log_to_list);
    testing::internal::CaptureStdout();
    once.report(Status::success(), "; going on");
    once.report(Status::failure("disk full"), "; going on");
    once.report(Status::failure("disk full"), "; going on");
    once.report(Status::success(), "; going on");
    once.report(Status::success(), "; going on");
    once.report(Status::failure("gone"), "; going on");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " Warning: disk full; going on\n It works again\n Warning: gone; going on\n");
    EXPECT_EQ(logged, (std::vector<std::string>{"disk full; going on", "gone; going on"}));
}
