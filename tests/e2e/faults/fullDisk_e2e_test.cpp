// A multiscan whose data folder lies on a small disk of its own that fills, turns read-only or
// loses its folder part-way. The run goes on measuring and says why it cannot write; no file is
// emptied or cut in the middle of a row; the rows made meanwhile are written once there is room
// again; and a run that ends with rows it could not write exits non-zero and says so.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>

#include "../../support/smallDisk.h"
#include "simHarness.h"

namespace {

// A calibrated data folder on the small disk and one multiscan in it.
struct DiskBench {
    SmallDisk disk{24 * 1024};
    sim_harness::SimProcess sim;
    std::unique_ptr<QProcess> run;
    QByteArray out;

    QString path(const QString& relative) const {
        return QString::fromStdString(disk.path()) + "/" + relative;
    }
    QProcess* start(const QStringList& args) {
        auto* p = new QProcess;
        p->setWorkingDirectory(QString::fromStdString(disk.path()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMORA_PORT_GLOB", QString::fromStdString(sim.link_glob()));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QString(VELMORA_BIN_DIR) + "/velmora-cli", args);
        p->waitForStarted(10000);
        return p;
    }
    Status prepare() {
        if (const Status started =
                sim.start({"--crystal", "5", "--point-time-us", "20"}, sim_harness::with_link());
            !started)
            return started;
        std::unique_ptr<QProcess> calibration(start(
            {"acquire", "--source", "calibration", "--port", port(), "--speed", "@5MHz_QCM"}));
        if (!calibration->waitForFinished(120000) || calibration->exitCode() != 0)
            return Status::failure("the calibration failed: " +
                                   calibration->readAll().toStdString());
        return Status::success();
    }
    QString port() const { return QString::fromStdString(sim.link_path()); }
    void start_multiscan(const QStringList& more = {}) {
        run.reset(start(
            QStringList{"acquire", "--source", "multiscan", "--port", port(), "--speed", "x"} +
            more));
    }
    // Reads the run's output until `done` holds or it has ended; false after `ms`.
    bool until(const std::function<bool()>& done, int ms = 90000) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms && run->state() != QProcess::NotRunning) {
            run->waitForReadyRead(200);
            out += run->readAll();
        }
        return done();
    }
    // The rows the status line last said wait to be written, in the output after `from`.
    int waiting(qsizetype from) const {
        static const QRegularExpression told(R"((\d+) rows? waits? to be written)");
        int last = 0;
        for (auto m = told.globalMatch(QString::fromUtf8(out.mid(from))); m.hasNext();)
            last = m.next().captured(1).toInt();
        return last;
    }
    bool output_has(const char* text, qsizetype from = 0) const {
        return out.indexOf(text, from) >= 0;
    }
    int stop() {
        ::kill(pid_t(run->processId()), SIGINT);
        run->waitForFinished(60000);
        out += run->readAll();
        return run->exitStatus() == QProcess::NormalExit ? run->exitCode() : -1;
    }
    QByteArray file(const QString& relative) const {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QString csv_name() const {
        const QStringList names = QDir(path("logged_data")).entryList({"*_multi_.csv"});
        return names.size() == 1 ? "logged_data/" + names.front() : QString();
    }
    // The measurement rows, each whole (CRLF); a cut row fails the test.
    QList<QByteArray> rows() const {
        const QByteArray text = file(csv_name());
        EXPECT_TRUE(text.isEmpty() || text.endsWith("\r\n")) << "the CSV ends in half a row";
        QList<QByteArray> lines = text.split('\n');
        lines.removeLast();
        if (!lines.isEmpty())
            lines.removeFirst(); // the header
        return lines;
    }
    // The instrument folder as a calibration left it: every file there and readable.
    void expect_instrument_folder_whole() const {
        for (const char* name : {"Velmora/PeakFrequencies.txt", "Velmora/PeakFrequenciesRT.txt"}) {
            const QByteArray text = file(name);
            EXPECT_EQ(text.count('\n'), 5) << name << ":\n" << text.constData();
        }
    }
    // The run's metadata file is JSON a reader can open.
    void expect_metadata_readable() const {
        QString json = csv_name();
        json.replace(".csv", ".json");
        QJsonParseError error{};
        QJsonDocument::fromJson(file(json), &error);
        EXPECT_EQ(error.error, QJsonParseError::NoError) << json.toStdString();
    }
};

// The largest step in Relative_time between neighbouring rows.
double largest_step(const QList<QByteArray>& rows) {
    double largest = 0;
    for (int i = 1; i < rows.size(); ++i)
        largest = std::max(largest,
                           rows[i].split(',')[2].toDouble() - rows[i - 1].split(',')[2].toDouble());
    return largest;
}

// Each test has a calibrated data folder on a small disk of its own.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (!bench.disk.mounted())
            GTEST_SKIP() << bench.disk.why_not();
        const Status prepared = bench.prepare();
        ASSERT_TRUE(prepared) << prepared.error();
    }
    DiskBench bench;
};

} // namespace

// With the raw-sweep archive and without it: the archive is the biggest writer and gives way
// first, but the rows must live through the full disk either way.
class FullDiskFill : public FullDisk, public ::testing::WithParamInterface<bool> {};

TEST_P(FullDiskFill, AMultiscanLivesThroughAFullDiskAndWritesTheKeptRowsOnceThereIsRoom) {
    const bool archive = GetParam();
    bench.start_multiscan(archive ? QStringList{"--archive"} : QStringList{});
    ASSERT_TRUE(bench.until([&] { return bench.rows().size() >= 4; })) << bench.out.constData();

    bench.disk.fill();
    const qsizetype full_at = bench.out.size();
    ASSERT_TRUE(bench.until([&] { return bench.output_has("No space left on device; ", full_at); }))
        << bench.out.mid(full_at).constData();
    // The archive gave way first, and said why; the instrument's files and the metadata stay.
    if (archive) {
        EXPECT_TRUE(bench.until([&] { return bench.output_has("The raw-sweep archive stops"); }))
            << bench.out.constData();
    }
    bench.expect_instrument_folder_whole();
    bench.expect_metadata_readable();
    const int rows_before = int(bench.rows().size());
    // Rows go on being made while nothing can be written.
    ASSERT_TRUE(bench.until([&] { return bench.waiting(full_at) >= 3; }))
        << bench.out.mid(full_at).constData();

    bench.disk.free_up();
    ASSERT_TRUE(bench.until([&] { return int(bench.rows().size()) >= rows_before + 6; }))
        << bench.out.mid(full_at).constData();
    const QList<QByteArray> rows = bench.rows();
    EXPECT_LT(largest_step(rows), 15.0) << "the kept rows fill the time the disk was full";

    // Full again to the end: the rows that could not be written make the run fail, and its
    // last line says how many and why.
    bench.disk.fill();
    const qsizetype again_at = bench.out.size();
    ASSERT_TRUE(bench.until([&] { return bench.waiting(again_at) >= 1; }));
    EXPECT_EQ(bench.stop(), 1) << bench.out.mid(again_at).constData();
    const QByteArray last = bench.out.trimmed().split('\n').last();
    EXPECT_TRUE(last.contains("rows could not be written")) << last.constData();
    EXPECT_TRUE(last.contains("No space left on device")) << last.constData();
    bench.rows();
    bench.expect_instrument_folder_whole();
    bench.expect_metadata_readable();
    bench.disk.free_up();
}

INSTANTIATE_TEST_SUITE_P(FullDisk, FullDiskFill, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "WithTheArchive" : "WithoutIt");
                         });

// The run's folders turn read-only (the system's answer to a failing stick): measuring and
// tracking go on, the reason is told, and once they are writable again the kept rows follow.
TEST_F(FullDisk, FoldersTurnedReadOnlyAreToldAndTheKeptRowsAreWrittenOnceWritableAgain) {
    bench.start_multiscan();
    ASSERT_TRUE(bench.until([&] { return bench.rows().size() >= 3; })) << bench.out.constData();

    const qsizetype read_only_at = bench.out.size();
    for (const char* folder : {"logged_data", "Velmora"})
        ASSERT_TRUE(bench.disk.bind_read_only(folder)) << folder << ": " << std::strerror(errno);
    ASSERT_TRUE(bench.until([&] {
        return bench.output_has("Read-only file system; ", read_only_at);
    })) << bench.out.mid(read_only_at).constData();
    const int rows_before = int(bench.rows().size());
    ASSERT_TRUE(bench.until([&] { return bench.waiting(read_only_at) >= 3; }))
        << bench.out.mid(read_only_at).constData();
    bench.expect_instrument_folder_whole();
    bench.expect_metadata_readable();

    for (const char* folder : {"logged_data", "Velmora"})
        bench.disk.unbind(folder);
    ASSERT_TRUE(bench.until([&] { return int(bench.rows().size()) >= rows_before + 6; }))
        << bench.out.mid(read_only_at).constData();
    EXPECT_LT(largest_step(bench.rows()), 15.0) << "the kept rows fill the read-only time";
    EXPECT_EQ(bench.stop(), 0) << bench.out.mid(read_only_at).constData();
    bench.expect_instrument_folder_whole();
    bench.expect_metadata_readable();
}

// Rows kept longer than their span (here six seconds) are dropped, and the gap they leave in
// the CSV is a marker in the metadata, told on the console too; the run then exits non-zero.
TEST_F(FullDisk, RowsBeyondTheKeptSpanAreLostAsAMarkedGap) {
    bench.start_multiscan({"--keep-unwritten", "0.1"});
    ASSERT_TRUE(bench.until([&] { return bench.rows().size() >= 3; })) << bench.out.constData();

    bench.disk.fill();
    const qsizetype full_at = bench.out.size();
    // The CSV's last block may hold a few more rows before its writes fail too.
    ASSERT_TRUE(bench.until([&] {
        return bench.output_has("_multi_.csv: No space left", full_at);
    })) << bench.out.mid(full_at).constData();
    bench.until([] { return false; }, 10000); // longer than the rows are kept
    const int rows_before = int(bench.rows().size());
    bench.disk.free_up();
    ASSERT_TRUE(bench.until([&] { return bench.output_has("Warning: rows lost: from ", full_at); }))
        << bench.out.mid(full_at).constData();
    ASSERT_TRUE(bench.until([&] { return int(bench.rows().size()) >= rows_before + 3; }));
    EXPECT_EQ(bench.stop(), 1) << bench.out.mid(full_at).constData();
    EXPECT_TRUE(bench.out.trimmed().split('\n').last().contains("rows could not be written"));

    // The marker sits in the CSV's gap: its time lies between the rows either side of it.
    QString json = bench.csv_name();
    json.replace(".csv", ".json");
    const QJsonArray events =
        QJsonDocument::fromJson(bench.file(json)).object().value("events").toArray();
    const auto marker = std::find_if(events.begin(), events.end(), [](const QJsonValue& e) {
        return e.toObject().value("label").toString().startsWith("rows lost: from ");
    });
    ASSERT_NE(marker, events.end()) << bench.file(json).constData();
    const double lost_at = marker->toObject().value("time_s").toDouble();
    const QList<QByteArray> rows = bench.rows();
    double before = -1, after = -1;
    for (const QByteArray& row : rows) {
        const double t = row.split(',')[2].toDouble();
        if (t < lost_at)
            before = t;
        else if (after < 0)
            after = t;
    }
    EXPECT_GE(before, 0) << "rows were written before the gap";
    EXPECT_GT(after - before, 5.0) << "the lost rows leave a gap of more than a few seconds";
}

TEST_F(FullDisk, AVanishedDataFolderIsToldWithItsReasonAndItsRowsAreLost) {
    bench.start_multiscan();
    ASSERT_TRUE(bench.until([&] { return bench.rows().size() >= 3; })) << bench.out.constData();

    // The folder goes (a stick pulled out): the rows wait for it, and Stop says they are lost.
    ASSERT_TRUE(QDir(bench.path("logged_data")).removeRecursively());
    const qsizetype gone_at = bench.out.size();
    ASSERT_TRUE(bench.until([&] { return bench.output_has("No such file or directory", gone_at); }))
        << bench.out.mid(gone_at).constData();
    EXPECT_FALSE(QDir(bench.path("logged_data")).exists()) << "a vanished folder is not made again";
    EXPECT_EQ(bench.stop(), 1) << bench.out.mid(gone_at).constData();
    EXPECT_TRUE(bench.out.trimmed().split('\n').last().contains("rows could not be written"));
    bench.expect_instrument_folder_whole();
}
