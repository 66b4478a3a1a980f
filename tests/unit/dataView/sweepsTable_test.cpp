/*
 * Exercises loading of a per-sweep results CSV into one table per overtone, and the helpers that
 * map a measurement CSV path to its sweeps file and back. The loading tests write a small file
 * with hand_csv::write inside a temporary working directory, load it by relative name, and then
 * check either the grouped columns or the error text. The path test passes plain strings and
 * writes no files.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dataView/handCsv.h"
#include "data_stats/sweepsTable.h"
#include "tempDir.h"

namespace {

// The 13 columns in the order the loader demands: a file with one more column, or with the first
// two swapped, is refused below. The newline belongs to the constant, so a test that extends the
// header has to cut it off first.
const std::string kHeader = "time_s,clock_time,overtone,f_hz,f_sd_hz,gamma_hz,gamma_sd_hz,d_ppm,"
                            "temperature_c,fit_ok,chi2_dof,threshold_f_hz,threshold_width_hz\n";

// Rows of two overtones interleaved as a run writes them; the 3rd overtone's second fit
// failed, and the last line is still being appended.
TEST(SweepsTable, RowsGroupByRisingOvertoneInFileOrder) {
    TempWorkingDir dir;
    // The last row stops after 4 of its 13 fields and has no newline, so it must be skipped
    // without failing the load; overtone 3 therefore ends with two rows, not three.
    hand_csv::write("run.sweeps.csv",
                    kHeader +
                        "-1.5,2026-12-16T05:01:02.345+01:00,3,15000010,0.2,600,0.5,80,25.1,1,"
                        "0.01,15000012,410\n"
                        "-1.5,2026-12-16T05:01:02.345+01:00,1,5000000,0.1,200,0.3,80,25.1,1,"
                        "0.02,5000001,130\n"
                        "0.5,2026-12-16T05:01:04.345+01:00,3,1,2,3,4,5,25.2,0,nan,15000013,411\n"
                        ",,1,5000002,0.1,201,0.3,80.4,nan,1,0.02,5000003,131\n"
                        "2.5,2026-12-16T05:01:06.345+01:00,3,150");
    const auto table = sweeps_table::load("run.sweeps.csv");
    ASSERT_TRUE(table) << table.error();
    ASSERT_EQ(table->overtones.size(), 2u);
    EXPECT_EQ(table->overtones[0].n, 1);
    EXPECT_EQ(table->overtone(5), nullptr);

    const auto* first = table->overtone(1);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(first->rows(), 2u);
    EXPECT_EQ(first->time_s[0], -1.5);
    EXPECT_EQ(first->clock_time[0], "2026-12-16T05:01:02.345+01:00");
    // An empty time field loads as NaN, so the row keeps its place in the columns.
    EXPECT_TRUE(std::isnan(first->time_s[1]));
    EXPECT_EQ(first->f_hz[1], 5000002);
    EXPECT_EQ(first->d_ppm[1], 80.4);
    EXPECT_TRUE(std::isnan(first->temperature_c[1]));

    const auto* third = table->overtone(3);
    ASSERT_NE(third, nullptr);
    ASSERT_EQ(third->rows(), 2u);
    EXPECT_EQ(third->fit_ok[0], 1);
    EXPECT_EQ(third->gamma_sd_hz[0], 0.5);
    EXPECT_EQ(third->fit_ok[1], 0);
    // The file holds 1, 2, 3, 4, 5 in these columns, but fit_ok is 0, so the loader must blank
    // them to NaN. The threshold columns and the temperature do not depend on the fit and keep
    // their values.
    for (double fitted : {third->f_hz[1], third->f_sd_hz[1], third->gamma_hz[1],
                          third->gamma_sd_hz[1], third->d_ppm[1]})
        EXPECT_TRUE(std::isnan(fitted));
    EXPECT_EQ(third->threshold_f_hz[1], 15000013);
    EXPECT_EQ(third->threshold_width_hz[1], 411);
    EXPECT_EQ(third->temperature_c[1], 25.2);
}

TEST(SweepsTable, FilesThatAreNotPerSweepResultsAreRefused) {
    const std::string row = "0,,1,5e6,0,1,0,0.4,25,1,0,5e6,1\n";
    // Each case breaks one thing. The short row ends with a newline, which makes it a finished bad
    // row and not one still being appended.
    const struct {
        const char* why;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"a measurement CSV", hand_csv::multi_header()},
        {"a column more", kHeader.substr(0, kHeader.size() - 1) + ",extra\n" + row + ",0"},
        {"columns swapped",
         "clock_time,time_s" + kHeader.substr(std::string("time_s,clock_time").size()) + row},
        {"overtone 2", kHeader + "0,,2,5e6,0,1,0,0.4,25,1,0,5e6,1\n"},
        {"overtone missing", kHeader + "0,,,5e6,0,1,0,0.4,25,1,0,5e6,1\n"},
        {"a field not a number", kHeader + "0,,1,5e6,0,wide,0,0.4,25,1,0,5e6,1\n"},
        {"a field short", kHeader + "0,,1,5e6,0,1,0,0.4,25,1,0,5e6\n"},
    };
    TempWorkingDir dir;
    for (const auto& c : cases) {
        hand_csv::write("bad.sweeps.csv", c.text);
        const auto table = sweeps_table::load("bad.sweeps.csv");
        ASSERT_FALSE(table) << c.why;
        EXPECT_NE(table.error().find("bad.sweeps.csv"), std::string::npos) << c.why;
    }
    EXPECT_FALSE(sweeps_table::load("missing.sweeps.csv"));
}

TEST(SweepsTable, TheFileBesideAMeasurementCsv) {
    EXPECT_EQ(sweeps_table::path_beside("/data/run_multi_.csv"), "/data/run_multi_.sweeps.csv");
    // Only the last extension is replaced, so earlier dots in the name survive.
    EXPECT_EQ(sweeps_table::path_beside("a.b.csv"), "a.b.sweeps.csv");
    EXPECT_EQ(sweeps_table::csv_path_of("/data/run_multi_.sweeps.csv"), "/data/run_multi_.csv");
    EXPECT_TRUE(sweeps_table::is_sweeps_file("/data/run_multi_.sweeps.csv"));
    EXPECT_FALSE(sweeps_table::is_sweeps_file("/data/run_multi_.csv"));
    EXPECT_FALSE(sweeps_table::is_sweeps_file("/data/sweeps.csv.bak"));
}

} // namespace
