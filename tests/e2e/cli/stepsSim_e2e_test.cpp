#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <memory>

#include "cliHarness.h"

// velmora-cli steps on a run the real acquisition made against the simulator.
namespace {

// The run's per-sweep results file; empty until there is one.
QString sweeps_file(const Cli& cli) {
    const QDir data(cli.path("logged_data"));
    const QStringList names = data.entryList({"*.sweeps.csv"});
    return names.size() == 1 ? data.filePath(names.front()) : QString();
}

} // namespace

// Three additions and a rinse: Δf_n/n falls by 8, 6 and 4 Hz, each settling over five sweeps
// (one cycle of the five overtones), then comes 3 Hz back. With one scenario second a sweep
// and the run's sweeps starting at second 10, each level lasts 100 sweeps, 20 of each
// overtone: the automatic hold is 12, and the margin keeps a busy machine's uneven sweep times
// from shortening a level below it.
TEST(CliStepsSim, ThreeAdditionsAndARinseAreFourChanges) {
    Cli cli({"--crystal", "5", "--sweep-clock", "1", "--mass-step", "-8@110:5", "--mass-step",
             "-6@210:5", "--mass-step", "-4@310:5", "--mass-step", "3@410:5"});
    ASSERT_TRUE(cli.started) << cli.started.error();
    ASSERT_TRUE(cli.calibrate("@5MHz_QCM"));
    constexpr int kSweeps = 500; // to scenario second 510
    QByteArray run_out;
    EXPECT_EQ(cli.run_until_lines(
                  {"acquire", "--source", "multiscan", "--port", cli.port(), "--speed", "x"},
                  ".sweeps.csv", 1 + kSweeps, &run_out, 400000),
              0)
        << run_out.constData();
    ASSERT_GE(cli.csv(".sweeps.csv").count('\n'), 1 + kSweeps) << run_out.constData();

    std::unique_ptr<QProcess> steps(cli.start({"steps", sweeps_file(cli), "--json"}));
    ASSERT_TRUE(steps->waitForFinished(60000));
    const QByteArray out = steps->readAllStandardOutput();
    ASSERT_EQ(steps->exitCode(), 0) << steps->readAllStandardError().constData();
    const QJsonObject doc = QJsonDocument::fromJson(out).object();
    EXPECT_EQ(doc["source"].toString(), "fit");
    EXPECT_EQ(doc["f0_hz"].toDouble(), 5e6);

    const QJsonArray changes = doc["changes"].toArray();
    ASSERT_EQ(changes.size(), 4) << out.constData();
    const double sizes[] = {-8, -6, -4, 3};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const QJsonArray overtones = changes[k].toObject()["overtones"].toArray();
        ASSERT_EQ(overtones.size(), 5);
        for (const QJsonValue& item : overtones) {
            const QJsonObject o = item.toObject();
            EXPECT_NEAR(o["delta_f_over_n_hz"].toDouble(), sizes[k], 0.5) << o["n"].toInt();
            EXPECT_NEAR(o["delta_d_ppm"].toDouble(), 0, 0.2) << o["n"].toInt();
        }
    }
    const QJsonArray plateaus = doc["plateaus"].toArray();
    ASSERT_EQ(plateaus.size(), 5);
    const QJsonObject last = plateaus[4].toObject();
    EXPECT_NEAR(last["overtones"].toArray()[1].toObject()["delta_f_over_n_hz"].toDouble(), -15,
                0.5);
    // -17.68 ng cm^-2 Hz^-1 · -15 Hz.
    EXPECT_NEAR(last["sauerbrey_ng_cm2"].toDouble(), 265, 10);
    for (int k = 0; k + 1 < plateaus.size(); ++k)
        EXPECT_LT(plateaus[k].toObject()["end_s"].toDouble(),
                  plateaus[k + 1].toObject()["start_s"].toDouble());
    EXPECT_EQ(cli.sim.stop(), 0);
}
