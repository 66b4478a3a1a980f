/*
 * Pins the exact text of the CSV files: how numbers are rounded and written, which fields stay
 * empty, the headers and the time stamp in the file names. The row tests call the csv_rows
 * functions on a fixed moment and compare whole lines, so a changed digit or comma shows. The last
 * test goes through FileStorage to a real file and checks what repeated calls add to it.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <clocale>
#include <cmath>
#include <fstream>
#include <sstream>

#include "common/csvRows.h"
#include "common/fileManager.h"
#include "common/fileStorage.h"
#include "tempDir.h"

namespace {
// Day, hour, minute and second have one digit each, so a row that forgets the leading zeros fails.
std::tm moment() {
    std::tm t{};
    // tm counts years from 1900 and months from 0, so 11 below is December.
    t.tm_year = 2026 - 1900;
    t.tm_mon = 11;
    t.tm_mday = 5;
    t.tm_hour = 9;
    t.tm_min = 7;
    t.tm_sec = 3;
    return t;
}
const double NaN = std::nan("");
} // namespace

TEST(CsvRows, NumberFormsOfTheRows) {
    // The frequency is rounded to two decimals, 9998500.256 to 9998500.26, while the dissipation
    // keeps its digits, as the next row shows. A whole number still ends in ".0".
    EXPECT_EQ(csv_rows::single_row(moment(), 0.004, 25.10, 9998500.256, 3e-05),
              "2026-12-05,09:07:03,0.0,25.1,9998500.26,3e-05\r\n");
    EXPECT_EQ(csv_rows::single_row(moment(), 12.0, 36.0, 10000000.0, 1.2345678901234e-06),
              "2026-12-05,09:07:03,12.0,36.0,10000000.0,1.2345678901234e-06\r\n");
    EXPECT_EQ(csv_rows::single_row(moment(), 1.005, NaN, NaN, NaN),
              "2026-12-05,09:07:03,1.0,nan,nan,nan\r\n"); // 1.005 is just below 1.005
}

// A value not there yet (0) leaves its fields empty, so every field stays under its header;
// only the pairs past the crystal's overtones that hold no value are left out.
TEST(CsvRows, MultiscanFieldsStayUnderTheirHeaders) {
    const struct {
        const char* what;
        std::array<double, 5> f, d;
        // How many pairs are written at least. With 3, the two zero pairs behind are dropped; with
        // 5 they stay as empty fields, which gives the four commas at the end of "3e-06,,,,". NaN
        // counts as a value, so five NaN pairs are written out even with 3.
        std::size_t overtones;
        const char* values; // after date, time, relative time and temperature
    } cases[] = {
        {"10 MHz, three pairs",
         {10e6, 30e6, 50e6, 0, 0},
         {1e-6, 2e-6, 3e-6, 0, 0},
         3,
         "10000000.0,1e-06,30000000.0,2e-06,50000000.0,3e-06"},
        {"5 MHz, a middle overtone without value",
         {5e6, 15e6, 0, 35e6, 45e6},
         {1e-6, 2e-6, 0, 4e-6, 5e-6},
         5,
         "5000000.0,1e-06,15000000.0,2e-06,,,35000000.0,4e-06,45000000.0,5e-06"},
        {"no fundamental yet, NaN written",
         {0, 30e6, NaN, 0, 0},
         {0, 2e-6, NaN, 0, 0},
         3,
         ",,30000000.0,2e-06,nan,nan"},
        {"5 MHz before the last overtones' first results",
         {5e6, 15e6, 25e6, 0, 0},
         {1e-6, 2e-6, 3e-6, 0, 0},
         5,
         "5000000.0,1e-06,15000000.0,2e-06,25000000.0,3e-06,,,,"},
        {"a lone zero dissipation",
         {5e6, 15e6, 0, 0, 0},
         {1e-6, 0, 0, 0, 0},
         2,
         "5000000.0,1e-06,15000000.0,"},
        {"averages: NaN everywhere",
         {NaN, NaN, NaN, NaN, NaN},
         {NaN, NaN, NaN, NaN, NaN},
         3,
         "nan,nan,nan,nan,nan,nan,nan,nan,nan,nan"},
    };
    for (const auto& c : cases) {
        // The relative time has three decimals here: 1.23456 becomes 1.235.
        const std::string row = csv_rows::multi_row(moment(), 1.23456, 25.0, c.f, c.d, c.overtones);
        EXPECT_EQ(row, std::string("2026-12-05,09:07:03,1.235,25.0,") + c.values + "\r\n")
            << c.what;
    }
}

TEST(CsvRows, HeadersAndEnglishRunStamp) {
    EXPECT_EQ(csv_rows::single_header(),
              "Date,Time,Relative_time,Temperature,Resonance_Frequency,Dissipation\r\n");
    EXPECT_EQ(csv_rows::multi_header(),
              "Date,Time,Relative_time,Temperature,Frequency_0,Dissipation_0,Frequency_1,"
              "Dissipation_1,Frequency_2,Dissipation_2,Frequency_3,Dissipation_3,Frequency_4,"
              "Dissipation_4\r\n");
    // A German locale would turn "Dec" into "Dez" if the stamp took its month name from the
    // locale. Where the locale is missing the call changes nothing.
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // may not exist; the stamp must not care
    EXPECT_EQ(csv_rows::run_stamp(moment()), "2026-Dec-05_09-07-03");
    EXPECT_EQ(csv_rows::rounded(2.675, 2), 2.67); // binary 2.675 lies below the half
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // checks above are EXPECTs, so a failed one still gets here.
    std::setlocale(LC_ALL, "C");
}

TEST(CsvFiles, HeaderOnceThenAppendedRows) {
    TempWorkingDir dir;
    // Made by the test, because saving does not make the folder: the call at the end fails for one
    // that is missing.
    FileManager::create_dir("logged_data");
    testing::internal::CaptureStdout();
    ASSERT_TRUE(FileStorage::CSVsave("2026-Dec-05_09-07-03_3th Overtone", "logged_data", 0.0, 25.0,
                                     15e6, 1e-6));
    ASSERT_TRUE(FileStorage::CSVsave("2026-Dec-05_09-07-03_3th Overtone", "logged_data", 1.0, 25.0,
                                     15e6, 1e-6));
    const std::string out = testing::internal::GetCapturedStdout();
    // The text appears once for two calls, so the second append must be silent.
    EXPECT_EQ(out, "\n\n Exporting data to CSV file...\n Storing in: "
                   "logged_data/2026-Dec-05_09-07-03_3th Overtone.csv\n");

    // Binary, so that the carriage returns counted below reach the test on every platform.
    std::ifstream in("logged_data/2026-Dec-05_09-07-03_3th Overtone.csv", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string body = text.str();
    EXPECT_EQ(body.rfind(csv_rows::single_header(), 0), 0u);
    // Searches from 1 to step over the header's own "Date" at position 0.
    EXPECT_EQ(body.find("Date", 1), std::string::npos) << "one header only";
    // One header and two rows, each ended by both characters.
    EXPECT_EQ(std::count(body.begin(), body.end(), '\n'), 3);
    EXPECT_EQ(std::count(body.begin(), body.end(), '\r'), 3);

    const Status missing = FileStorage::CSVsave_Multi("run_multi_", "no_such_folder", 0, 0, {}, {});
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error().find("no_such_folder/run_multi_.csv"), std::string::npos);
}
