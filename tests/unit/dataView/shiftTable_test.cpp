/*
 * Writes small measurement files into a temporary working directory, loads them with
 * shift_table::load and checks the table of complex shifts that comes back. Three sources are
 * covered: a run with its per-sweep results, the tidy export and the RheoQCM layout, told apart by
 * the table's origin. The overtones list and the shifts of a row run in parallel, so shifts[o]
 * belongs to overtones[o]. Absent values are NaN, which compares equal to nothing, so the checks
 * branch on it before comparing numbers. The last tests separate what is dropped with a warning
 * from what makes the load fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "dataView/handCsv.h"
#include "dataView/handSweeps.h"
#include "data_stats/shiftTable.h"
#include "tempDir.h"

namespace {

using shift_table::ComplexShift;

// All four parts must be NaN. A RheoQCM row with a delf but an empty delg keeps its df and so is
// not missing in this sense; that test checks df and dg one at a time.
bool missing(const ComplexShift& s) {
    return std::isnan(s.df) && std::isnan(s.dg) && std::isnan(s.df_sd) && std::isnan(s.dg_sd);
}

// hand_sweeps::damping_step_5MHz against its first four cycles (0 to 7.9 s): each cycle's
// f_n is 0.5 Hz off its mean, Γ_n steps by 50 Hz from cycle 4 on, and the 3rd overtone's fit
// fails in cycle 8. The run may be named by its CSV or by its per-sweep results file.
TEST(ShiftTable, RunCyclesAgainstTheReferenceMeans) {
    // Must come before the files are written, since they are named relative to the working
    // directory.
    TempWorkingDir dir;
    const std::string csv = hand_sweeps::damping_step_5MHz("film_");
    for (const std::string& given : {csv, std::string("film_.sweeps.csv")}) {
        SCOPED_TRACE(given);
        // The interval ends between cycle 3, whose last sweep is at 6 + 5/4 = 7.25 s, and cycle 4,
        // which begins at 8.25 s. It therefore averages two cycles at -0.5 Hz and two at +0.5 Hz,
        // which cancel, and none after the damping step. An odd number of cycles would move the
        // ±0.5 Hz expected below.
        const auto table = shift_table::load(given, shift_report::Interval{0, 7.9});
        ASSERT_TRUE(table) << table.error();
        EXPECT_EQ(table->origin, shift_table::Origin::run);
        // Naming the per-sweep results file leads back to the CSV beside it, so both passes expect
        // the same path.
        EXPECT_EQ(table->csv_path, csv);
        EXPECT_FALSE(table->assumed_sd);
        EXPECT_EQ(table->overtones, (std::vector<int>{1, 3, 5}));
        ASSERT_EQ(table->rows.size(), 9u);
        for (int k = 0; k < 9; ++k) {
            const auto& row = table->rows[std::size_t(k)];
            EXPECT_DOUBLE_EQ(row.time_s, 2 * k + 0.75); // the mean of 2k + n / 4
            for (std::size_t o = 0; o < 3; ++o) {
                // The trace number is ten times the cycle plus the overtone's index: 81 is the 3rd
                // overtone in cycle 8, the failed fit.
                SCOPED_TRACE(k * 10 + int(o));
                const ComplexShift& s = row.shifts[o];
                if (k == 8 && o == 1) {
                    // A failed fit blanks this overtone but keeps the row. The row's time is 16.75
                    // s with or without the failed sweep, as n = 1 and 5 alone also average to 3/4
                    // s.
                    EXPECT_TRUE(missing(s));
                    continue;
                }
                EXPECT_NEAR(s.df, k % 2 ? 0.5 : -0.5, 1e-7);
                EXPECT_NEAR(s.dg, hand_sweeps::after_step(k) ? 50 : 0, 1e-9);
                // Compared exactly: these are the run's own standard deviations, in keeping with
                // assumed_sd being false.
                EXPECT_EQ(s.df_sd, 0.1);
                EXPECT_EQ(s.dg_sd, 0.2);
            }
        }
    }
}

// The tidy export's rows of one time, or of one cycle of sweeps at their own times, make one
// row; ΔΓ_n comes from the reference the row implies, Γ_ref = (D - ΔD)(f - Δf) / 2 · 1e-6:
// the 3rd overtone's f_ref = 15 MHz and D_ref = 40 ppm, so Γ_ref = 300 Hz and ΔΓ_3 = 20 Hz
// (ΔD · f / 2 would be 20.0002).
TEST(ShiftTable, TidyRowsOfOneTimeOrCycleMakeOneRow) {
    TempWorkingDir dir;
    // The same clock time stands in all the rows, so the grouping expected below cannot come from
    // that column.
    const std::string c = ",2026-12-16T10:00:00.000+01:00,";
    // The rounding of the ppm columns cancels in the reference: 42.6667 - 2.6667 is 40 ppm. The
    // second row's empty temperature must not keep its shifts out of the table.
    hand_csv::write("run_tidy.csv",
                    "time_s,clock_time,overtone,f_hz,delta_f_hz,delta_f_over_n_hz,gamma_hz,"
                    "d_ppm,delta_d_ppm,temperature_c\n"
                    "1.000" +
                        c +
                        "1,4999998,-2,-2,101,40.4,0.4,25\n"
                        "1.000" +
                        c +
                        "3,14999990,-10,-3.333,320,42.6667,2.6667,\n"
                        "3.250" +
                        c +
                        "1,4999997,-3,-3,101,40.4,0.4,25\n"
                        "3.750" +
                        c +
                        "3,14999980,-20,-6.667,320,42.6667,2.6667,25\n"
                        "5.250" +
                        c +
                        "3,14999970,-30,-10,320,42.6667,2.6667,25\n"
                        "7.250" +
                        c + "1,4999996,-4,-4,101,40.4,0.4,25\n");
    const auto table = shift_table::load("run_tidy.csv", std::nullopt);
    ASSERT_TRUE(table) << table.error();
    EXPECT_EQ(table->origin, shift_table::Origin::tidy);
    EXPECT_TRUE(table->assumed_sd);
    EXPECT_EQ(table->reference, "as the file has them");
    EXPECT_EQ(table->overtones, (std::vector<int>{1, 3}));
    // The sweeps at 3.25 and 3.75 s share a row at their mean, 3.5 s, while those at 5.25 and 7.25
    // s stay apart although they hold different overtones. NAN marks the overtone a row lacks.
    const struct {
        double time_s, df1, df3;
    } rows[] = {{1, -2, -10}, {3.5, -3, -20}, {5.25, NAN, -30}, {7.25, -4, NAN}};
    ASSERT_EQ(table->rows.size(), std::size(rows));
    for (std::size_t r = 0; r < std::size(rows); ++r) {
        SCOPED_TRACE(r);
        const auto& row = table->rows[r];
        EXPECT_DOUBLE_EQ(row.time_s, rows[r].time_s);
        EXPECT_TRUE(std::isnan(row.shifts[0].df_sd) && std::isnan(row.shifts[1].dg_sd));
        if (std::isnan(rows[r].df1))
            EXPECT_TRUE(missing(row.shifts[0]));
        else {
            EXPECT_EQ(row.shifts[0].df, rows[r].df1);
            EXPECT_NEAR(row.shifts[0].dg, 1, 1e-9); // Γ_ref = 40 · 5e6 / 2e6 = 100 Hz
        }
        if (std::isnan(rows[r].df3))
            EXPECT_TRUE(missing(row.shifts[1]));
        else {
            // The expected -10 is delta_f_hz itself; three times the rounded delta_f_over_n_hz of
            // -3.333 would give -9.999.
            EXPECT_EQ(row.shifts[1].df, rows[r].df3);
            // The tolerance has to stay far below 0.0002 Hz, or the simpler ΔD · f / 2 would pass
            // as well.
            EXPECT_NEAR(row.shifts[1].dg, 20, 1e-9);
        }
    }
}

// The RheoQCM layout: shifts as the file has them unless a reference is given, absolute
// values against their first row or the reference; columns in any order, pandas' index
// column and unknown columns ignored, an empty field missing.
TEST(ShiftTable, RheoqcmLayoutsAndTheirReference) {
    // In the second case the interval holds just the row at 0 s, so -40 becomes -40 + 10 = -30 and
    // the damping 6 becomes 6 - 1 = 5. In the last case the interval includes its end at 1 s: the
    // means are 15000000 and 300 Hz, which turns the first row into 10 and 1. That text also has
    // quoted names and CRLF line ends. In the first case the empty delg3 gives a NaN dg while df
    // stays -60.
    const struct {
        const char* what;
        std::string text;
        std::optional<shift_report::Interval> reference;
        const char* reference_text;
        double df3[3], dg3[3];
    } cases[] = {
        {"shifts",
         "t(s),temp(c),delf3,delg3\n0,25,0,0\n1,25,-30,5\n2,,-60,\n",
         std::nullopt,
         "as the file has them",
         {0, -30, -60},
         {0, 5, NAN}},
        {"shifts in another order, with an index and a comment",
         ",delg3,comment,t(s),delf3\n0,1,a,0,-10\n1,6,b,1,-40\n2,1,c,2,-70\n",
         shift_report::Interval{0, 0.5},
         "against the means over 0 to 0.5 s",
         {0, -30, -60},
         {0, 5, 0}},
        {"absolute values",
         "t(s),freq3,gamma3\n0,15000000,300\n1,14999970,305\n2,14999940,310\n",
         std::nullopt,
         "against the first row holding each overtone's values",
         {0, -30, -60},
         {0, 5, 10}},
        {"absolute values against an interval",
         "\"t(s)\",\"freq3\",\"gamma3\"\r\n0,15000010,301\r\n1,14999990,299\r\n2,14999940,310\r\n",
         shift_report::Interval{0, 1},
         "against the means over 0 to 1 s",
         {10, -10, -60},
         {1, -1, 10}},
    };
    TempWorkingDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hand_csv::write("shifts.csv", c.text);
        const auto table = shift_table::load("shifts.csv", c.reference);
        ASSERT_TRUE(table) << table.error();
        EXPECT_EQ(table->origin, shift_table::Origin::rheoqcm);
        EXPECT_TRUE(table->assumed_sd);
        EXPECT_EQ(table->reference, c.reference_text);
        ASSERT_EQ(table->overtones, std::vector<int>{3});
        ASSERT_EQ(table->rows.size(), 3u);
        for (std::size_t r = 0; r < 3; ++r) {
            const ComplexShift& s = table->rows[r].shifts[0];
            // The rows are at 0, 1 and 2 s, so the index doubles as the expected time.
            EXPECT_EQ(table->rows[r].time_s, double(r));
            EXPECT_NEAR(s.df, c.df3[r], 1e-9) << r;
            if (std::isnan(c.dg3[r]))
                EXPECT_TRUE(std::isnan(s.dg)) << r;
            else
                EXPECT_NEAR(s.dg, c.dg3[r], 1e-9) << r;
        }
    }
}

// An overtone without a value in the reference interval is left out and said so; the others
// are kept.
TEST(ShiftTable, OvertoneWithoutReferenceIsLeftOut) {
    TempWorkingDir dir;
    // Overtone 9 has values at 1 s, but its fields are empty at 0 s, the one row inside the
    // reference interval. With no mean to subtract, its later -9 and 4 cannot be used, while
    // overtone 3 loads as usual.
    hand_csv::write("late9.csv", "t(s),delf3,delg3,delf9,delg9\n0,0,0,,\n1,-3,1,-9,4\n");
    const auto table = shift_table::load("late9.csv", shift_report::Interval{0, 0.5});
    ASSERT_TRUE(table) << table.error();
    EXPECT_EQ(table->overtones, std::vector<int>{3});
    ASSERT_EQ(table->warnings.size(), 1u);
    EXPECT_EQ(table->warnings[0],
              "Overtone 9 has no value in the reference interval 0 to 0.5 s and is left out.");
}

TEST(ShiftTable, UnusableFilesAreRefusedInWordsAUserCanActOn) {
    const std::string tidy_header = "time_s,clock_time,overtone,f_hz,delta_f_hz,"
                                    "delta_f_over_n_hz,gamma_hz,d_ppm,delta_d_ppm,temperature_c\n";
    const struct {
        const char* what;
        std::string text;
        std::optional<shift_report::Interval> reference;
        const char* says;
    } cases[] = {
        {"empty", "", std::nullopt, "is empty"},
        {"header only", "t(s),delf3,delg3\n", std::nullopt, "holds no rows of values"},
        {"another layout", hand_csv::multi_header(), std::nullopt,
         "none of the files the models read"},
        {"no time", "time,delf3,delg3\n0,1,2\n", std::nullopt, "no time column t(s)"},
        {"half a pair", "t(s),delf3,delg3,delf5\n0,1,2,3\n", std::nullopt,
         "has delf5 but no delg5"},
        {"absolute half a pair", "t(s),gamma5\n0,1\n", std::nullopt, "has gamma5 but no freq5"},
        {"no overtone", "t(s),temp(c)\n0,25\n", std::nullopt, "no columns delf{n} and delg{n}"},
        {"even overtone", "t(s),delf2,delg2\n0,1,2\n", std::nullopt,
         "overtone 2 in column delf2; overtones are odd"},
        {"bad number", "t(s),delf3,delg3\n0,1,2\n1,-3x,2\n", std::nullopt,
         "\"-3x\" in line 3, column delf3, which is not a number"},
        {"short row", "t(s),delf3,delg3\n0,1,2\n1,2\n", std::nullopt,
         "2 fields in line 3 where its header names 3"},
        {"tidy overtone", tidy_header + "0,,4,1,1,1,1,1,1,25\n", std::nullopt,
         "names overtone \"4\" in line 2, column overtone"},
        {"tidy bad number", tidy_header + "0,,3,1,1,1,wide,1,1,25\n", std::nullopt,
         "\"wide\" in line 2, column gamma_hz"},
        {"reference without data", "t(s),delf3,delg3\n0,1,2\n", shift_report::Interval{100, 200},
         "The reference interval 100 to 200 s holds no value of any overtone in bad.csv."},
    };
    TempWorkingDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        hand_csv::write("bad.csv", c.text);
        const auto table = shift_table::load("bad.csv", c.reference);
        ASSERT_FALSE(table);
        EXPECT_NE(table.error().find(c.says), std::string::npos) << table.error();
        // Checked separately because, of the fragments above, just the last one includes the
        // file's name.
        EXPECT_NE(table.error().find("bad.csv"), std::string::npos) << table.error();
    }
    // Nothing writes this name in the test's directory, so the load meets an absent file instead
    // of an unusable one.
    EXPECT_NE(shift_table::load("absent.csv", std::nullopt).error().find("cannot be opened"),
              std::string::npos);
}

} // namespace
