/*
 * Writes small measurement tables through measurement_export::write and compares the whole text,
 * so that column names, separators, decimals and line ends are all fixed. Data go from a CSV file
 * through measurement_table::load to a table, then shift_report::reference_means gives the values
 * that shifts are taken from, and both go to the writer. The files live in a temporary working
 * directory, which has to exist before they are written.
 */
#include <gtest/gtest.h>

#include <locale>
#include <sstream>

#include "dataView/handCsv.h"
#include "data_stats/measurementExport.h"
#include "data_stats/shiftReport.h"
#include "tempDir.h"

namespace {

// A locale whose decimal mark is a comma, as a German desktop's.
struct CommaDecimal : std::numpunct<char> {
    // Only the decimal mark changes; a writer that followed the stream's locale would print 1,250
    // and split one value into two comma-separated fields.
    char do_decimal_point() const override { return ','; }
};

} // namespace

// hand_csv::short_10MHz referenced to its first row: at 1.25 s D_1 = 11 Hz / 9999990 Hz =
// 1.1000011 ppm, D_5 = 33 Hz / 49999950 Hz = 0.66000066 ppm; the 3rd overtone's fields
// stay empty.
TEST(MeasurementExport, EachLayoutOfARunWithAMissingValue) {
    TempWorkingDir dir;
    const auto table = measurement_table::load(hand_csv::short_10MHz());
    ASSERT_TRUE(table) << table.error();
    // An interval of {0, 0} takes in just the row at 0 s, so that row's shifts are exactly zero in
    // the layouts that hold shifts.
    const auto reference = shift_report::reference_means(*table, {0, 0}, "reference");
    ASSERT_TRUE(reference) << reference.error();

    using F = measurement_export::Format;
    // The 3rd overtone has no value at 1.25 s. The two wide layouts keep its two fields empty so
    // that later columns stay in place, while tidy leaves the line out and has five data lines,
    // not six. The delf columns hold the plain shift, -50 Hz for the 5th overtone; tidy adds the
    // shift divided by the overtone, -50 / 5 = -10.
    const struct {
        F format;
        const char* text;
    } cases[] = {
        {F::rheoqcm, "t(s),temp(c),delf1,delg1,delf3,delg3,delf5,delg5\n"
                     "0.000,25.00,0.000,0.000,0.000,0.000,0.000,0.000\n"
                     "1.250,25.50,-10.000,0.500,,,-50.000,1.500\n"},
        {F::qsense, "Time_1 [s];f1_1 [Hz];D1_1 [ppm];f3_1 [Hz];D3_1 [ppm];f5_1 [Hz];D5_1 [ppm]\n"
                    "0.000;10000000.000;1.0000;30000000.000;0.6667;50000000.000;0.6000\n"
                    "1.250;9999990.000;1.1000;;;49999950.000;0.6600\n"},
        {F::tidy,
         "time_s,clock_time,overtone,f_hz,delta_f_hz,delta_f_over_n_hz,gamma_hz,d_ppm,"
         "delta_d_ppm,temperature_c\n"
         "0.000,2026-12-15 10:00:00,1,10000000.000,0.000,0.000,5.000,1.0000,0.0000,25.00\n"
         "0.000,2026-12-15 10:00:00,3,30000000.000,0.000,0.000,10.000,0.6667,0.0000,25.00\n"
         "0.000,2026-12-15 10:00:00,5,50000000.000,0.000,0.000,15.000,0.6000,0.0000,25.00\n"
         "1.250,2026-12-15 10:00:01,1,9999990.000,-10.000,-10.000,5.500,1.1000,0.1000,"
         "25.50\n"
         "1.250,2026-12-15 10:00:01,5,49999950.000,-50.000,-10.000,16.500,0.6600,0.0600,"
         "25.50\n"},
    };
    for (const auto& c : cases) {
        std::ostringstream out;
        // The locale takes ownership of the facet and deletes it with its last copy, so the bare
        // new does not leak.
        out.imbue(std::locale(std::locale::classic(), new CommaDecimal));
        measurement_export::write(out, c.format, *table, *reference);
        EXPECT_EQ(out.str(), c.text);
    }
}

// Against the mean of 15 MHz and 14999990 Hz at an unchanged bandwidth, D_3 differs from its
// reference by about -4.4e-7 ppm: rounded, that is zero, not "-0.0000".
TEST(MeasurementExport, AValueThatRoundsToZeroHasNoSign) {
    TempWorkingDir dir;
    hand_csv::write("run_3th Overtone.csv",
                    "Date,Time,Relative_time,Temperature,Resonance_Frequency,Dissipation\r\n"
                    "2026-12-15,10:00:00,0,25,15000000,2e-05\r\n"
                    "2026-12-15,10:00:01,1,25,14999990,2e-05\r\n");
    const auto table = measurement_table::load("run_3th Overtone.csv");
    ASSERT_TRUE(table) << table.error();
    // Both rows enter the mean, 14999995 Hz, so the shifts are +5 and -5 Hz, or 1.667 and -1.667
    // Hz per overtone. A gamma of 10 Hz at 15 MHz gives 2 * 10 / 15e6 = 1.3333 ppm in both rows.
    const auto reference = shift_report::reference_means(*table, {0, 1}, "reference");
    ASSERT_TRUE(reference) << reference.error();
    std::ostringstream out;
    measurement_export::write(out, measurement_export::Format::tidy, *table, *reference);
    EXPECT_EQ(out.str(), "time_s,clock_time,overtone,f_hz,delta_f_hz,delta_f_over_n_hz,gamma_hz,"
                         "d_ppm,delta_d_ppm,temperature_c\n"
                         "0.000,2026-12-15 10:00:00,3,15000000.000,5.000,1.667,10.000,1.3333,"
                         "0.0000,25.00\n"
                         "1.000,2026-12-15 10:00:01,3,14999990.000,-5.000,-1.667,10.000,1.3333,"
                         "0.0000,25.00\n");
}
