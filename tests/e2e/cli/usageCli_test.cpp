/*
 * Runs velmora-cli through run_cli, once per table row, and checks exit status, standard output
 * and standard error together. A help request has to leave standard error empty and exit with 0; a
 * refused argument has to leave standard output empty and exit with 2. Help is matched by one
 * fragment per row, and its usage lines are then checked against the option descriptions in the
 * same text. Refusals in the table are compared byte for byte, so rewording a usage line in the
 * program means changing the expected text here too.
 */
#include <gtest/gtest.h>

#include <QRegularExpression>

#include "cliRun.h"

// velmora-cli's own help and its refusals of arguments it does not know.

// The overall help and each subcommand's: on standard output, exit status 0, nothing run.
// A subcommand's help names every option of its usage lines with a line of its own.
TEST(CliUsage, HelpGoesToStandardOutputAndSucceeds) {
    // Leading spaces in a fragment tie it to an indented line of the help. Two rows put --help
    // after another argument, sweep.txt or --json, so help has to win wherever it stands; no
    // sweep.txt is made for it.
    const struct {
        QStringList args;
        const char* says; // a line the help holds
    } cases[] = {
        {{"--help"}, "  refit      analyse a run's raw-sweep archive again"},
        {{"-h"}, "  ports      list the instrument ports, one per line"},
        {{"help"}, "  stats      compare two time intervals of a measurement CSV file"},
        {{"ports", "--help"}, "usage: velmora-cli ports"},
        {{"peaks", "--help"}, "usage: velmora-cli peaks"},
        {{"acquire", "--help"}, "usage: velmora-cli acquire --source calibration|single|multiscan"},
        {{"analyze", "--help"}, "usage: velmora-cli analyze SWEEP.txt [--calibration FILE]"},
        {{"analyze", "sweep.txt", "--help"}, "  SWEEP.txt "},
        {{"stats", "--help"}, "usage: velmora-cli stats FILE.csv --initial START STOP"},
        {{"stats", "--json", "--help"}, "[--sauerbrey-overtone N|fit]"},
        {{"export", "--help"}, "  --reference START STOP "},
        {{"refit", "--help"}, "  --jobs N "},
    };
    // Takes an option name only after a space, with an optional bracket between: " [--peak grid"
    // gives --peak. The value in "--sampling-time -1|10" gives nothing, because a digit cannot
    // follow the dash, and the dash in velmora-cli has no space before it. An option name with a
    // digit in it would be cut short there.
    const QRegularExpression option(R"( \[?(--?[a-z-]+))");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = run_cli(c.args);
        EXPECT_EQ(r.status, 0);
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        EXPECT_TRUE(r.out.startsWith("usage: velmora-cli ")) << r.out.constData();
        EXPECT_TRUE(r.out.contains(c.says)) << r.out.constData();
        // The one-argument rows ask for the overall help, so the option check is left to the
        // subcommands.
        if (c.args.size() < 2)
            continue;
        const QString help = QString::fromUtf8(r.out);
        for (const QString& line : help.split('\n')) {
            if (!line.startsWith("usage: ") && !line.startsWith("   or: "))
                continue;
            // Both prefixes, "usage: " and "   or: ", are 7 characters long, so one cut serves
            // either.
            for (auto m = option.globalMatch(line.mid(7)); m.hasNext();) {
                const QString name = m.next().captured(1);
                // The newline and two spaces tie the name to the start of a description line, and
                // the space after it stops a longer option with the same beginning from counting.
                EXPECT_TRUE(help.contains("\n  " + name + " ")) << name.toStdString();
            }
        }
    }
}

// Arguments a subcommand does not take are refused as before: the same words, on standard
// error, exit status 2.
TEST(CliUsage, UnknownArgumentsAreUsageErrors) {
    // The wording depends on how far parsing gets: acquire calls --bogus an unknown option when a
    // value follows it and an unexpected argument when it comes last. For stats, --allan is
    // accepted beside --json but is itself refused without it. No row creates the file it names,
    // so the argument has to be refused before a missing file is reported.
    const struct {
        QStringList args;
        const char* err;
    } cases[] = {
        {{"ports", "--bogus"}, "velmora-cli ports: takes no arguments\n"},
        {{"peaks", "--bogus"}, "usage: velmora-cli peaks [--data-folder DIR]\n"},
        {{"acquire", "--source", "single", "--port", "p", "--bogus", "x"},
         "usage: velmora-cli acquire --source calibration|single|multiscan --port PORT --speed "
         "TEXT [--sampling-time -1|10|30|60] [--duration SECONDS] [--archive] [--peak "
         "grid|continuous] [--space-warning MINUTES] [--keep-unwritten MINUTES] [--data-folder "
         "DIR]\nvelmora-cli acquire: "
         "error: unknown option "
         "--bogus\n"},
        {{"acquire", "--source", "single", "--port", "p", "--bogus"},
         "usage: velmora-cli acquire --source calibration|single|multiscan --port PORT --speed "
         "TEXT [--sampling-time -1|10|30|60] [--duration SECONDS] [--archive] [--peak "
         "grid|continuous] [--space-warning MINUTES] [--keep-unwritten MINUTES] [--data-folder "
         "DIR]\nvelmora-cli acquire: "
         "error: unexpected "
         "argument '--bogus'\n"},
        {{"analyze", "sweep.txt", "--bogus"},
         "usage: velmora-cli analyze SWEEP.txt [--calibration FILE] [--peak grid|continuous] "
         "[--json] [--data-folder DIR]\nvelmora-cli analyze: error: unexpected argument "
         "'--bogus'\n"},
        {{"analyze", "sweep.txt", "--peak"},
         "usage: velmora-cli analyze SWEEP.txt [--calibration FILE] [--peak grid|continuous] "
         "[--json] [--data-folder DIR]\nvelmora-cli analyze: error: unexpected argument "
         "'--peak'\n"},
        {{"stats", "run.csv", "--initial", "0", "3", "--final", "3", "9", "--bogus"},
         "usage: velmora-cli stats FILE.csv --initial START STOP --final START STOP\n"
         "velmora-cli stats: error: unexpected argument '--bogus'\n"},
        {{"stats", "run.csv", "--json", "--allan", "--bogus"},
         "velmora-cli stats: unexpected argument '--bogus'\n"},
        {{"stats", "run.csv", "--allan"},
         "usage: velmora-cli stats FILE.csv --initial START STOP --final START STOP\n"
         "velmora-cli stats: error: unexpected argument '--allan'\n"},
        {{"export", "run.csv", "--format", "tidy", "-x"},
         "usage: velmora-cli export FILE.csv --format rheoqcm|qsense|tidy [-o OUT] [--reference "
         "START STOP]\nvelmora-cli export: error: unexpected argument '-x'\n"},
        {{"export", "run.csv", "--format", "tidy", "-o"},
         "usage: velmora-cli export FILE.csv --format rheoqcm|qsense|tidy [-o OUT] [--reference "
         "START STOP]\nvelmora-cli export: error: -o needs the output file\n"},
        {{"refit", "run.h5", "--bogus", "1"},
         "usage: velmora-cli refit ARCHIVE [-o CSV] [--threshold DB] [--spline-factor S] [--peak "
         "grid|continuous] [--jobs N]\nvelmora-cli refit: error: unexpected argument '--bogus'\n"},
        {{"refit", "run.h5", "other.h5"},
         "usage: velmora-cli refit ARCHIVE [-o CSV] [--threshold DB] [--spline-factor S] [--peak "
         "grid|continuous] [--jobs N]\nvelmora-cli refit: error: unexpected argument "
         "'other.h5'\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = run_cli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        // Whole text, final newline included: extra output on standard error fails the row as much
        // as a changed word.
        EXPECT_EQ(r.err, QByteArray(c.err));
    }
    const CliRun unknown = run_cli({"--bogus"});
    EXPECT_EQ(unknown.status, 2);
    EXPECT_TRUE(unknown.out.isEmpty()) << unknown.out.constData();
    // Only the beginning is compared, so what follows the general usage line can change without
    // touching this test.
    EXPECT_TRUE(unknown.err.startsWith("velmora-cli: unknown subcommand '--bogus'\n"
                                       "usage: velmora-cli <subcommand> [options]\n"))
        << unknown.err.constData();
}
