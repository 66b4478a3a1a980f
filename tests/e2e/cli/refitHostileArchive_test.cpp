#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include "archive/craftedArchive.h"

namespace {

// What one velmora-cli run left: whether it ended by itself, its exit status and its output.
struct Ended {
    bool finished = false;
    int exit = -1;
    QByteArray out;
};

// Runs velmora-cli in `folder` with its address space held to 1 GB: a crafted archive may not
// take it past a few hundred MB.
Ended refit(const QString& folder, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(folder);
    QStringList quoted;
    for (const QString& a : args)
        quoted << "'" + a + "'";
    p.start("/bin/sh", {"-c", "ulimit -v 1048576; exec '" + QString(VELMORA_BIN_DIR) +
                                  "/velmora-cli' refit " + quoted.join(' ')});
    Ended e;
    e.finished = p.waitForFinished(120000);
    e.out = p.readAllStandardOutput() + p.readAllStandardError();
    if (!e.finished)
        p.kill();
    else if (p.exitStatus() == QProcess::NormalExit)
        e.exit = p.exitCode();
    return e;
}

// Every entry below `root`, hidden ones too, as paths relative to it.
QStringList entries(const QString& root) {
    QStringList found;
    const QDir dir(root);
    for (const QString& name :
         dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        found << name;
        for (const QString& below : entries(dir.filePath(name)))
            found << name + "/" + below;
    }
    return found;
}

class HostileArchive : public ::testing::Test {
protected:
    QTemporaryDir root;
    QString folder = root.path() + "/lab/run";
    QString archive = folder + "/run.h5";

    void SetUp() override {
        ASSERT_TRUE(root.isValid());
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(crafted_archive::write(archive.toStdString()));
    }
};

} // namespace

// A crafted archive ends the refit with a message naming what lies and a non-zero status:
// no crash, no result from misread data, nothing written and no working folder left behind.
TEST_F(HostileArchive, EveryCraftedArchiveIsRefusedNamingWhatLies) {
    const Ended valid = refit(folder, {archive, "--jobs", "2", "-o", root.path() + "/valid.csv"});
    ASSERT_TRUE(valid.finished);
    ASSERT_EQ(valid.exit, 0) << valid.out.constData();
    ASSERT_TRUE(QFile::exists(root.path() + "/valid.csv"));

    for (const crafted_archive::Case& c : crafted_archive::refused_cases()) {
        SCOPED_TRACE(c.name);
        QFile::remove(archive);
        ASSERT_TRUE(crafted_archive::write(archive.toStdString()));
        ASSERT_TRUE(c.craft(archive.toStdString()));
        const Ended e = refit(folder, {archive, "--jobs", "2"});
        ASSERT_TRUE(e.finished);
        EXPECT_GT(e.exit, 0) << e.out.constData();
        EXPECT_TRUE(e.out.contains(c.named)) << e.out.constData();
        EXPECT_EQ(entries(folder).join(' ').toStdString(), "run.h5");
    }
}

// The run_name inside an archive is a label: the outputs take the archive's own file name and
// folder, whatever the name says, and nothing appears anywhere else.
TEST_F(HostileArchive, ARunNameNeverBecomesAPath) {
    for (const QString& name : {QString("../../escape/deep/evil"), root.path() + "/abs/evil"}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(
            crafted_archive::set_text(archive.toStdString(), "run_name", name.toStdString()));
        const Ended e = refit(folder, {archive, "--jobs", "2"});
        ASSERT_TRUE(e.finished);
        EXPECT_EQ(e.exit, 0) << e.out.constData();
        const QStringList made = entries(root.path());
        EXPECT_TRUE(made.contains("lab/run/run.refit.csv")) << made.join(' ').toStdString();
        for (const QString& entry : made)
            EXPECT_TRUE(entry == "lab" || entry == "lab/run" ||
                        (entry.startsWith("lab/run/run.") && !entry.contains(".refit-")))
                << entry.toStdString();
    }
}

TEST_F(HostileArchive, JobsBeyondTheBoundAreAUsageError) {
    for (const char* jobs : {"0", "65", "100000"}) {
        SCOPED_TRACE(jobs);
        const Ended e = refit(folder, {archive, "--jobs", jobs});
        ASSERT_TRUE(e.finished);
        EXPECT_EQ(e.exit, 2) << e.out.constData();
        EXPECT_TRUE(e.out.contains("--jobs must be a whole number from 1 to 64"))
            << e.out.constData();
    }
}

// The HDF5 library of Debian 12 reads a text attribute through a heap reference the file
// chooses and crashes on one that points nowhere (a file the fuzzer made). The refit still
// ends with its reason and a status, and leaves nothing behind.
TEST_F(HostileArchive, AnArchiveTheLibraryCrashesOnEndsInItsReason) {
    ASSERT_TRUE(QFile::remove(archive));
    ASSERT_TRUE(QFile::copy(VELMORA_CLI_FIXTURES "/hdf5-library-crash.h5", archive));
    const Ended e = refit(folder, {archive});
    ASSERT_TRUE(e.finished);
    EXPECT_EQ(e.exit, 2) << e.out.toStdString();
    EXPECT_TRUE(e.out.contains("the refit ended by Segmentation fault, most likely inside the "
                               "HDF5 library"))
        << e.out.toStdString();
    EXPECT_EQ(entries(root.path()), QStringList({"lab", "lab/run", "lab/run/run.h5"}));
}
