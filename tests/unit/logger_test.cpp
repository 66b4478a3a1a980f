/*
 * Checks the log file, the console copy and the sharing of one log between processes. Constructing
 * a Logger sets up the static logging calls and writes three banner records, and Logger::close
 * ends the run, so the tests close the log before reading it. Standard output is captured
 * throughout, because the banner goes there even when records do not. The last test forks children
 * that join the parent's log, and therefore needs POSIX process calls.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>

#include "common/logger.h"
#include "tempDir.h"

namespace {
// A newline at the end of the file adds no extra entry, so an empty string in the result is a line
// that was really written. A missing file gives an empty list.
std::vector<std::string> lines_of(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
// Matches a date, a time and three digits after a comma. It carries no anchors, so each test can
// place it inside a larger pattern.
const std::string kStamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2},\d{3})";
} // namespace

TEST(Logger, RecordsHaveTheExactFormatAndAppendAcrossRuns) {
    TempWorkingDir dir;
    // Both runs use the same folder, so the second must append to the log the first one closed.
    for (int run = 0; run < 2; ++run) {
        testing::internal::CaptureStdout();
        Logger logger(LoggerLevel::INFO, false);
        Logger::i("", "Application started");
        Logger::w("[PopUp]", "careful");
        Logger::e("", "broken");
        Logger::d("", "hidden below the threshold");
        // The newline at the end of the message produces the empty line checked as lines[7], which
        // separates the runs.
        Logger::i("", "Application closed\n");
        Logger::close();
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(out.find("Application started"), std::string::npos) << "no -v, no records";
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test; the text after the platform name varies with the machine.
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
    // The module tag already has brackets and the file format adds its own pair, hence the double
    // ones.
    EXPECT_TRUE(std::regex_match(lines[4],
                                 std::regex("^" + kStamp + R"(,WARNING,\[\[PopUp\]\] careful$)")));
    EXPECT_TRUE(std::regex_match(lines[5], std::regex("^" + kStamp + R"(,ERROR,\[\] broken$)")));
    EXPECT_TRUE(
        std::regex_match(lines[6], std::regex("^" + kStamp + R"(,INFO,\[\] Application closed$)")));
    EXPECT_EQ(lines[7], "");
    // Each run takes 3 + 4 + 1 = 8 lines, so index 8 is the first banner record of the second run.
    EXPECT_TRUE(std::regex_match(lines[8], platform)) << "second run appended";
}

TEST(Logger, ConsoleCopyAndDebugThreshold) {
    TempWorkingDir dir;
    testing::internal::CaptureStdout();
    Logger logger(LoggerLevel::DEBUG, true);
    Logger::d("", "debug record");
    Logger::close();
    const std::string out = testing::internal::GetCapturedStdout();
    // On the console the fields are separated by spaces, in the file by commas.
    EXPECT_TRUE(std::regex_search(out, std::regex(kStamp + R"( DEBUG \[\] debug record\n)")))
        << out;
    EXPECT_TRUE(std::regex_search(out, std::regex(kStamp + R"( INFO \[\] Platform: )")));
    // Three banner records plus the debug record, which the lower threshold now lets through.
    EXPECT_EQ(lines_of("logged_data/Velmora SW.log").size(), 4u);
}

TEST(Logger, ConsoleLinesStartWithTheModuleTag) {
    testing::internal::CaptureStdout();
    console("Application started");
    console("Overtone", "[Switcher]");
    // Without a tag the separating space remains, so the line begins with it.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              " Application started\n[Switcher] Overtone\n");
}

// The acquisition child appends to its parent's log. Records of several kilobytes from
// three processes at once, more than one stdio buffer, must each land whole on a line.
TEST(Logger, ChildProcessesAppendWholeRecordsToTheParentsLog) {
    TempWorkingDir dir;
    testing::internal::CaptureStdout();
    Logger logger(LoggerLevel::INFO, false);
    const int records = 200;
    const std::string payload(6000, 'x');
    std::vector<pid_t> children;
    for (const char* name : {"A", "B"}) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const bool joined = Logger::join_parent_log();
            for (int i = 0; joined && i < records; ++i)
                Logger::w("", name + std::to_string(i) + " " + payload);
            // Leaves without running destructors or the rest of the test, which belong to the
            // parent. Stdio buffers are not flushed either, so a record still held in one would be
            // lost and the counts below would fall short. Status 3 reports a failed join.
            std::_Exit(joined ? 0 : 3);
        }
        children.push_back(pid);
    }
    // The parent writes before it waits, so that its records compete with those of the children.
    for (int i = 0; i < records; ++i)
        Logger::i("", "P" + std::to_string(i) + " " + payload);
    for (const pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the child joined the log";
    }
    Logger::close();
    testing::internal::GetCapturedStdout();

    const std::regex head("^" + kStamp + R"(,(INFO|WARNING),\[\] ([ABP])\d+$)");
    std::map<std::string, int> counts;
    const auto lines = lines_of("logged_data/Velmora SW.log");
    // The first three lines are the banner, which carries no payload.
    for (std::size_t i = 3; i < lines.size(); ++i) {
        // An intact line is a short head such as "... A7", a space and 6000 x, with nothing after
        // it. Records torn or mixed by another process fail the search, the length check or the
        // head pattern.
        const std::size_t cut = lines[i].find(' ' + payload);
        ASSERT_NE(cut, std::string::npos) << "line " << i << " is broken";
        ASSERT_EQ(lines[i].size(), cut + 1 + payload.size()) << "line " << i << " is broken";
        const std::string front = lines[i].substr(0, cut);
        std::smatch m;
        ASSERT_TRUE(std::regex_match(front, m, head)) << front;
        // The second group is the writer's letter, so this counts complete records per process.
        ++counts[m[2]];
    }
    EXPECT_EQ(counts, (std::map<std::string, int>{{"A", records}, {"B", records}, {"P", records}}));

    // Without a configured log in the parent there is nothing to join.
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0)
        std::_Exit(Logger::join_parent_log() ? 1 : 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    // Here status 0 means that the join was refused, the reverse of the loop's children, where it
    // means success.
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
