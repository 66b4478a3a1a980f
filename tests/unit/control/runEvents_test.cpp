/*
 * Takes markers along two routes: through a metadata file on disk and back, and into the text of
 * an events CSV together with the name of its file. The first test needs a temporary directory,
 * while the second only compares strings. A marker with a NaN time appears in both: it is left out
 * of the notes read back, and gets an empty time field in the CSV.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "../tempDir.h"
#include "run_files/runEvents.h"

// The run's markers as the metadata file keeps them and as an export writes them beside it.

TEST(RunEvents, MetadataKeepsEveryMarkerWithItsTimes) {
    TempWorkingDir dir;
    run_metadata::Record record;
    record.events = {{-3.25, "2026-03-01T10:00:00.000+01:00", "before the first row"},
                     {12.5, "2026-03-01T10:00:15.750+01:00", "injection, 10 µM"},
                     {std::nan(""), "2026-03-01T10:00:16.000+01:00", "no time yet"}};
    ASSERT_TRUE(run_metadata::write(dir.path() + "/run.json", record));
    // The record was written to run.json but is looked up by the data file's name, run.csv, which
    // this test never creates.
    const auto notes = run_metadata::read_notes(dir.path() + "/run.csv");
    // A marker whose relative time is not known yet is written, but not placed on a plot.
    ASSERT_EQ(notes.events.size(), 2u);
    // Indices line up with the record only because the marker without a time is the last one. The
    // times -3.25 and 12.5 are exact in binary, so they are compared without a tolerance.
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(notes.events[i].time_s, record.events[i].time_s);
        EXPECT_EQ(notes.events[i].clock_time, record.events[i].clock_time);
        EXPECT_EQ(notes.events[i].label, record.events[i].label);
    }
}

TEST(RunEvents, EventsFileQuotesWhatWouldBreakAFieldOrRunAsAFormula) {
    const std::vector<run_metadata::Event> events = {
        {1.5, "T1", "plain"},
        {2.0, "T2", "rinse, buffer"},
        {-0.25, "T3", "the \"B\" flow"},
        {std::nan(""), "", "two\nlines"},
        // A spreadsheet would run these as formulas; numbers stay numbers.
        {3.0, "T4", "=cmd|' /C calc'!A0"},
        {4.0, "@SUM(A1)", "+1+1"},
        {5.0, "T6", "-rinse"},
        {6.0, "T7", "-5"},
    };
    // A comma, quote or line break puts the field in quotes, with inner quotes doubled. Text
    // starting with =, @, + or - also gets a leading apostrophe unless the whole field is a
    // number: "-rinse" becomes "'-rinse" while -5 stays bare. The clock time is treated like the
    // label, and whole seconds keep one decimal, as in 2.0.
    EXPECT_EQ(run_metadata::events_csv(events), "time_s,clock_time,label\n"
                                                "1.5,T1,plain\n"
                                                "2.0,T2,\"rinse, buffer\"\n"
                                                "-0.25,T3,\"the \"\"B\"\" flow\"\n"
                                                ",,\"two\nlines\"\n"
                                                "3.0,T4,\"'=cmd|' /C calc'!A0\"\n"
                                                "4.0,\"'@SUM(A1)\",\"'+1+1\"\n"
                                                "5.0,T6,\"'-rinse\"\n"
                                                "6.0,T7,-5\n");
    // The extension is replaced by _events.csv, whatever it was. A dot in a folder name is not an
    // extension, so out/run.v2/export just gains the suffix.
    const struct {
        const char* out;
        const char* events;
    } paths[] = {
        {"logged_data/run_multi__tidy.csv", "logged_data/run_multi__tidy_events.csv"},
        {"out/run.v2/export", "out/run.v2/export_events.csv"},
        {"run_qsense.txt", "run_qsense_events.csv"},
    };
    for (const auto& p : paths)
        EXPECT_EQ(run_metadata::events_path_for(p.out), p.events);
}
