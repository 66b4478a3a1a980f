// Replies with fewer data lines than the sweep planned, run through velmora-cli as a user
// would: the missing points must never be analysed as 0 dB readings, which would add a false
// peak to a calibration and pull a measurement's resonance towards the end of its window.
// The acquisition child's records of these faults end up in the log.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>
#include <memory>

#include "../measurementCsv.h"
#include "common/instrumentFiles.h"
#include "simHarness.h"

namespace {

// A working folder for velmora-cli and a simulator for each run.
struct Desk {
    QTemporaryDir dir;
    std::unique_ptr<sim_harness::SimProcess> sim;
    QByteArray out;

    Status plug(const std::vector<std::string>& args) {
        sim = std::make_unique<sim_harness::SimProcess>();
        return sim->start(args, sim_harness::with_link());
    }
    std::unique_ptr<QProcess> cli(const QStringList& args) {
        auto p = std::make_unique<QProcess>();
        p->setWorkingDirectory(dir.path());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMORA_PORT_GLOB", QString::fromStdString(sim->link_glob()));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::MergedChannels);
        p->start(QString(VELMORA_BIN_DIR) + "/velmora-cli",
                 QStringList{"acquire", "--port", QString::fromStdString(sim->link_path())} + args);
        p->waitForStarted(10000);
        return p;
    }
    // The exit code, or -1 when the run did not end normally in time.
    int finish(QProcess& p, int ms) {
        const bool ended = p.waitForFinished(ms);
        out = p.readAll();
        return ended && p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
    int calibrate() {
        auto p = cli({"--source", "calibration", "--speed", "@5MHz_QCM"});
        return finish(*p, 120000);
    }
    // A single measurement of the fundamental until the simulator has answered `sweep`,
    // then Ctrl-C; the exit code, -1 when either step failed.
    int measure_until(int sweep) {
        auto p = cli({"--source", "single", "--speed", "x"});
        const bool reached = sim->wait_for_output("sweep #" + std::to_string(sweep), 1, 180.0);
        ::kill(pid_t(p->processId()), SIGINT);
        const int status = finish(*p, 60000);
        return reached ? status : -1;
    }
    std::string path(const char* name) const { return (dir.path() + "/" + name).toStdString(); }
    QByteArray log() const {
        QFile f(dir.path() + "/logged_data/Velmora SW.log");
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The simulator's 5 MHz crystal: overtone n at n * f0 * (1 + 2e-4 * (n - 1) / 2).
constexpr double kFundamental = 4999500.0;

} // namespace

// A dropped line at the end of section 4 (16 to 21 MHz) used to leave a 0 dB point there,
// stored as a peak at 21 MHz. One short reply of a section is swept once more; a section
// that comes back short twice fails the calibration and leaves the stored files alone.
TEST(ShortReplies, CalibrationSectionIsSweptOnceMoreThenFails) {
    const struct {
        const char* fault;
        int exit_status;
        const char* console;
    } cases[] = {
        {"fewer-lines=1@4", 0,
         "Info: signal section #4/10 returned 10000 of 10001 data lines, "
         "sweeping it once more"},
        {"fewer-lines=1@4-5", 1, "WARNING: generic error during signal acquisition"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        Desk desk;
        const Status plugged = desk.plug({"--crystal", "5", "--fault", c.fault});
        ASSERT_TRUE(plugged) << plugged.error();
        EXPECT_EQ(desk.calibrate(), c.exit_status) << desk.out.constData();
        EXPECT_TRUE(desk.out.contains(c.console)) << desk.out.constData();
        EXPECT_EQ(desk.out.contains("Calibration success"), c.exit_status == 0);
        EXPECT_TRUE(desk.log().contains("returned 10000 of 10001 data lines"))
            << "the child's record is in the log";

        const auto peaks =
            instrument_files::load_frequencies_file(desk.path("Velmora/PeakFrequencies.txt"));
        if (c.exit_status != 0) {
            EXPECT_FALSE(peaks) << "a failed calibration stores nothing";
            EXPECT_TRUE(desk.log().contains(",WARNING,[] WARNING: generic error during signal "
                                            "acquisition in section #4"));
            continue;
        }
        ASSERT_TRUE(peaks) << peaks.error();
        ASSERT_EQ(peaks->size(), 5u) << "no peak at a section's end";
        for (int j = 0; j < 5; ++j) {
            const double n = 2 * j + 1;
            EXPECT_NEAR((*peaks)[std::size_t(j)], n * kFundamental * (1 + 2e-4 * (n - 1) / 2),
                        500.0);
        }
    }
}

// Measurement sweeps are #11 on; the averaged rows start with sweep #21. Three lines missing
// from three replies used to move the logged resonance by 600 Hz for ten rows, and one line
// missing from every reply walked the tracked window 900 Hz a sweep away from the resonance.
// Now every short reply, and every reply with an impossible reading, is a read error, told on
// the console, in the status line and in the log, and every row stays on the resonance.
TEST(ShortReplies, MeasurementKeepsTheLoggedResonance) {
    Desk desk;
    const Status plugged = desk.plug({"--crystal", "5"});
    ASSERT_TRUE(plugged) << plugged.error();
    ASSERT_EQ(desk.calibrate(), 0) << desk.out.constData();
    const struct {
        const char* fault;
        int until;
        const char* line;
        bool lasting;
    } cases[] = {
        {"fewer-lines=3@23-25", 40, "Info: short reply: 17998 of 18001 data lines", false},
        {"fewer-lines=1@23+", 30, "Info: short reply: 18000 of 18001 data lines", true},
        // One reading a 12-bit converter cannot give, a quarter into every window, used to
        // move the logged resonance by kilohertz, and the tracked window with it.
        {"reading@23+", 30, "Info: impossible value in the reply: data line 4500 reads 99999.0",
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        QDir(desk.dir.path() + "/logged_data").removeRecursively();
        const Status plugged = desk.plug({"--crystal", "5", "--fault", c.fault});
        ASSERT_TRUE(plugged) << plugged.error();
        ASSERT_EQ(desk.measure_until(c.until), 0) << desk.out.constData();
        const QByteArray line = c.line;
        EXPECT_TRUE(desk.out.contains(line)) << desk.out.constData();
        // The status line shows the latest sweep at each tick: a short burst of failed
        // sweeps can fall between two ticks, lasting ones cannot.
        if (c.lasting) {
            EXPECT_TRUE(desk.out.contains("[read error]")) << desk.out.constData();
        }
        EXPECT_TRUE(desk.log().contains(",INFO,[] " + line)) << desk.log().constData();

        const auto rows = measurement_rows(desk.dir.path() + "/logged_data");
        EXPECT_FALSE(rows.isEmpty());
        for (const QByteArray& row : rows)
            EXPECT_NEAR(row.split(',').value(4).toDouble(), kFundamental, 5.0) << row.constData();
    }
}
