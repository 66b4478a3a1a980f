/*
 * Loads small hand-made CSV files into a measurement_table::Table and checks the values, clock
 * text and overtones read, the wording of errors, and the reading of a file that is still growing.
 * In the append tests one table lives through changes to its file: append_new_rows has to leave it
 * equal to a fresh load, or unchanged when it reports an error. Tables are compared as exported
 * text, because NaN never equals NaN and a direct comparison of columns with missing values would
 * fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "dataView/handCsv.h"
#include "data_stats/measurementExport.h"
#include "data_stats/measurementTable.h"
#include "tempDir.h"

namespace {

// Lists the overtones in the table's own order, so comparisons with it check the order as well as
// the set.
std::vector<int> numbers(const measurement_table::Table& t) {
    std::vector<int> n;
    for (const auto& o : t.overtones)
        n.push_back(o.n);
    return n;
}

} // namespace

TEST(MeasurementTable, MultiscanFileGivesAbsoluteValuesAndTheOvertonesThatHaveAny) {
    TempWorkingDir dir;
    const auto t = measurement_table::load(hand_csv::rigid_5MHz());
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(t->time_s, (std::vector<double>{0.5, 1.5, 100}));
    EXPECT_EQ(t->temperature, (std::vector<double>{25.1, 25.2, 25.3}));
    EXPECT_EQ(t->clock_time(2), "2026-12-15 10:01:40");
    EXPECT_EQ(numbers(*t), (std::vector<int>{1, 3, 5, 7, 9}));
    const auto* third = t->overtone(3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->frequency[0], 15e6);
    // The middle row lacks the 3rd overtone but still takes a place in its columns, which keeps
    // index 2 on the row at 100 s.
    EXPECT_TRUE(std::isnan(third->frequency[1]) && std::isnan(third->legacy_dissipation[1]));
    EXPECT_EQ(third->frequency[2], 15e6 - 60);
    EXPECT_EQ(t->overtone(9)->legacy_dissipation[2], 9 * 1.2e-5);

    // A 10 MHz row ends after three pairs: no 7th or 9th overtone.
    const auto short_rows = measurement_table::load(hand_csv::short_10MHz());
    ASSERT_TRUE(short_rows) << short_rows.error();
    EXPECT_EQ(numbers(*short_rows), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(short_rows->overtone(7), nullptr);
}

// A single measurement's columns do not say which overtone they hold, so the file name has to.
// Directories and earlier parts of the name do not matter, and a well-formed ending with an
// overtone outside the known ones, such as 11th, is refused too.
TEST(MeasurementTable, SingleMeasurementFileIsOfTheOvertoneItsNameEndsIn) {
    const struct {
        const char* path;
        int n; // 0: the name gives none
    } cases[] = {
        {"run_fundamental.csv", 1},
        {"logged_data/2026-Dec-15_10-00-00_3th Overtone.csv", 3},
        {"run_9th Overtone.csv", 9},
        {"run_multi_.csv", 0},
        {"notes.csv", 0},
        {"run_11th Overtone.csv", 0},
    };
    for (const auto& c : cases) {
        const auto n = measurement_table::overtone_of_file_name(c.path);
        // Folds an error into 0, which is no overtone, so one table can hold both accepted and
        // refused names.
        EXPECT_EQ(n ? *n : 0, c.n) << c.path;
        if (!n) {
            EXPECT_NE(n.error().find("rename it"), std::string::npos) << n.error();
        }
    }

    TempWorkingDir dir;
    const auto t = measurement_table::load(hand_csv::single("run_5th Overtone.csv", 25e6));
    ASSERT_TRUE(t) << t.error();
    EXPECT_EQ(numbers(*t), (std::vector<int>{5}));
    EXPECT_EQ(t->overtones[0].frequency, (std::vector<double>{25e6, 25e6, 25e6}));
    EXPECT_EQ(t->overtones[0].legacy_dissipation[1], 1e-5);
    EXPECT_EQ(t->clock_time(1), "2026-12-15 10:00:01");
}

TEST(MeasurementTable, UnusableFilesNameTheirFault) {
    TempWorkingDir dir;
    // Written by the same helper as a file that loads, so the name alone is at fault.
    hand_csv::single("run_notes.csv", 5e6);
    hand_csv::write("no_dissipation.csv",
                    "Date,Time,Relative_time,Temperature,Resonance_Frequency\r\n"
                    "2026-12-15,10:00:00,0,25,5000000\r\n");
    hand_csv::write("not_multi.csv", "Date,Time,Relative_time,Temperature,Frequency_0\r\n");
    hand_csv::write("header_only.csv", hand_csv::multi_header());
    // The row stops after the temperature. It still counts as a complete row, so the complaint is
    // about missing frequencies and not about missing rows.
    hand_csv::write("no_values.csv",
                    std::string(hand_csv::multi_header()) + "2026-12-15,10:00:00,0,25\r\n");
    const struct {
        const char* path;
        const char* says;
    } cases[] = {
        {"run_notes.csv", "does not end in the overtone it holds"},
        {"no_dissipation.csv", "no column \"Dissipation\": it is not a single measurement's file"},
        {"not_multi.csv", "no column \"Dissipation_0\": it is not a multiscan measurement file"},
        {"header_only.csv", "holds no complete data row"},
        {"no_values.csv", "holds no frequency value"},
        {"missing.csv", "cannot be opened"},
    };
    for (const auto& c : cases) {
        const auto t = measurement_table::load(c.path);
        ASSERT_FALSE(t) << c.path;
        EXPECT_NE(t.error().find(c.says), std::string::npos) << t.error();
        // The message has to carry the path as it was given, since the caller may show it without
        // further context.
        EXPECT_NE(t.error().find(c.path), std::string::npos) << t.error();
    }
}

namespace {

// Binary mode keeps "\r\n" as written on every platform. The temporary stream closes at the end of
// the statement, so the text is in the file before the next load reads it.
void append_text(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary | std::ios::app) << text;
}

// Everything a table holds that the exports write, clock text included.
std::string tidy_text(const measurement_table::Table& t) {
    // The first row is the reference, so the table needs at least one row; load refuses a file
    // without any. An overtone that first appears later has NaN here, in an appended table and in
    // a fresh one alike.
    std::vector<quantities::ResonanceValues> reference;
    for (const auto& o : t.overtones)
        reference.push_back({o.frequency[0], o.legacy_dissipation[0]});
    std::ostringstream out;
    measurement_export::write(out, measurement_export::Format::tidy, t, reference);
    return out.str();
}

} // namespace

// A 10 MHz run still being written: rows arrive in pieces that end inside a row, one row has
// a clock field edited by hand, and later rows bring a 7th overtone.
TEST(MeasurementTable, AppendedRowsEqualTheWholeFileLoadedAnew) {
    TempWorkingDir dir;
    const std::string path = hand_csv::short_10MHz();
    const std::string row =
        hand_csv::multi_row("10:00:02", 2.5, 25.5, {9999980, 29999970}, {1.2e-5, 2.1e-5}, 3);
    // Leaves the file ending inside a row. The load below must not count that fragment, yet a
    // later append has to read the row from its beginning.
    append_text(path, row.substr(0, 20));
    auto table = measurement_table::load(path);
    ASSERT_TRUE(table) << table.error();
    EXPECT_EQ(table->rows(), 2u);

    // The counts cover rows completed by a piece, not rows begun in it: nothing, still the same
    // fragment, then that row's end plus a blank line and the "noon" row, then one full row and a
    // new fragment. With the two rows loaded first this makes 2 + 0 + 0 + 2 + 1 = 5.
    const struct {
        std::string text;
        std::size_t new_rows;
    } pieces[] = {
        {"", 0},
        {row.substr(20, 5), 0},
        {row.substr(25) + "\r\n" + "2026-12-15,noon,3,25,1e7,1e-5\r\n", 2},
        {hand_csv::multi_row("10:00:04", 4, 25, {1e7, 3e7, 5e7, 7e7}, {1e-5, 2e-5, 3e-5, 4e-5}, 4) +
             "2026-12-15,10:00:05,5",
         1},
    };
    for (const auto& piece : pieces) {
        append_text(path, piece.text);
        // The same table is carried from piece to piece, so an error in where reading resumes
        // would also show in the later rounds.
        const auto added = measurement_table::append_new_rows(table.value(), path);
        ASSERT_TRUE(added) << added.error();
        EXPECT_EQ(*added, piece.new_rows);
        const auto anew = measurement_table::load(path);
        ASSERT_TRUE(anew) << anew.error();
        EXPECT_EQ(numbers(*table), numbers(*anew));
        EXPECT_EQ(tidy_text(*table), tidy_text(*anew));
    }
    EXPECT_EQ(table->rows(), 5u);
    EXPECT_EQ(table->clock_time(3), "2026-12-15 noon");
    EXPECT_EQ(numbers(*table), (std::vector<int>{1, 3, 5, 7}));
    // The 7th overtone arrives with row 4, so its columns have to be filled with NaN for the four
    // earlier rows to keep row indices aligned.
    EXPECT_TRUE(std::isnan(table->overtone(7)->frequency[3]));
}

TEST(MeasurementTable, AppendToAFileThatWasReplacedOrBrokenIsAnError) {
    TempWorkingDir dir;
    const std::string row = "2026-12-15,10:00:02,2,25,1e7,1e-5\r\n";
    const struct {
        const char* what;
        std::function<void(const std::string& path)> change;
        const char* says;
    } cases[] = {
        {"shrank", [](const std::string& path) { hand_csv::write(path, hand_csv::multi_header()); },
         "shorter than when it was read"},
        {"new header",
         [&](const std::string& path) {
             // The changed header has the same length as the old one, so only its content gives it
             // away. The five rows keep the file from being shorter than before, which would be
             // reported instead.
             std::string text = hand_csv::multi_header();
             text.replace(0, 4, "Data");
             hand_csv::write(path, text + row + row + row + row + row);
         },
         "another header than when it was read"},
        {"a broken row in line 6, after a blank line and a good row",
         [&](const std::string& path) { append_text(path, row + "2026-12-15,x,3,25,x\r\n"); },
         "has \"x\" in line 6, column \"Frequency_0\""},
    };
    for (const auto& c : cases) {
        // Writes the file anew, because the case before has changed it.
        const std::string path = hand_csv::short_10MHz();
        append_text(path, "\r\n"); // a blank line still counts as a line
        auto table = measurement_table::load(path);
        ASSERT_TRUE(table) << table.error();
        // The last case puts a good row ahead of the broken one. That row must not stay in the
        // table either: an append takes all new rows or none.
        const std::string before = tidy_text(*table);
        c.change(path);
        const auto added = measurement_table::append_new_rows(table.value(), path);
        ASSERT_FALSE(added) << c.what;
        EXPECT_NE(added.error().find(c.says), std::string::npos) << added.error();
        EXPECT_EQ(tidy_text(*table), before) << c.what;
    }
}
