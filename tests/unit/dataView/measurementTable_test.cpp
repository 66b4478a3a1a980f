#include <gtest/gtest.h>

#include <cmath>

#include "dataView/handCsv.h"
#include "data_view/measurementTable.h"
#include "tempDir.h"

namespace {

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
    EXPECT_EQ(t->clock_time[2], "2026-12-15 10:01:40");
    EXPECT_EQ(numbers(*t), (std::vector<int>{1, 3, 5, 7, 9}));
    const auto* third = t->overtone(3);
    ASSERT_NE(third, nullptr);
    EXPECT_EQ(third->frequency[0], 15e6);
    EXPECT_TRUE(std::isnan(third->frequency[1]) && std::isnan(third->legacy_dissipation[1]));
    EXPECT_EQ(third->frequency[2], 15e6 - 60);
    EXPECT_EQ(t->overtone(9)->legacy_dissipation[2], 9 * 1.2e-5);

    // A 10 MHz row ends after three pairs: no 7th or 9th overtone.
    const auto short_rows = measurement_table::load(hand_csv::short_10MHz());
    ASSERT_TRUE(short_rows) << short_rows.error();
    EXPECT_EQ(numbers(*short_rows), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(short_rows->overtone(7), nullptr);
}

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
    EXPECT_EQ(t->clock_time[1], "2026-12-15 10:00:01");
}

TEST(MeasurementTable, UnusableFilesNameTheirFault) {
    TempWorkingDir dir;
    hand_csv::single("run_notes.csv", 5e6);
    hand_csv::write("no_dissipation.csv",
                    "Date,Time,Relative_time,Temperature,Resonance_Frequency\r\n"
                    "2026-12-15,10:00:00,0,25,5000000\r\n");
    hand_csv::write("not_multi.csv", "Date,Time,Relative_time,Temperature,Frequency_0\r\n");
    hand_csv::write("header_only.csv", hand_csv::multi_header());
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
        EXPECT_NE(t.error().find(c.path), std::string::npos) << t.error();
    }
}
