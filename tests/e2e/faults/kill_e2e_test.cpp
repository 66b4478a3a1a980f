// A multiscan with an archive, killed (SIGKILL, as a crash or a power loss leaves it) at moments
// drawn from a fixed seed within the first seconds after its rows appear: velmora-cli, its
// acquisition child, or the window. Whatever the moment, every file of the run is left whole
// and readable, the metadata says the run did not stop by itself, and the next start in the
// same folder runs normally.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <random>

#include "archive/archiveReader.h"
#include "simHarness.h"

namespace {

QByteArray read_all(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The acquisition children of a process: /proc's list of its children.
QList<qint64> children(qint64 pid) {
    QList<qint64> out;
    for (const QByteArray& id : read_all(QString("/proc/%1/task/%1/children").arg(pid)).split(' '))
        if (!id.trimmed().isEmpty())
            out << id.trimmed().toLongLong();
    return out;
}

// Gone, or a zombie nobody reaps (an orphan in a container whose first process does not)
// whose threads have all ended: its files are closed, the archive's lock released with them.
// The first thread turns zombie while the others may still be closing the files.
bool ended(qint64 pid) {
    const QString proc = QString("/proc/%1").arg(pid);
    const QByteArray stat = read_all(proc + "/stat");
    if (stat.isEmpty())
        return true;
    const QDir::Filters entries = QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System;
    return stat.mid(stat.lastIndexOf(')') + 2, 1) == "Z" &&
           QDir(proc + "/task").entryList(entries).size() <= 1 &&
           QDir(proc + "/fd").entryList(entries).isEmpty();
}

// The data lines of a CSV file whose every line ends with `end` and has as many fields as its
// header; -1 (and a failure of the calling test) when the file is missing or a line is cut.
int whole_rows(const QString& path, const QByteArray& end) {
    const QByteArray text = read_all(path);
    if (text.isEmpty()) {
        ADD_FAILURE() << path.toStdString() << " is missing or empty";
        return -1;
    }
    EXPECT_TRUE(text.endsWith(end)) << path.toStdString() << " ends in half a row";
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    const int fields = int(lines.front().count(',')) + 1;
    for (const QByteArray& line : lines) {
        EXPECT_TRUE(line.endsWith(end.chopped(1))) << line.constData();
        EXPECT_EQ(line.count(',') + 1, fields) << path.toStdString() << ": " << line.constData();
    }
    return int(lines.size()) - 1;
}

// The rows the run says it wrote, from its closing summary; -1 without one.
int rows_written(const QByteArray& out) {
    static const QRegularExpression summary(R"(results received, (\d+) rows written)");
    const auto m = summary.match(QString::fromUtf8(out));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

// A calibrated working folder with the simulated instrument plugged in; the runs of a test
// follow one another in it as a user's would.
struct KillBench {
    QTemporaryDir dir;
    sim_harness::SimProcess sim;
    std::mt19937 random{20261218};
    QStringList runs; // the stamps of the runs started so far
    std::unique_ptr<QProcess> process;
    QByteArray out;

    QString path(const QString& relative) const { return dir.path() + "/" + relative; }
    QString port() const { return QString::fromStdString(sim.link_path()); }
    QString file(const QString& stamp, const char* ending) const {
        return path("logged_data/" + stamp + "_multi_" + ending);
    }

    void start(const QString& program, const QStringList& args) {
        process = std::make_unique<QProcess>();
        out.clear();
        process->setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMORA_PORT_GLOB", QString::fromStdString(sim.link_glob()));
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::MergedChannels);
        process->start(QString(VELMORA_BIN_DIR) + "/" + program, args);
        process->waitForStarted(10000);
    }
    void start_cli(const QString& source, const QString& speed, const QStringList& more = {}) {
        start("velmora-cli",
              QStringList{"acquire", "--source", source, "--port", port(), "--speed", speed} +
                  more);
    }
    void start_multiscan() { start_cli("multiscan", "x", {"--archive"}); }
    // Reads the output until `done` holds or the process has ended; false after `ms`.
    template <typename Done> bool until(Done done, int ms = 120000) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms && process->state() != QProcess::NotRunning) {
            process->waitForReadyRead(100);
            out += process->readAll();
        }
        out += process->readAll();
        return done();
    }
    void pump(int ms) {
        QElapsedTimer clock;
        clock.start();
        until([&] { return clock.elapsed() >= ms; }, ms + 1000);
    }
    int finish(int ms = 60000) {
        process->waitForFinished(ms);
        out += process->readAll();
        return process->exitStatus() == QProcess::NormalExit ? process->exitCode() : -1;
    }

    Status prepare() {
        if (const Status started = sim.start({"--crystal", "5"}, sim_harness::with_link());
            !started)
            return started;
        start_cli("calibration", "@5MHz_QCM");
        if (finish(120000) != 0)
            return Status::failure("the calibration failed: " + out.toStdString());
        return Status::success();
    }
    // The stamp of the run just started (its metadata file is the first it writes), once its
    // first rows are in the CSV file; empty when none came.
    QString wait_for_rows(int rows = 1) {
        QString stamp;
        const bool came = until([&] {
            if (stamp.isEmpty())
                for (const QString& name : QDir(path("logged_data")).entryList({"*_multi_.json"}))
                    if (!runs.contains(name.chopped(12)))
                        stamp = name.chopped(12);
            return !stamp.isEmpty() && read_all(file(stamp, ".csv")).count('\n') > rows;
        });
        if (!stamp.isEmpty())
            runs << stamp;
        return came ? stamp : QString();
    }
    // Waits for the run's first rows and then `moment_ms` longer: the run's stamp, or empty.
    QString rows_then(int moment_ms) {
        const QString stamp = wait_for_rows();
        if (!stamp.isEmpty())
            pump(moment_ms);
        return stamp;
    }
    // A moment within the first seconds after the rows appear.
    int moment_ms() { return int(random() % 15000); }

    // Every file of the run whole and readable; the metadata's stop time set or not.
    void expect_run_files_whole(const QString& stamp, bool stopped) {
        SCOPED_TRACE(stamp.toStdString());
        EXPECT_GE(whole_rows(file(stamp, ".csv"), "\r\n"), 1);
        EXPECT_GE(whole_rows(file(stamp, ".sweeps.csv"), "\n"), 1);

        QJsonParseError error{};
        const QJsonObject metadata =
            QJsonDocument::fromJson(read_all(file(stamp, ".json")), &error).object();
        EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        ASSERT_TRUE(metadata.contains("stop_time"));
        EXPECT_EQ(metadata["stop_time"].isNull(), !stopped);
        EXPECT_EQ(metadata["archive_file"].toString(), stamp + "_multi_.h5");

        // Every record the archive holds reads back; only one the writer did not finish may
        // be left out.
        const auto archive = archive::ArchiveReader::open(file(stamp, ".h5").toStdString());
        ASSERT_TRUE(archive) << archive.error();
        const std::size_t records = archive.value()->records();
        std::size_t read = 0;
        while (archive.value()->next())
            ++read;
        EXPECT_EQ(read, records) << archive.value()->damage().value_or("");
        if (const auto& damage = archive.value()->damage()) {
            EXPECT_NE(damage->find("did not finish"), std::string::npos) << *damage;
        }
        EXPECT_GT(records, 0u);

        static const QRegularExpression numbers(R"(^\S+( \S+)*$)");
        for (const char* name : {"Velmora/PeakFrequencies.txt", "Velmora/PeakFrequenciesRT.txt"}) {
            const QByteArray text = read_all(path(name));
            EXPECT_TRUE(text.endsWith('\n')) << name;
            const QList<QByteArray> lines = text.trimmed().split('\n');
            EXPECT_EQ(lines.size(), 5) << name << ":\n" << text.constData();
            for (const QByteArray& line : lines)
                for (const QByteArray& value : line.simplified().split(' ')) {
                    bool number = false;
                    value.toDouble(&number);
                    EXPECT_TRUE(number) << name << ": " << line.constData();
                }
        }
    }
    // SIGKILL to the process and the acquisition children it started; they all end.
    void kill_all() {
        const QList<qint64> kids = children(process->processId());
        EXPECT_FALSE(kids.isEmpty()) << "an acquisition child runs";
        ::kill(pid_t(process->processId()), SIGKILL);
        finish(10000);
        QElapsedTimer clock;
        clock.start();
        for (qint64 kid : kids) {
            while (!ended(kid) && clock.elapsed() < 15000)
                process->waitForFinished(100);
            EXPECT_TRUE(ended(kid)) << "the child of a killed process goes with it";
        }
    }
    // The next start in the same folder runs normally: rows come, Stop ends it with every
    // row it says it wrote in the file, and its metadata has a stop time.
    void expect_next_start_normal() {
        SCOPED_TRACE("the next start");
        start_multiscan();
        const QString stamp = wait_for_rows(2);
        ASSERT_FALSE(stamp.isEmpty()) << out.constData();
        ::kill(pid_t(process->processId()), SIGINT);
        EXPECT_EQ(finish(), 0) << out.constData();
        EXPECT_EQ(whole_rows(file(stamp, ".csv"), "\r\n"), rows_written(out)) << out.constData();
        expect_run_files_whole(stamp, true);
    }
};

// Each test has a calibrated data folder and the simulator.
class KilledRuns : public ::testing::Test {
protected:
    void SetUp() override {
        const Status prepared = bench.prepare();
        ASSERT_TRUE(prepared) << prepared.error();
    }
    KillBench bench;
};

} // namespace

// velmora-cli killed: each next start in the folder is the following run, the last checked
// to its normal end.
TEST_F(KilledRuns, CliKilledAtAnyMomentLeavesWholeFilesAndTheNextStartRuns) {
    for (int round = 0; round < 3; ++round) {
        const int moment = bench.moment_ms();
        SCOPED_TRACE("killed " + std::to_string(moment) + " ms after the first rows");
        bench.start_multiscan();
        const QString stamp = bench.rows_then(moment);
        ASSERT_FALSE(stamp.isEmpty()) << bench.out.constData();
        bench.kill_all();
        bench.expect_run_files_whole(stamp, false);
    }
    bench.expect_next_start_normal();
}

// The acquisition child killed under a living velmora-cli: the CLI notices and says so, Stop
// still ends it normally with the rows it wrote, and the next start runs.
TEST_F(KilledRuns, ChildKilledUnderALivingCliIsToldAndStopEndsTheRun) {
    for (int round = 0; round < 2; ++round) {
        const int moment = bench.moment_ms();
        SCOPED_TRACE("child killed " + std::to_string(moment) + " ms after the first rows");
        bench.start_multiscan();
        const QString stamp = bench.rows_then(moment);
        ASSERT_FALSE(stamp.isEmpty()) << bench.out.constData();
        const QList<qint64> kids = children(bench.process->processId());
        ASSERT_FALSE(kids.isEmpty()) << "an acquisition child runs";
        const qsizetype killed_at = bench.out.size();
        for (qint64 kid : kids)
            ::kill(pid_t(kid), SIGKILL);
        EXPECT_TRUE(bench.until(
            [&] { return bench.out.indexOf("[acquisition stopped]", killed_at) >= 0; }, 10000))
            << bench.out.mid(killed_at).constData();
        EXPECT_EQ(bench.process->state(), QProcess::Running) << "the run waits for Stop";
        ::kill(pid_t(bench.process->processId()), SIGINT);
        EXPECT_EQ(bench.finish(), 0) << bench.out.constData();
        EXPECT_EQ(whole_rows(bench.file(stamp, ".csv"), "\r\n"), rows_written(bench.out));
        bench.expect_run_files_whole(stamp, true);
    }
    bench.expect_next_start_normal();
}

// The window killed during its multiscan: its files as above, and velmora-cli starts next.
TEST_F(KilledRuns, WindowKilledAtAnyMomentLeavesWholeFilesAndTheNextStartRuns) {
    for (int round = 0; round < 2; ++round) {
        const int moment = bench.moment_ms();
        SCOPED_TRACE("window killed " + std::to_string(moment) + " ms after the first rows");
        bench.start("kill_window_runner", {});
        ASSERT_TRUE(bench.until([&] { return bench.out.contains("window: multiscan started"); }))
            << bench.out.constData();
        const QString stamp = bench.rows_then(moment);
        ASSERT_FALSE(stamp.isEmpty()) << bench.out.constData();
        bench.kill_all();
        bench.expect_run_files_whole(stamp, false);
    }
    bench.expect_next_start_normal();
}
