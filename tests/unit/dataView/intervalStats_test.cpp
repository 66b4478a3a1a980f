/*
 * Runs measurement files with known shifts through the interval statistics and checks the results,
 * both as numbers and as exact lines of text. A file is loaded into shifts, process turns four
 * times into row indices for an initial and a final interval, and the report it returns holds
 * means, deviations, variations and Hadamard values. The console text and the output box are built
 * from that report. A missing value is skipped within its own overtone, while an interval without
 * rows makes process fail with a message.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <cmath>

#include "dataView/csvFixtures.h"
#include "data_stats/intervalStats.h"
#include "tempDir.h"

namespace {

using interval_stats::Times;

// The CSV helpers write below Constants::csv_export_path, so SetUp creates that directory before a
// test body runs. dir is a member and therefore already constructed by then.
class IntervalStatsTest : public ::testing::Test {
protected:
    void SetUp() override { QDir().mkpath(QString::fromStdString(Constants::csv_export_path)); }

    multiscan_csv::FileShifts load(const std::string& path) {
        auto s = multiscan_csv::load(path);
        // EXPECT merely records a failed load, since ASSERT cannot be used in a function that
        // returns a value. The test then goes on with empty shifts instead of dereferencing an
        // error.
        EXPECT_TRUE(s) << s.error();
        return s ? *s : multiscan_csv::FileShifts{};
    }
    TempWorkingDir dir;
};

TEST(RowIndex, FirstRowStrictlyLaterOrTheLastRow) {
    const std::vector<double> t = {0.5, 1.5, 2.5};
    const struct {
        double value;
        std::size_t index;
    } cases[] = {{0, 0}, {1, 1}, {1.5, 2}, {2.5, 2}, {100, 2}};
    // A time equal to a row's selects the next row: 1.5 gives 2. Past the end the last row is
    // returned, and as a stop index is exclusive, a stop of 100 leaves the last row out of the
    // interval.
    for (const auto& c : cases)
        EXPECT_EQ(interval_stats::row_index(t, c.value), c.index) << c.value;
}

// Initial rows 0..2 hold f = {0, 2, 1}, final rows 3..4 hold {4, 3}; row 5 (f = 6) ends the
// final interval and is read only by the last second difference. By hand:
// initial S = (2-0)^2 [first row stands in for its missing neighbour] + (0-4+1)^2 + (2-2+4)^2
// = 29, H = sqrt(29/18) = 1.2693; final S = (1-8+3)^2 + (4-6+6)^2 = 32, H = sqrt(32/12).
TEST_F(IntervalStatsTest, ConsoleReportOfAnEverySampleFileLineByLine) {
    const Times times{0, 3, 3, 100};
    const auto report = interval_stats::process(load(csv_fixtures::every_sample_5MHz()), times);
    ASSERT_TRUE(report) << report.error();

    std::vector<std::string> lines = interval_stats::console_opening(times);
    for (const auto& part :
         {interval_stats::console_indices(report->idx), interval_stats::console_body(*report)})
        lines.insert(lines.end(), part.begin(), part.end());
    const std::string rule(64, '-');
    // Final mean minus initial mean: 3.5 - 1.0 = 2.50 for the fundamental, and n + 1 times that
    // for series n. The block occurs twice in the console text, with two spaces after the equals
    // sign where the output box has one.
    const std::vector<std::string> variations = {"Frequency variation (Hz):",
                                                 "Fundamental  =  2.50",
                                                 "3rd Overtone =  5.00",
                                                 "5th Overtone =  7.50",
                                                 "7th Overtone =  10.00",
                                                 "9th Overtone =  12.50",
                                                 "",
                                                 "Dissipation variation (ppm):",
                                                 "Fundamental  =  2.50",
                                                 "3rd Overtone =  5.00",
                                                 "5th Overtone =  7.50",
                                                 "7th Overtone =  10.00",
                                                 "9th Overtone =  12.50"};
    // The interval lengths follow the selected rows, not the requested times: the final one runs
    // from 3.5 s to 5.5 s, which is 2.0, though 3 to 100 was asked for.
    std::vector<std::string> expected = {"DATA PROCESSING",
                                         "0",
                                         "3",
                                         rule,
                                         "DATA PROCESSING: RAW DATA NO REFERENCE TO INITIAL VALUES",
                                         "",
                                         "0",
                                         "3",
                                         "3",
                                         "5",
                                         "INITIAL TIME INTERVAL =  3.0",
                                         "FINAL TIME INTERVAL =  2.0"};
    expected.insert(expected.end(), variations.begin(), variations.end());
    // Deviations divide by the number of rows, not by one less: the initial shifts 0, 2 and 1 have
    // mean 1 and deviation sqrt(2/3) = 0.82, the final 4 and 3 give 3.50 ± 0.50. The dissipation
    // shifts 0, 1, 2 and 3, 4 lead to the same numbers.
    for (const std::string& line :
         std::vector<std::string>{"FREQUENCY average values and standard deviation (Hz):",
                                  "INITIAL ",
                                  "F_0 =  1.00 ± 0.82",
                                  "F_3 =  2.00 ± 1.63",
                                  "F_5 =  3.00 ± 2.45",
                                  "F_7 =  4.00 ± 3.27",
                                  "F_9 =  5.00 ± 4.08",
                                  "",
                                  "FINAL ",
                                  "F_0 =  3.50 ± 0.50",
                                  "F_3 =  7.00 ± 1.00",
                                  "F_5 =  10.50 ± 1.50",
                                  "F_7 =  14.00 ± 2.00",
                                  "F_9 =  17.50 ± 2.50",
                                  "",
                                  rule,
                                  "DISSIPATION average values and standard deviation (ppm):",
                                  "INITIAL ",
                                  "D_0 =  1.00 ± 0.82",
                                  "D_3 =  2.00 ± 1.63",
                                  "D_5 =  3.00 ± 2.45",
                                  "D_7 =  4.00 ± 3.27",
                                  "D_9 =  5.00 ± 4.08",
                                  "FINAL",
                                  "D_0 =  3.50 ± 0.50",
                                  "D_3 =  7.00 ± 1.00",
                                  "D_5 =  10.50 ± 1.50",
                                  "D_7 =  14.00 ± 2.00",
                                  "D_9 =  17.50 ± 2.50",
                                  "",
                                  rule,
                                  ""})
        expected.push_back(line);
    expected.insert(expected.end(), variations.begin(), variations.end());
    expected.push_back(rule);
    // Whole lines are compared, so blank entries and trailing spaces count: INITIAL ends in a
    // space, and so does the first FINAL but not the second.
    EXPECT_EQ(lines, expected);
}

TEST_F(IntervalStatsTest, OutputBoxOfAnEverySampleFileLineByLine) {
    const auto report =
        interval_stats::process(load(csv_fixtures::every_sample_5MHz()), Times{0, 3, 3, 100});
    ASSERT_TRUE(report) << report.error();
    // Hadamard values of series n are (n + 1) times those of series 0, reported over 2n + 1.
    const std::vector<std::string> expected = {"Frequency Hadamard variance initial state  ",
                                               "Fundamental  = 1.27",
                                               "3rd Overtone = 0.85",
                                               "5th Overtone = 0.76",
                                               "7th Overtone = 0.73",
                                               "9th Overtone = 0.71",
                                               "Frequency Hadamard variance final state  ",
                                               "Fundamental  = 1.63",
                                               "3rd Overtone = 1.09",
                                               "5th Overtone = 0.98",
                                               "7th Overtone = 0.93",
                                               "9th Overtone = 0.91",
                                               "Frequency variation (Hz):",
                                               "Fundamental  = 2.50",
                                               "3rd Overtone = 5.00",
                                               "5th Overtone = 7.50",
                                               "7th Overtone = 10.00",
                                               "9th Overtone = 12.50",
                                               "",
                                               "Dissipation variation (ppm):",
                                               "Fundamental  = 2.50",
                                               "3rd Overtone = 5.00",
                                               "5th Overtone = 7.50",
                                               "7th Overtone = 10.00",
                                               "9th Overtone = 12.50"};
    // For the 3rd overtone the initial Hadamard value is 2 * 1.2693 / 3 = 0.85, for the 9th 5 *
    // 1.2693 / 9 = 0.71. The variations are not divided by the overtone number.
    EXPECT_EQ(interval_stats::output_lines(*report), expected);
}

TEST_F(IntervalStatsTest, MissingOvertonesReadNanAndTheOthersStillCount) {
    // Times 0, 1.25, 2.5, 3.75: initial rows 1..1, final rows 2..2.
    const auto report =
        interval_stats::process(load(csv_fixtures::short_rows_10MHz()), Times{0, 2, 2, 100});
    ASSERT_TRUE(report) << report.error();
    const auto lines = interval_stats::output_lines(*report);
    ASSERT_EQ(lines.size(), 25u);
    EXPECT_EQ(lines[1], "Fundamental  = 0.00"); // 0 - 2*1 + 2
    EXPECT_EQ(lines[7], "Fundamental  = 0.00");
    EXPECT_EQ(lines[13], "Fundamental  = 1.00");
    EXPECT_EQ(lines[14], "3rd Overtone = 2.00");
    EXPECT_EQ(lines[21], "3rd Overtone = 1.00");
    for (std::size_t at : {4u, 5u, 10u, 11u, 16u, 17u, 23u, 24u})
        EXPECT_EQ(lines[at].substr(lines[at].size() - 3), "nan") << lines[at];
}

// Series 1 lacks row 2: its means skip that row, its Hadamard sums skip the second
// differences that read it (initial: only (4-0)^2 at row 0, final: only (8-12+12)^2 at row
// 4), and the other overtones are untouched.
TEST_F(IntervalStatsTest, AMissingValueIsSkippedNotCountedAsAnotherOvertone) {
    const auto report =
        interval_stats::process(load(csv_fixtures::gap_in_middle_5MHz()), Times{0, 3, 3, 100});
    ASSERT_TRUE(report) << report.error();
    EXPECT_DOUBLE_EQ(report->f_initial[1].mean, 2.0); // rows 0, 1: shifts 0 and 4
    // The deviation shows the skip: with row 2 counted the mean would be 2 as well, but the
    // deviation would be 1.63.
    EXPECT_DOUBLE_EQ(report->f_initial[1].std, 2.0);
    EXPECT_DOUBLE_EQ(report->df[1], 5.0);
    EXPECT_DOUBLE_EQ(report->df[2], 7.5);
    // The divisor is 6 for each second difference actually summed, so one difference gives 16 / 6
    // here, while two give 32 / 12 for the fundamental.
    EXPECT_DOUBLE_EQ(report->h_initial[1], std::sqrt(16.0 / 6.0));
    EXPECT_DOUBLE_EQ(report->h_final[1], std::sqrt(64.0 / 6.0));
    EXPECT_DOUBLE_EQ(report->h_final[0], std::sqrt(32.0 / 12.0));
    const auto lines = interval_stats::output_lines(*report);
    EXPECT_EQ(lines[2], "3rd Overtone = 0.54");
    EXPECT_EQ(lines[14], "3rd Overtone = 5.00");
    EXPECT_EQ(lines[15], "5th Overtone = 7.50");
}

TEST_F(IntervalStatsTest, AnIntervalWithoutRowsIsReportedWithItsRows) {
    const auto series = load(csv_fixtures::every_sample_5MHz());
    const struct {
        Times times;
        std::string says;
    } cases[] = {
        // All at 0 and a first row after 0: every index is 0.
        {Times{0, 0, 0, 0}, "The initial state holds no rows: its start 0 s selects row 0 and "
                            "its stop 0 s row 0"},
        {Times{0, 3, 5, 5}, "The final state holds no rows: its start 5 s selects row 5"},
        {Times{4, 2, 0, 100}, "The initial state holds no rows"},
    };
    // In the last case start 4 s selects row 4 and stop 2 s row 2. A start past its stop is thus
    // reported as an interval without rows.
    for (const auto& c : cases) {
        const auto report = interval_stats::process(series, c.times);
        ASSERT_FALSE(report);
        EXPECT_NE(report.error().find(c.says), std::string::npos) << report.error();
    }
}

} // namespace

// The spin boxes take decimal seconds; whole ones print as they always did.
TEST(IntervalStatsText, SecondsPrintWholeWithoutDecimals) {
    const struct {
        double seconds;
        const char* text;
    } cases[] = {{0, "0"},      {30, "30"},       {1000000, "1000000"}, {30.25, "30.25"},
                 {2.5, "2.5"},  {0.001, "0.001"}, {1e9, "1000000000"},  {12.0004, "12"},
                 {-0.0001, "0"}};
    // The expected texts fit rounding to thousandths with trailing zeros dropped: 12.0004 becomes
    // 12. Large values must not switch to an exponent, and a tiny negative one must not print as
    // -0.
    for (const auto& c : cases)
        EXPECT_EQ(interval_stats::seconds_text(c.seconds), c.text) << c.seconds;
    EXPECT_EQ(interval_stats::console_opening(Times{12.5, 20, 30, 40})[1], "12.5");
}
