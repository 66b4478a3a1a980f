/*
 * Reads multiscan CSV files into relative times and, per overtone column, shifts of frequency and
 * dissipation from that column's first number, and checks them against series worked out by hand.
 * Missing values, short rows, unfinished rows and faulty files each have a test. Fixture files are
 * written to a temporary working directory, and some tests append to them between loads. A last
 * test feeds text straight to parse_columns, the number reader, and compares it with
 * std::from_chars.
 */
#include <gtest/gtest.h>

#include <QDir>

#include <charconv>
#include <cmath>

#include "common/fileStorage.h"
#include "dataView/csvFixtures.h"
#include "data_stats/multiscanCsv.h"
#include "tempDir.h"

namespace {

class MultiscanCsvTest : public ::testing::Test {
protected:
    // The member dir is constructed before SetUp runs, so the temporary directory is in place when
    // the export path is created.
    void SetUp() override { QDir().mkpath(QString::fromStdString(Constants::csv_export_path)); }
    TempWorkingDir dir;
};

// NaN needs its own branch, since EXPECT_NEAR fails on it. The tolerance leaves room for rounding:
// near 5e7 Hz neighbouring doubles are about 7e-9 apart. A length mismatch ends this helper only,
// not the test that called it.
void expect_series(const std::vector<double>& actual, const std::vector<double>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t r = 0; r < expected.size(); ++r) {
        if (std::isnan(expected[r]))
            EXPECT_TRUE(std::isnan(actual[r])) << "row " << r;
        else
            EXPECT_NEAR(actual[r], expected[r], 1e-7) << "row " << r;
    }
}

// Column i carries i + 1 times the shifts of column 0, so a mixed-up column shows: in the second
// row f[4] is 5 * 2 = 10. Dissipation shifts are in units of 1e-6.
TEST_F(MultiscanCsvTest, EverySampleFileGivesTimesAndShiftsFromTheFirstRow) {
    const auto s = multiscan_csv::load(csv_fixtures::every_sample_5MHz());
    ASSERT_TRUE(s) << s.error();
    expect_series(s->time_relative, {0.5, 1.5, 2.5, 3.5, 4.5, 5.5});
    expect_series(s->f[0], {0, 2, 1, 4, 3, 6});
    expect_series(s->f[4], {0, 10, 5, 20, 15, 30});
    expect_series(s->d[0], {0, 1, 2, 3, 4, 5});
    expect_series(s->d[2], {0, 3, 6, 9, 12, 15});
}

TEST_F(MultiscanCsvTest, ShortRowsReadNanInTheColumnsTheyLack) {
    const auto s = multiscan_csv::load(csv_fixtures::short_rows_10MHz());
    ASSERT_TRUE(s) << s.error();
    expect_series(s->time_relative, {0, 1.25, 2.5, 3.75});
    expect_series(s->f[1], {0, 2, 4, 6});
    expect_series(s->d[1], {0, 1, 2, 3});
    // Columns without any value keep one nan per row, so every series can be indexed with the same
    // row as time_relative.
    for (int n : {3, 4}) {
        expect_series(s->f[n],
                      {csv_fixtures::nan, csv_fixtures::nan, csv_fixtures::nan, csv_fixtures::nan});
        expect_series(s->d[n],
                      {csv_fixtures::nan, csv_fixtures::nan, csv_fixtures::nan, csv_fixtures::nan});
    }
}

// A pair without a value is two empty fields: its series reads nan in that row and every
// later column keeps its own values.
TEST_F(MultiscanCsvTest, EmptyFieldsOfAMiddleOvertoneReadNanWithoutMovingTheOthers) {
    const auto s = multiscan_csv::load(csv_fixtures::gap_in_middle_5MHz());
    ASSERT_TRUE(s) << s.error();
    const double nan = csv_fixtures::nan;
    expect_series(s->f[1], {0, 4, nan, 8, 6, 12});
    expect_series(s->d[1], {0, 2, nan, 6, 8, 10});
    expect_series(s->f[2], {0, 6, 3, 12, 9, 18});
    expect_series(s->d[4], {0, 5, 10, 15, 20, 25});
}

// A nan reference would blank a whole series; the first number is the reference instead.
TEST_F(MultiscanCsvTest, AveragedRowsShiftFromTheFirstNumberOfEachColumn) {
    const auto s = multiscan_csv::load(csv_fixtures::averaged_with_nan());
    ASSERT_TRUE(s) << s.error();
    const double nan = csv_fixtures::nan;
    expect_series(s->f[0], {0, -1, -2, -3});
    expect_series(s->f[2], {nan, 0, 10, 20});
    expect_series(s->d[2], {nan, 0, 1, 2});
    // With no number in the column there is no reference to take, and the series stays nan
    // throughout.
    expect_series(s->f[4], {nan, nan, nan, nan});
}

TEST_F(MultiscanCsvTest, ARowStillBeingAppendedIsLeftOut) {
    const std::string path = csv_fixtures::every_sample_5MHz();
    // The text stops after "1.0", which is a valid number by itself; only the missing line end
    // shows that the field is unfinished. Taking it now would store a dissipation of 1.0 instead
    // of 1.06e-6.
    csv_fixtures::append_text(path, "2024-05-01,10:00:00,6.5,25.1,5000007.0,1.0");
    const auto s = multiscan_csv::load(path);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->rows(), 6u);
    csv_fixtures::append_text(path, "6e-06\r\n");
    const auto grown = multiscan_csv::load(path);
    ASSERT_TRUE(grown) << grown.error();
    ASSERT_EQ(grown->rows(), 7u);
    EXPECT_NEAR(grown->f[0][6], 7, 1e-9);
    // The reference is the first row's 1e-5, so the shift is (1.06 - 10) = -8.94 in units of 1e-6.
    EXPECT_NEAR(grown->d[0][6], (1.06e-6 - 1e-5) * 1e6, 1e-9); // "1.0" + "6e-06"
    EXPECT_TRUE(std::isnan(grown->f[1][6]));
}

TEST_F(MultiscanCsvTest, UnusableFilesNameTheirFault) {
    FileStorage::CSVsave("single_fundamental", Constants::csv_export_path, 0.0, 25.0, 5e6, 1e-5);
    csv_fixtures::append_text("header_only.csv", "Date,Time,Relative_time,Temperature,"
                                                 "Frequency_0,Dissipation_0,Frequency_1,"
                                                 "Dissipation_1,Frequency_2,Dissipation_2,"
                                                 "Frequency_3,Dissipation_3,Frequency_4,"
                                                 "Dissipation_4\r\n");
    const std::string bad_number = csv_fixtures::every_sample_5MHz();
    csv_fixtures::append_text(bad_number, "2024-05-01,10:00:00,6.5,25.1,5000007.0x\r\n");
    csv_fixtures::append_text("empty.csv", "");
    const std::string too_many = "too_many.csv";
    // The header names 14 columns and the row has 15 fields. A surplus field is refused, while a
    // short row is read with nan.
    csv_fixtures::append_text(too_many, "Date,Time,Relative_time,Temperature,Frequency_0,"
                                        "Dissipation_0,Frequency_1,Dissipation_1,Frequency_2,"
                                        "Dissipation_2,Frequency_3,Dissipation_3,Frequency_4,"
                                        "Dissipation_4\r\n"
                                        "d,t,1,2,3,4,5,6,7,8,9,10,11,12,13\r\n");
    const struct {
        std::string path, says;
    } cases[] = {
        {"logged_data/single_fundamental.csv", "has no column \"Frequency_0\""},
        {"header_only.csv", "holds no complete data row"},
        {bad_number, "\"5000007.0x\" in line 8, column \"Frequency_0\""},
        {"empty.csv", "is empty"},
        {too_many, "more fields in line 2"},
        {"no_such_file.csv", "cannot be opened"},
    };
    for (const auto& c : cases) {
        const auto s = multiscan_csv::load(c.path);
        ASSERT_FALSE(s) << c.path;
        EXPECT_NE(s.error().find(c.says), std::string::npos) << s.error();
        EXPECT_NE(s.error().find(c.path), std::string::npos) << s.error();
    }
}

} // namespace

// Every field reads the double from_chars reads, whichever way the reader takes through it.
TEST(MultiscanCsvNumbers, FieldsReadAsFromCharsReadsThem) {
    // The list holds edges of decimal conversion: 1e22 is the largest power of ten a double holds
    // exactly and 1e23 is not exact, 9007199254740993 is 2^53 + 1 and must be rounded, and
    // 2.2250738585072014e-308 is the smallest normal double.
    const char* const fields[] = {
        "0",
        "-0",
        "5.",
        ".5",
        "4999999.12",
        "1.0007071e-05",
        "0.1",
        "1e22",
        "1e23",
        "1e-22",
        "1.5E+3",
        "9007199254740993",
        "1.0007071067811865e-05",
        "123456789012345678901",
        "0.000000000000000000001",
        "-12.25",
        "1e-400",
        "2.2250738585072014e-308",
    };
    // The header ends in "\n" and the rows in "\r\n", so both line ends are read in one text.
    std::string text = "Value\n";
    for (const char* f : fields)
        text += std::string(f) + "\r\n";
    const auto columns = multiscan_csv::parse_columns(text, {"Value"}, "numbers.csv");
    ASSERT_TRUE(columns) << columns.error();
    ASSERT_EQ(columns->rows, std::size(fields));
    for (std::size_t r = 0; r < std::size(fields); ++r) {
        const std::string_view f = fields[r];
        // The start value matters for 1e-400: from_chars reports it as out of range and leaves the
        // variable alone, so the expected result is 0.
        double want = 0;
        std::from_chars(f.data(), f.data() + f.size(), want);
        const double got = columns->values[0][r];
        // Equality alone would accept 0 for "-0", since the two compare equal; the sign bit tells
        // them apart.
        EXPECT_TRUE(got == want && std::signbit(got) == std::signbit(want)) << f << " read " << got;
    }
}
