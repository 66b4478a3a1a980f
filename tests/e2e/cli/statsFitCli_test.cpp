#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "cliRun.h"
#include "dataView/handSweeps.h"
#include "tempDir.h"

// velmora-cli stats on a run with its per-sweep results file (hand_sweeps::damping_step_5MHz):
// which estimate it reports, and that the fitted one sees a damping step as one.
namespace {

const QStringList kIntervals = {"--initial", "0", "7.5", "--final", "8", "15.5"};

QJsonObject stats_json(const QStringList& args) {
    const CliRun r = run_cli(QStringList{"stats"} + args + kIntervals + QStringList{"--json"});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    return QJsonDocument::fromJson(r.out).object();
}

} // namespace

TEST(CliStatsFit, EachSourceOfADampingStep) {
    TempWorkingDir dir;
    const QString csv = QString::fromStdString(hand_sweeps::damping_step_5MHz("damping_multi_"));
    const QString sweeps = "damping_multi_.sweeps.csv";
    const struct {
        QStringList args;
        const char* source;
        double delta_f_per_n; // Δf_n / n
        int rows;             // per interval and overtone
    } cases[] = {
        {{csv}, "fit", 0, 4},
        {{csv, "--source", "fit"}, "fit", 0, 4},
        {{sweeps}, "fit", 0, 4},
        {{csv, "--source", "threshold"}, "threshold", 4, 4}, // the CSV's rows
        {{sweeps, "--source", "threshold"}, "threshold", 4, 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const QJsonObject doc = stats_json(c.args);
        EXPECT_EQ(doc["source"].toString(), c.source);
        EXPECT_EQ(doc["f0_hz"].toDouble(), 5e6);
        EXPECT_NEAR(doc["sauerbrey_ng_cm2"].toDouble(), -17.68 * c.delta_f_per_n, 1e-6);
        const QJsonArray overtones = doc["overtones"].toArray();
        ASSERT_EQ(overtones.size(), 3);
        for (const QJsonValue& item : overtones) {
            const QJsonObject o = item.toObject();
            const int n = o["n"].toInt();
            SCOPED_TRACE(n);
            EXPECT_NEAR(o["delta_f_hz"].toDouble(), c.delta_f_per_n * n, 1e-6);
            EXPECT_EQ(o["initial"].toObject()["rows"].toInt(), c.rows);
            EXPECT_EQ(o["final"].toObject()["rows"].toInt(), c.rows);
            if (std::string(c.source) == "fit") {
                EXPECT_NEAR(o["delta_gamma_hz"].toDouble(), 50, 1e-6);
                EXPECT_NEAR(o["delta_d_ppm"].toDouble(), 20.0 / n, 1e-6);
                EXPECT_FALSE(o.contains("delta_width_hz"));
                // The sweeps' own scatter, not that of means over several sweeps.
                EXPECT_NEAR(o["initial"].toObject()["sd_f_hz"].toDouble(), 0.5, 1e-6);
            } else {
                EXPECT_NEAR(o["delta_width_hz"].toDouble(), 50 - 20.0 * n, 1e-6);
                EXPECT_FALSE(o.contains("delta_gamma_hz"));
                EXPECT_FALSE(o.contains("delta_d_ppm"));
            }
        }
    }
}

// Each overtone is swept once a cycle of 2 s, so its series is sampled every 2 s; neighbouring
// sweeps are 1 Hz apart (ADEV sqrt(1 / 2) Hz at τ0).
TEST(CliStatsFit, AllanDeviationOfTheSweepsAtTheirOwnSpacing) {
    TempWorkingDir dir;
    hand_sweeps::damping_step_5MHz("damping_multi_");
    const QJsonObject doc = stats_json({"damping_multi_.sweeps.csv", "--allan"});
    for (const QJsonValue& item : doc["overtones"].toArray()) {
        const QJsonObject allan = item.toObject()["allan"].toObject();
        EXPECT_EQ(allan["tau0_s"].toDouble(), 2);
        EXPECT_EQ(allan["tau_s"].toArray(), (QJsonArray{2}));
        EXPECT_NEAR(allan["adev_hz"].toArray()[0].toDouble(), std::sqrt(0.5), 1e-9);
    }
}

TEST(CliStatsFit, AFitThatIsNotThereIsAnError) {
    TempWorkingDir dir;
    hand_sweeps::damping_step_5MHz("plain_multi_");
    QFile::remove("plain_multi_.sweeps.csv");
    hand_csv::write("broken_multi_.csv", "");
    hand_csv::write("broken_multi_.sweeps.csv", "time_s\n");
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"plain_multi_.csv", "--source", "fit"}, "has no per-sweep results file"},
        {{"plain_multi_.csv", "--source", "best"}, "unknown source 'best'"},
        {{"broken_multi_.csv"}, "not start with the header of a per-sweep results file"},
        {{"none.sweeps.csv"}, "cannot be opened"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r =
            run_cli(QStringList{"stats"} + c.args + kIntervals + QStringList{"--json"});
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
    }
}
