/*
 * Feeds argument lists to Arguments::create and checks what it leaves in the getters, returns and
 * prints. Accepted lists give a false result and set level, console flag and sample count; usage
 * errors return 2 with text on stderr, and help returns 0 with text on stdout. The streams are
 * captured around each call, so the output can be compared or kept out of the test log.
 */
#include <gtest/gtest.h>

#include "common/arguments.h"

TEST(Arguments, OptionCombinations) {
    const struct {
        std::vector<std::string> argv;
        LoggerLevel level;
        bool console;
        int samples;
    } cases[] = {
        {{"velmora"}, LoggerLevel::INFO, false, 18001},
        {{"velmora", "-i"}, LoggerLevel::INFO, false, 18001},
        {{"velmora", "-d"}, LoggerLevel::DEBUG, false, 18001},
        {{"velmora", "-i", "-d"}, LoggerLevel::INFO, false, 18001},
        {{"velmora", "--debug", "--info"}, LoggerLevel::INFO, false, 18001},
        {{"velmora", "-dv"}, LoggerLevel::DEBUG, true, 18001},
        {{"velmora", "--verbose", "-s", "500"}, LoggerLevel::INFO, true, 500},
        {{"velmora", "--samples=-3"}, LoggerLevel::INFO, false, -3},
        {{"velmora", "-s", "12.5"}, LoggerLevel::INFO, false, 18001}, // not an integer: ignored
        {{"velmora", "-s", "many"}, LoggerLevel::INFO, false, 18001},
    };
    // A new Arguments per case keeps one list's options from leaking into the next. With both
    // level options given, info wins in either order, and -dv counts as -d plus -v.
    for (const auto& c : cases) {
        Arguments args;
        testing::internal::CaptureStderr();
        EXPECT_FALSE(args.create(c.argv));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(args.user_log_level(), c.level) << c.argv.back();
        EXPECT_EQ(args.get_user_console_log(), c.console) << c.argv.back();
        EXPECT_EQ(args.get_user_samples(), c.samples) << c.argv.back();
    }
}

TEST(Arguments, UsageErrorsEndWithStatusTwo) {
    for (const std::vector<std::string>& argv : {std::vector<std::string>{"velmora", "--nonsense"},
                                                 {"velmora", "-x"},
                                                 {"velmora", "-s"},
                                                 {"velmora", "stray"}}) {
        Arguments args;
        testing::internal::CaptureStderr();
        EXPECT_EQ(args.create(argv), 2) << argv.back();
        const std::string err = testing::internal::GetCapturedStderr();
        // rfind from position 0 can match only at the start, so the result is 0 for this prefix
        // and npos otherwise; the wording after it is left open.
        EXPECT_EQ(err.rfind("usage: velmora [-h] [-i] [-d] [-v] [-s SAMPLES]\nvelmora: error: ", 0),
                  0u)
            << err;
    }
}

TEST(Arguments, HelpPrintsDescriptionAndEndsWithStatusZero) {
    Arguments args;
    testing::internal::CaptureStdout();
    EXPECT_EQ(args.create({"/usr/bin/velmora", "--help"}), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    for (const char* text :
         {"SOFTWARE\nA real time plotting and logging application", "Enable info messages",
          "Enable debug messages", "Show log messages in console",
          "Specify number of sample to show on plot"})
        EXPECT_NE(out.find(text), std::string::npos) << text;
}
