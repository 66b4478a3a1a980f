/*
 * Runs the stats command on small CSV files in a throwaway working folder and checks its exit
 * status, error text and printed layout. The fixture enters that folder and writes the files
 * before each test, then returns to the previous folder. One test walks a table of bad requests,
 * and the other pins report lines by position, so an added or removed output line can shift its
 * indexes.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "base/constants.h"
#include "cliRun.h"
#include "common/fileStorage.h"
#include "dataView/csvFixtures.h"

// velmora-cli stats on files written by the logging code: its arguments, its exit status
// and what it prints.
namespace {

using StatsRun = CliRun;

class CliStats : public ::testing::Test {
protected:
    // The old folder is saved before the switch, and the switch comes before mkpath, so the
    // relative export path lands inside the temporary folder.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        old = QDir::currentPath();
        QDir::setCurrent(dir.path());
        QDir().mkpath(QString::fromStdString(Constants::csv_export_path));
        csv_fixtures::every_sample_5MHz("run_multi_", 2);
        // The fundamental's values alone, as a single measurement's file.
        for (int r = 0; r < 6; ++r)
            ASSERT_TRUE(FileStorage::CSVsave("run_fundamental", Constants::csv_export_path, r, 25.0,
                                             5000000.0, 1e-5));
    }
    // Runs before the members are destroyed, so the process has left the temporary folder by the
    // time QTemporaryDir deletes it.
    void TearDown() override { QDir::setCurrent(old); }

    static StatsRun stats(const QStringList& args) { return run_cli(QStringList{"stats"} + args); }

    QTemporaryDir dir;
    QString old;
};

} // namespace

TEST_F(CliStats, UnusableArgumentsAndFilesExitWithTwoAndSayWhy) {
    const QString file = "logged_data/run_multi_.csv";
    // A STOP of 100 is valid though it lies past the last row, so rows using it fail for another
    // reason. In the last row, 5 to 5 is well formed but selects nothing.
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{}, "a CSV file is required"},
        {{file, "--initial", "0", "3"}, "both --initial and --final are required"},
        {{file, "--initial", "0", "3", "--final", "3"}, "--final needs START and STOP"},
        {{file, "--initial", "-1", "3", "--final", "3", "100"}, "START is 0 to 1000000"},
        {{file, "--initial", "0", "2.5", "--final", "3", "100"}, "whole seconds"},
        {{file, "--initial", "0", "3", "--final", "3", "100", "--bogus"},
         "unexpected argument '--bogus'"},
        {{"logged_data/none.csv", "--initial", "0", "3", "--final", "3", "100"},
         "cannot be opened"},
        {{"logged_data/run_fundamental.csv", "--initial", "0", "3", "--final", "3", "100"},
         "not a multiscan measurement file"},
        {{file, "--initial", "0", "3", "--final", "5", "5"}, "The final state holds no rows"},
    };
    for (const auto& c : cases) {
        const StatsRun r = stats(c.args);
        SCOPED_TRACE(c.args.join(' ').toStdString());
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
        EXPECT_TRUE(r.err.startsWith("usage: ") || r.err.startsWith("velmora-cli stats: "))
            << r.err.constData();
    }
}

// The console report, then the output box's lines. The 3rd overtone's missing row is
// skipped in its means and second differences; the 5th overtone's values stay its own.
TEST_F(CliStats, ReportOfAFileWithAMissingMiddleValue) {
    const StatsRun r =
        stats({"logged_data/run_multi_.csv", "--initial", "0", "3", "--final", "3", "100"});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    const QList<QByteArray> lines = r.out.split('\n');
    // Guards the fixed indexes below and keeps the start of the box, size minus 26, from going
    // negative.
    ASSERT_GT(lines.size(), 30);
    EXPECT_EQ(lines[0], "DATA PROCESSING");
    // The requested final STOP of 100 is expected back as 5.
    EXPECT_EQ(lines.mid(6, 4), (QList<QByteArray>{"0", "3", "3", "5"}));
    EXPECT_EQ(lines[10], "INITIAL TIME INTERVAL =  3.0");
    for (const char* line : {"3rd Overtone =  5.00", "5th Overtone =  7.50", "F_3 =  2.00 ± 2.00",
                             "D_5 =  3.00 ± 2.45"})
        EXPECT_TRUE(lines.contains(line)) << line << " in\n" << r.out.constData();
    // The output box: Hadamard values (3rd: sqrt(16/6) / 3 initial, sqrt(64/6) / 3 final).
    const QList<QByteArray> box = lines.mid(lines.size() - 26, 25);
    EXPECT_EQ(box[0], "Frequency Hadamard variance initial state  ");
    EXPECT_EQ(box[2], "3rd Overtone = 0.54");
    EXPECT_EQ(box[8], "3rd Overtone = 1.09");
    EXPECT_EQ(box[14], "3rd Overtone = 5.00");
    EXPECT_EQ(box[15], "5th Overtone = 7.50");
    // The values rise by 2.5 per overtone: 5.00, 7.50, then 12.50 for the fifth one, the 9th.
    EXPECT_EQ(box[24], "9th Overtone = 12.50");
}
