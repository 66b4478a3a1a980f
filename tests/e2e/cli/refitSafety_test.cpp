#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>

#include "archive/archiveReader.h"
#include "archive/archiveWriter.h"
#include "cliHarness.h"

namespace {

// The files of the run that no offline tool may change, with their bytes.
struct RunFiles {
    QStringList names;
    QList<QByteArray> bytes;
};

RunFiles snapshot(const Cli& cli, const QString& run) {
    RunFiles f;
    for (const char* ext : {".h5", ".csv", ".json", ".sweeps.csv"}) {
        f.names << "logged_data/" + run + ext;
        f.bytes << cli.file(f.names.back());
    }
    return f;
}

void expect_unchanged(const Cli& cli, const RunFiles& before) {
    for (int i = 0; i < before.names.size(); ++i)
        EXPECT_EQ(cli.file(before.names[i]), before.bytes[i]) << before.names[i].toStdString();
}

// Runs velmora-cli through the shell with `limits` applied first (ulimit); the exit status.
int run_limited(const Cli& cli, const QString& limits, const QStringList& args, QByteArray* out) {
    QProcess p;
    p.setWorkingDirectory(cli.path(""));
    QStringList quoted;
    for (const QString& a : args)
        quoted << "'" + a + "'";
    // A file-size limit ends a process unless it ignores the signal; ignored, writes past the
    // limit fail as on a full disk.
    p.start("/bin/sh", {"-c", "trap '' XFSZ; " + limits + "; exec '" + VELMORA_BIN_DIR +
                                  "/velmora-cli' " + quoted.join(' ')});
    p.waitForFinished(120000);
    *out = p.readAllStandardOutput() + p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
}

} // namespace

// Offline tools never destroy what they read or what they replace: an output that is, by its
// final path, any file of the run is refused; an output that could not be written whole, or
// holds no rows, leaves the old file; and the exit status says so.
TEST(CliRefitSafety, RunFilesAndOldOutputsSurviveEveryRefusedOrFailedRefit) {
    Cli cli({"--crystal", "5", "--point-time-us", "40"});
    ASSERT_TRUE(cli.started) << cli.started.error();
    ASSERT_TRUE(cli.calibrate("@5MHz_QCM"));
    QByteArray out;
    ASSERT_EQ(cli.run_until_lines({"acquire", "--source", "multiscan", "--port", cli.port(),
                                   "--speed", "x", "--archive"},
                                  "_multi_.csv", 8, &out),
              0)
        << out.constData();
    const QStringList archives = QDir(cli.path("logged_data")).entryList({"*.h5"});
    ASSERT_EQ(archives.size(), 1);
    const QString run = archives.front().chopped(3);
    const QString archive = cli.path("logged_data/" + archives.front());
    const RunFiles before = snapshot(cli, run);
    ASSERT_FALSE(before.bytes[1].isEmpty());
    ASSERT_TRUE(QFile::link(cli.path("logged_data"), cli.path("link")));

    // Outputs that are a file of the run, named directly, through a link or with "..".
    const QString refused[] = {
        archive,
        cli.path("link/" + run + ".csv"),
        cli.path("link/../logged_data/" + run + ".sweeps.csv"),
        cli.path("link/" + run + ".json"),
    };
    for (const QString& o : refused) {
        SCOPED_TRACE(o.toStdString());
        EXPECT_NE(cli.run({"refit", archive, "-o", o}, &out), 0) << out.constData();
        EXPECT_TRUE(out.contains("choose another with -o")) << out.constData();
        expect_unchanged(cli, before);
    }
    EXPECT_NE(cli.run({"export", cli.path("link/" + run + ".csv"), "--format", "tidy", "-o",
                       cli.path("logged_data/" + run + ".sweeps.csv")},
                      &out),
              0);
    EXPECT_TRUE(out.contains("would overwrite a file of the run")) << out.constData();
    expect_unchanged(cli, before);

    // A disk that takes only part of the rows: the old output stays, and nothing says the
    // rows were written.
    const QString old_output = cli.path("old.csv");
    {
        QFile f(old_output);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("the old rows\r\n");
    }
    EXPECT_NE(run_limited(cli, "ulimit -f 4", {"refit", archive, "-o", old_output}, &out), 0)
        << out.constData();
    EXPECT_FALSE(out.contains("rows written")) << out.constData();
    EXPECT_TRUE(out.contains("File too large")) << out.constData();
    EXPECT_EQ(cli.file("old.csv"), QByteArray("the old rows\r\n"));
    EXPECT_TRUE(
        QDir(cli.path("")).entryList({".refit-*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
    expect_unchanged(cli, before);

    // An archive whose sweeps give no rows (cut before the warm-up ended) leaves the old file.
    const QString short_archive = cli.path("short.h5");
    {
        auto reader = archive::ArchiveReader::open(archive.toStdString());
        ASSERT_TRUE(reader) << reader.error();
        auto writer =
            archive::ArchiveWriter::create(short_archive.toStdString(), (*reader)->settings());
        ASSERT_TRUE(writer) << writer.error();
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE((*writer)->append(*(*reader)->next()));
    }
    EXPECT_NE(cli.run({"refit", short_archive, "-o", old_output}, &out), 0) << out.constData();
    EXPECT_TRUE(out.contains("gave no rows")) << out.constData();
    EXPECT_EQ(cli.file("old.csv"), QByteArray("the old rows\r\n"));
    EXPECT_FALSE(QFile::exists(cli.path("old.json")));
    expect_unchanged(cli, before);
}
