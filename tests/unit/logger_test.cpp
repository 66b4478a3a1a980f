#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "common/logger.h"
#include "tempDir.h"

namespace {
std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
const std::string kStamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3})";
} // namespace

TEST(Logger, RecordsHaveTheExactFormatAndAppendAcrossRuns) {
    TempWorkingDir dir;
    for (int run = 0; run < 2; ++run) {
        testing::internal::CaptureStdout();
        Logger logger(LoggerLevel::INFO, false);
        Logger::i("", "Application started");
        Logger::w("[PopUp]", "careful");
        Logger::e("", "broken");
        Logger::d("", "hidden below the threshold");
        Logger::i("", "Application closed\n");
        Logger::close();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("Application started"), std::string::npos) << "no -v, no records";
        EXPECT_EQ(out.rfind(std::string(42, '-') + "\n Velmora SW - 0.1.5\n" +
                                std::string(42, '-') +
                                "\n\n SYSTEM INFORMATIONS:\n Platform: Linux",
                            0),
                  0u)
            << out;
    }
    const auto lines = lines_of("logged_data/Velmora SW.log");
    ASSERT_EQ(lines.size(), 16u); // two runs of 3 banner records, 4 records and an empty line
    const std::regex platform("^" + kStamp + R"(,INFO,\[\] Platform: Linux.*$)");
    EXPECT_TRUE(std::regex_match(lines[0], platform)) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex("^" + kStamp + R"(,INFO,\[\] Path: /.*$)")));
    EXPECT_TRUE(std::regex_match(
        lines[2], std::regex("^" + kStamp + R"(,INFO,\[\] Qt version: 5\.\d+\.\d+$)")));
    EXPECT_TRUE(std::regex_match(lines[3],
                                 std::regex("^" + kStamp + R"(,INFO,\[\] Application started$)")));
    EXPECT_TRUE(std::regex_match(lines[4],
                                 std::regex("^" + kStamp + R"(,WARNING,\[\[PopUp\]\] careful$)")));
    EXPECT_TRUE(std::regex_match(lines[5], std::regex("^" + kStamp + R"(,ERROR,\[\] broken$)")));
    EXPECT_TRUE(
        std::regex_match(lines[6], std::regex("^" + kStamp + R"(,INFO,\[\] Application closed$)")));
    EXPECT_EQ(lines[7], "");
    EXPECT_TRUE(std::regex_match(lines[8], platform)) << "second run appended";
}

TEST(Logger, ConsoleCopyAndDebugThreshold) {
    TempWorkingDir dir;
    testing::internal::CaptureStdout();
    Logger logger(LoggerLevel::DEBUG, true);
    Logger::d("", "debug record");
    Logger::close();
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(std::regex_search(out, std::regex(kStamp + R"( DEBUG \[\] debug record\n)")))
        << out;
    EXPECT_TRUE(std::regex_search(out, std::regex(kStamp + R"( INFO \[\] Platform: )")));
    EXPECT_EQ(lines_of("logged_data/Velmora SW.log").size(), 4u);
}

TEST(Logger, ConsoleLinesStartWithTheModuleTag) {
    testing::internal::CaptureStdout();
    console("Application started");
    console("Overtone", "[Switcher]");
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " Application started\n[Switcher] Overtone\n");
}
