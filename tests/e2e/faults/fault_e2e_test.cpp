// Runs under instrument faults: velmora-cli acquire against a simulator that misbehaves on
// purpose, or whose acquisition child is killed. Whatever happens, the run keeps answering,
// ends on time, leaves a CSV file without a broken row, and a new run works afterwards.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <memory>
#include <sys/resource.h>

#include "../measurementCsv.h"
#include "simHarness.h"

namespace {

// One calibrated working folder shared by the runs of a test; each run may use a new
// simulator (a new port), as when the instrument comes back.
struct Bench {
    QTemporaryDir dir;
    std::unique_ptr<sim_harness::SimProcess> sim;

    Status plug(const std::vector<std::string>& args) {
        sim = std::make_unique<sim_harness::SimProcess>();
        return sim->start(args, sim_harness::with_link());
    }
    QString port() const { return QString::fromStdString(sim->link_path()); }

    QProcess* start(const QStringList& args) {
        auto* p = new QProcess;
        p->setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMORA_PORT_GLOB", QString::fromStdString(sim->link_glob()));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QString(VELMORA_BIN_DIR) + "/velmora-cli", args);
        p->waitForStarted(10000);
        return p;
    }
    // Waits for the end; the exit code, or -1 when it did not end normally in time.
    static int finish(QProcess* p, int ms, QByteArray* out = nullptr) {
        const bool ended = p->waitForFinished(ms);
        if (out)
            *out = p->readAll();
        return ended && p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    }
    bool calibrate(const std::string& crystal = "10") {
        plug({"--crystal", crystal});
        std::unique_ptr<QProcess> p(start({"acquire", "--source", "calibration", "--port", port(),
                                           "--speed", QString("@%1MHz_QCM").arg(crystal.c_str())}));
        return finish(p.get(), 120000) == 0;
    }
    void clear_logs() { QDir(dir.path() + "/logged_data").removeRecursively(); }
    QList<QByteArray> rows() const { return measurement_rows(dir.path() + "/logged_data"); }
};

// The acquisition children of a process: /proc's list of its children.
QList<qint64> children(qint64 pid) {
    QFile f(QString("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> out;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& id : f.readAll().split(' '))
            if (!id.trimmed().isEmpty())
                out << id.trimmed().toLongLong();
    return out;
}

// The rows the run says it wrote, from its closing summary; -1 without one.
int rows_written(const QByteArray& out) {
    static const QRegularExpression summary(R"(results received, (\d+) rows written)");
    const auto m = summary.match(QString::fromUtf8(out));
    return m.hasMatch() ? m.captured(1).toInt() : -1;
}

} // namespace

// A single measurement that runs until the simulator has answered (or left unanswered)
// sweep `sweep`, then gets Ctrl-C as Stop; the exit code, -1 when either step failed.
int measure_until(Bench& bench, int sweep, QByteArray* out) {
    std::unique_ptr<QProcess> run(
        bench.start({"acquire", "--source", "single", "--port", bench.port(), "--speed", "x"}));
    const bool reached = bench.sim->wait_for_output("sweep #" + std::to_string(sweep), 1, 180.0);
    ::kill(pid_t(run->processId()), SIGINT);
    const int status = Bench::finish(run.get(), 60000, out);
    return reached ? status : -1;
}

// Reply faults from the 13th sweep on, after the averaging has warmed up and rows exist; the
// run goes on for a few faulty sweeps (a time-out costs five seconds, a garbled reply a third
// of one), so that the once-a-second status line shows at least one of them. The console
// names the fault and the status line shows its consequence.
TEST(FaultRuns, ReplyFaultsAreShownLeaveWholeRowsAndTheRunGoesOn) {
    Bench bench;
    ASSERT_TRUE(bench.calibrate());
    struct Case {
        const char* fault;
        int until;           // the last sweep before Stop
        const char* console; // the console line that names it
        const char* status;  // the status line's word for it, if the status record carries it
    };
    const Case cases[] = {
        {"no-end-mark@13+", 15, "Info: timeout on serial read", "[read error]"},
        {"garbage@13+", 24, "Info: exception at serial port read process", "[read error]"},
        {"too-long@13+", 18, "Info: exceed read buffer length", "[read error]"},
        {"fewer-lines@13+", 18, "Info: short reply: 17998 of 18001 data lines", "[read error]"},
        {"status-minus-one@13+", 20, nullptr, "[TEC error: reset the controller]"},
        {"error-bits=8200@13+", 18,
         "WARNING: MTD415T Temperature control error:  Cycling time too small", nullptr},
        // Values the instrument cannot give, and a flood without end mark that is cut at the
        // longest reply the plan allows instead of growing until the time-out.
        {"reading@13+", 18, "Info: impossible value in the reply: data line 4500 reads 99999.0",
         "[read error]"},
        {"temperature=nan@13+", 18, "Info: impossible value in the reply: temperature nan C",
         "[read error]"},
        {"temperature=1e308@13+", 18, "Info: impossible value in the reply: temperature 1e+308 C",
         "[read error]"},
        {"flood@13+", 16, "Info: reply longer than the sweep allows: ", "[read error]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        bench.clear_logs();
        const Status plugged = bench.plug({"--crystal", "10", "--fault", c.fault});
        ASSERT_TRUE(plugged) << plugged.error();
        QByteArray out;
        EXPECT_EQ(measure_until(bench, c.until, &out), 0) << out.constData();
        for (const char* shown : {c.console, c.status})
            if (shown) {
                EXPECT_TRUE(out.contains(shown)) << shown << " in\n" << out.constData();
            }
        const auto rows = bench.rows();
        EXPECT_FALSE(rows.isEmpty()) << out.constData();
        EXPECT_EQ(rows.size(), rows_written(out)) << "every row written is in the file";
        for (const QByteArray& row : rows)
            EXPECT_FALSE(row.contains("inf") || row.contains("nan")) << row.constData();
    }
}

// The port disappears mid-run: the run keeps answering, Stop ends it with the rows written
// before the loss; with the instrument back, the next run works.
TEST(FaultRuns, DisconnectMidRunThenTheInstrumentComesBack) {
    Bench bench;
    ASSERT_TRUE(bench.calibrate());
    bench.clear_logs();
    ASSERT_TRUE(bench.plug({"--crystal", "10", "--fault", "disconnect-after=20"}));
    std::unique_ptr<QProcess> run(
        bench.start({"acquire", "--source", "single", "--port", bench.port(), "--speed", "x"}));
    EXPECT_EQ(bench.sim->wait_for_exit(180.0), 0) << "the device vanished";
    // The status line tells it (after the reply time-out at the latest); a few seconds more
    // show how often the vanished port is tried.
    QByteArray seen;
    QElapsedTimer clock;
    clock.start();
    while (!seen.contains("[read error]") && clock.elapsed() < 60000) {
        run->waitForReadyRead(200);
        seen += run->readAll();
    }
    EXPECT_TRUE(seen.contains("[read error]")) << seen.constData();
    EXPECT_FALSE(run->waitForFinished(3000)) << "the run outlives its port";
    ::kill(pid_t(run->processId()), SIGINT);
    QByteArray out;
    EXPECT_EQ(Bench::finish(run.get(), 60000, &out), 0) << out.constData();
    out.prepend(seen);
    // About once a second, not in a busy loop.
    EXPECT_LE(out.count("Info: exception at serial write fail") +
                  out.count("Info: exception at serial port read process"),
              12)
        << out.constData();
    const auto rows = bench.rows();
    EXPECT_FALSE(rows.isEmpty()) << "rows before the loss are kept";
    EXPECT_EQ(rows.size(), rows_written(out));

    bench.clear_logs();
    ASSERT_TRUE(bench.plug({"--crystal", "10"}));
    EXPECT_EQ(measure_until(bench, 15, &out), 0) << out.constData();
    EXPECT_FALSE(bench.rows().isEmpty());
}

// The acquisition child is killed from outside: Ctrl-C still ends the run, the file has
// only whole rows, and a new run starts.
TEST(FaultRuns, AcquisitionChildKilledFromOutside) {
    Bench bench;
    ASSERT_TRUE(bench.calibrate());
    bench.clear_logs();
    ASSERT_TRUE(bench.plug({"--crystal", "10"}));
    std::unique_ptr<QProcess> run(
        bench.start({"acquire", "--source", "single", "--port", bench.port(), "--speed", "x"}));
    ASSERT_TRUE(bench.sim->wait_for_output("sweep #15", 1, 180.0));
    const QList<qint64> kids = children(run->processId());
    ASSERT_FALSE(kids.isEmpty()) << "an acquisition child runs";
    for (qint64 kid : kids)
        ::kill(pid_t(kid), SIGKILL);
    EXPECT_FALSE(run->waitForFinished(2000)) << "the run outlives its child";
    ::kill(pid_t(run->processId()), SIGINT);
    QByteArray out;
    EXPECT_EQ(Bench::finish(run.get(), 60000, &out), 0) << out.constData();
    EXPECT_TRUE(out.contains("[acquisition stopped]")) << out.constData();
    EXPECT_EQ(bench.rows().size(), rows_written(out));

    bench.clear_logs();
    ASSERT_TRUE(bench.plug({"--crystal", "10"}));
    EXPECT_EQ(measure_until(bench, 15, &out), 0) << out.constData();
    EXPECT_FALSE(bench.rows().isEmpty());
}

namespace {

// The multiscan file's data rows split into fields; CRLF checked.
QList<QList<QByteArray>> multiscan_rows(const QString& folder) {
    const QByteArray text = one_measurement_file(folder, "*_multi_.csv");
    QList<QList<QByteArray>> rows;
    for (const QByteArray& line : text.split('\n').mid(1)) {
        if (line.isEmpty())
            continue;
        EXPECT_TRUE(line.endsWith('\r')) << line.constData();
        rows << line.chopped(1).split(',');
    }
    return rows;
}

} // namespace

// Garbled replies of the 3rd overtone in the first three averaged cycles leave that overtone
// without a value for three cycles, while the 5th already has one. Every-sample rows keep every
// value under its own header (the missing pair is two empty fields) and carry one row per
// fundamental result: no row repeats the one before it with a new time.
TEST(FaultRuns, GarbledMiddleOvertoneLeavesEveryFieldUnderItsHeaderAndNoRowRepeats) {
    Bench bench;
    ASSERT_TRUE(bench.calibrate("5"));
    bench.clear_logs();
    // Five sweeps a cycle: cycle 10, the first averaged one, sweeps the 3rd overtone 52nd.
    // Three cycles in a row, so that rows written while it has no value cannot all be missed
    // however the results fall into the drain ticks.
    const Status plugged = bench.plug({"--crystal", "5", "--fault", "garbage@52", "--fault",
                                       "garbage@57", "--fault", "garbage@62"});
    ASSERT_TRUE(plugged) << plugged.error();
    std::unique_ptr<QProcess> run(
        bench.start({"acquire", "--source", "multiscan", "--port", bench.port(), "--speed", "x",
                     "--sampling-time", "-1"}));
    const QString folder = bench.dir.path() + "/logged_data";
    QElapsedTimer clock;
    clock.start();
    while (run->state() != QProcess::NotRunning && clock.elapsed() < 300000) {
        const auto names = QDir(folder).entryList({"*_multi_.csv"});
        QFile f(folder + "/" + (names.isEmpty() ? QString() : names.front()));
        if (f.open(QIODevice::ReadOnly) && f.readAll().count('\n') >= 10)
            break;
        run->waitForFinished(200);
    }
    ::kill(pid_t(run->processId()), SIGINT);
    QByteArray out;
    ASSERT_EQ(Bench::finish(run.get(), 60000, &out), 0) << out.constData();
    EXPECT_TRUE(out.contains("Info: exception at serial port read process")) << out.constData();

    const auto rows = multiscan_rows(folder);
    ASSERT_GE(rows.size(), 5) << out.constData();
    EXPECT_EQ(rows.size(), rows_written(out));
    static const QRegularExpression number(R"(^-?\d+(\.\d+)?(e[-+]\d\d+)?$)");
    int gaps = 0;
    for (int r = 0; r < rows.size(); ++r) {
        const QList<QByteArray>& f = rows[r];
        const QByteArray row = f.join(',');
        ASSERT_EQ(f.size(), 14) << row.constData();
        for (int n = 0; n < 5; ++n) {
            const QByteArray& frequency = f[4 + 2 * n];
            const QByteArray& dissipation = f[5 + 2 * n];
            EXPECT_EQ(frequency.isEmpty(), dissipation.isEmpty()) << row.constData();
            if (frequency.isEmpty())
                continue;
            EXPECT_TRUE(number.match(QString(frequency)).hasMatch()) << row.constData();
            EXPECT_TRUE(number.match(QString(dissipation)).hasMatch()) << row.constData();
            const double nominal = 4999500.0 * (2 * n + 1);
            EXPECT_NEAR(frequency.toDouble(), nominal, nominal * 0.01)
                << "Frequency_" << n << " in " << row.constData();
        }
        if (f[6].isEmpty() && !f[8].isEmpty())
            ++gaps;
        if (r > 0) {
            EXPECT_NE(f.mid(3).join(','), rows[r - 1].mid(3).join(','))
                << "a repeated row: " << row.constData();
        }
    }
    EXPECT_GE(gaps, 1) << "the garbled 3rd overtone left its fields empty in a row";
}

// Two garbled replies during the warm-up leave the averaging window one result short when
// the first averages are due: they wait for a full window instead of being logged as nan.
TEST(FaultRuns, FailedWarmUpSweepsLogNoNan) {
    Bench bench;
    ASSERT_TRUE(bench.calibrate());
    bench.clear_logs();
    const Status plugged = bench.plug({"--crystal", "10", "--fault", "garbage@2-3"});
    ASSERT_TRUE(plugged) << plugged.error();
    QByteArray out;
    EXPECT_EQ(measure_until(bench, 16, &out), 0) << out.constData();
    EXPECT_EQ(out.count("Info: exception at serial port read process"), 2) << out.constData();
    const auto rows = bench.rows();
    EXPECT_GE(rows.size(), 3) << out.constData();
    for (const QByteArray& row : rows)
        EXPECT_FALSE(row.split(',').contains("nan")) << row.constData();
}

namespace {

// More than a pseudo-terminal holds at once.
constexpr qint64 kOneRead = 1 << 17;

// Every "N bytes read, at most M expected" of a flood cut in the output, as (N, M).
QList<QPair<qint64, qint64>> flood_cuts(const QByteArray& out) {
    static const QRegularExpression cut(
        R"(reply longer than the sweep allows: (\d+) bytes read, at most (\d+) expected)");
    QList<QPair<qint64, qint64>> cuts;
    auto it = cut.globalMatch(QString::fromUtf8(out));
    while (it.hasNext()) {
        const auto m = it.next();
        cuts << qMakePair(m.captured(1).toLongLong(), m.captured(2).toLongLong());
    }
    return cuts;
}

// The largest resident set of any process of this test that has ended and been waited for,
// its acquisition children included (each parent waits for its own), in MB.
double largest_ended_child_mb() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

} // namespace

// An instrument that floods without an end mark used to take the acquisition child to half a
// gigabyte in a multiscan's four seconds and to two in a calibration section's thirty. Now the
// reader stops at the longest reply the plan allows: the fault is told with what was read and
// the bound, the calibration fails at once and the multiscan goes on with its next sweeps.
TEST(FaultRuns, AFloodWithoutEndMarkIsCutAtTheLongestReply) {
    Bench bench;
    ASSERT_TRUE(bench.plug({"--crystal", "10", "--fault", "flood@3"}));
    QByteArray out;
    std::unique_ptr<QProcess> calibration(bench.start(
        {"acquire", "--source", "calibration", "--port", bench.port(), "--speed", "@10MHz_QCM"}));
    EXPECT_EQ(Bench::finish(calibration.get(), 120000, &out), 1) << out.constData();
    EXPECT_TRUE(out.contains("Info: signal section #3/10: reply longer than the sweep allows"))
        << out.constData();
    EXPECT_TRUE(out.contains("WARNING: generic error during signal acquisition"));
    // The bound is a few hundred kB; what one read of the port brings may come on top.
    auto cuts = flood_cuts(out);
    ASSERT_EQ(cuts.size(), 1) << out.constData();
    EXPECT_LE(cuts[0].first, cuts[0].second + kOneRead);
    EXPECT_LT(cuts[0].second, 1 << 20);

    ASSERT_TRUE(bench.calibrate());
    bench.clear_logs();
    ASSERT_TRUE(bench.plug({"--crystal", "10", "--fault", "flood@8-9"}));
    std::unique_ptr<QProcess> multiscan(
        bench.start({"acquire", "--source", "multiscan", "--port", bench.port(), "--speed", "x"}));
    EXPECT_TRUE(bench.sim->wait_for_output("sweep #15", 1, 180.0)) << "the run goes on";
    ::kill(pid_t(multiscan->processId()), SIGINT);
    EXPECT_NE(Bench::finish(multiscan.get(), 60000, &out), -1) << out.constData();
    cuts = flood_cuts(out);
    ASSERT_EQ(cuts.size(), 2) << out.constData();
    for (const auto& [read, most] : cuts) {
        EXPECT_LE(read, most + kOneRead);
        EXPECT_LT(most, 1 << 20);
    }
    EXPECT_TRUE(out.contains("Info: reply longer than the sweep allows")) << out.constData();
    EXPECT_LT(largest_ended_child_mb(), 200.0) << "no process of the runs grew with the flood";
}

// Every temperature of a multiscan not a number: the run used to end with "33 results received,
// 0 rows written" and exit 0. Now every sweep fails with its reason, and the end says why no
// row was written and exits 1.
TEST(FaultRuns, ARunThatWritesNoRowSaysWhyAndFails) {
    Bench bench;
    ASSERT_TRUE(bench.calibrate());
    bench.clear_logs();
    ASSERT_TRUE(bench.plug({"--crystal", "10", "--fault", "temperature=nan"}));
    std::unique_ptr<QProcess> run(
        bench.start({"acquire", "--source", "multiscan", "--port", bench.port(), "--speed", "x"}));
    ASSERT_TRUE(bench.sim->wait_for_output("sweep #12", 1, 180.0));
    ::kill(pid_t(run->processId()), SIGINT);
    QByteArray out;
    EXPECT_EQ(Bench::finish(run.get(), 60000, &out), 1) << out.constData();
    EXPECT_TRUE(out.contains("Info: impossible value in the reply: temperature nan C"))
        << out.constData();
    static const QRegularExpression summary(
        R"(0 results received, 0 rows written; no row was written: every sweep failed \((\d+) of (\d+) sweeps failed)");
    const auto m = summary.match(QString::fromUtf8(out));
    ASSERT_TRUE(m.hasMatch()) << out.constData();
    EXPECT_EQ(m.captured(1), m.captured(2));
    EXPECT_GT(m.captured(1).toInt(), 0);
}
