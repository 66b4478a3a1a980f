#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>

namespace {

// A stored sweep of `points` readings from `start` to `stop` Hz: a resonance in the middle.
QByteArray sweep_text(int points, double start, double stop) {
    QByteArray text;
    for (int i = 0; i < points; ++i) {
        const double x = (double(i) - points / 2) / (points / 20.0);
        text += QByteArray::number(start + (stop - start) * i / (points - 1), 'f', 3) + " " +
                QByteArray::number(-20 + 10 / (1 + x * x)) + " 0\n";
    }
    return text;
}

} // namespace

// A stored sweep is held to what the instrument makes before anything is sized from it, and
// the spline, whose length follows the span, has a bound of its own: each ends in a reason
// with exit 1, within a 1 GB address space (the span once made the spline take 4.7 GB).
TEST(AnalyzeLimits, ASweepBeyondTheLimitsEndsInItsReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct {
        const char* name;
        QByteArray sweep;
        const char* reason;
    } cases[] = {
        {"a 300 MHz span", sweep_text(101, 5e6, 305e6), "spans at most 50000000.0 Hz"},
        {"a span beyond the spline's bound", sweep_text(101, 5e6, 45e6),
         "too wide for the smoothing spline"},
        {"more readings than a sweep has", sweep_text(100002, 4.99e6, 5.01e6),
         "100002 readings, where a sweep has 2 to 100001"},
    };
    {
        QFile calibration(dir.filePath("calibration.txt"));
        ASSERT_TRUE(calibration.open(QIODevice::WriteOnly));
        calibration.write(sweep_text(1001, 1e6, 51e6));
    }
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        {
            QFile sweep(dir.filePath("sweep.txt"));
            ASSERT_TRUE(sweep.open(QIODevice::WriteOnly));
            sweep.write(c.sweep);
        }
        QProcess p;
        p.setWorkingDirectory(dir.path());
        p.start("/bin/sh", {"-c", "ulimit -v 1048576; exec '" + QString(VELMORA_BIN_DIR) +
                                      "/velmora-cli' analyze sweep.txt --calibration "
                                      "calibration.txt"});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QByteArray out = p.readAllStandardOutput() + p.readAllStandardError();
        ASSERT_EQ(p.exitStatus(), QProcess::NormalExit) << out.constData();
        EXPECT_EQ(p.exitCode(), 1) << out.constData();
        EXPECT_TRUE(out.contains(c.reason)) << out.constData();
    }
}
