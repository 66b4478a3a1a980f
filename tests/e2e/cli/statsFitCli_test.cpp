#include <gtest/gtest.h>

#include <QFile>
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

// The interval report without --json is of the measurement CSV's rows: given the per-sweep
// results file, it reports the CSV beside it.
TEST(CliStatsFit, IntervalReportOfTheResultsFileIsThatOfItsCsv) {
    TempWorkingDir dir;
    const QString csv = QString::fromStdString(hand_sweeps::damping_step_5MHz("damping_multi_"));
    const QStringList whole = {"--initial", "0", "7", "--final", "8", "15"};
    const CliRun of_csv = run_cli(QStringList{"stats", csv} + whole);
    const CliRun of_sweeps = run_cli(QStringList{"stats", "damping_multi_.sweeps.csv"} + whole);
    ASSERT_EQ(of_csv.status, 0) << of_csv.err.constData();
    EXPECT_EQ(of_sweeps.status, 0) << of_sweeps.err.constData();
    EXPECT_EQ(of_sweeps.out, of_csv.out);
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

namespace {

QList<QByteArray> lines_of(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().split('\n');
}

} // namespace

// The exports take every sweep's fitted values against their means over the first cycles
// (0 to 7.5 s): in cycle 4 every Γ_n is 50 Hz up and every f_n 0.5 Hz down.
TEST(CliStatsFit, ExportsOfTheFittedValues) {
    TempWorkingDir dir;
    const QString csv = QString::fromStdString(hand_sweeps::damping_step_5MHz("damping_multi_"));
    const struct {
        const char* format;
        QString file;
        const char* header;
        int row;
        const char* line;
    } exports[] = {
        {"tidy", "./damping_multi__tidy.csv",
         "time_s,clock_time,overtone,f_hz,delta_f_hz,delta_f_over_n_hz,gamma_hz,d_ppm,delta_d_"
         "ppm,temperature_c",
         14,
         "8.750,2026-12-16T10:00:08.750+01:00,3,14999999.500,-0.500,-0.167,350.000,46.6667,"
         "6.6667,25.40"},
        {"rheoqcm", "./damping_multi__rheoqcm.csv",
         "t(s),temp(c),delf1,delg1,delf3,delg3,delf5,delg5", 5,
         "8.750,25.40,-0.500,50.000,-0.500,50.000,-0.500,50.000"},
        // Cycle 8: the 3rd overtone's fit failed.
        {"rheoqcm", "./damping_multi__rheoqcm.csv", nullptr, 9,
         "16.750,25.80,-0.500,50.000,,,-0.500,50.000"},
        {"qsense", "./damping_multi__qsense.txt",
         "Time_1 [s];f1_1 [Hz];D1_1 [ppm];f3_1 [Hz];D3_1 [ppm];f5_1 [Hz];D5_1 [ppm]", 1,
         "0.750;4999999.500;40.0000;14999999.500;40.0000;24999999.500;40.0000"},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.format);
        const CliRun r = run_cli({"export", csv, "--format", e.format, "--reference", "0", "7.5"});
        ASSERT_EQ(r.status, 0) << r.err.constData();
        EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
        const QList<QByteArray> lines = lines_of(e.file);
        ASSERT_GT(lines.size(), e.row);
        if (e.header)
            EXPECT_EQ(lines[0], e.header);
        EXPECT_EQ(lines[e.row], e.line);
    }
    // One tidy row per converged fit: 9 cycles of 3 overtones but one.
    EXPECT_EQ(lines_of("damping_multi__tidy.csv").size(), 1 + 26 + 1);

    // The results file given itself exports the same rows.
    ASSERT_EQ(run_cli({"export", "damping_multi_.sweeps.csv", "--format", "tidy", "-o",
                       "direct.csv", "--reference", "0", "7.5"})
                  .status,
              0);
    EXPECT_EQ(lines_of("direct.csv"), lines_of("damping_multi__tidy.csv"));

    // Without it the export is the CSV's rows and says which width its Γ and D come from.
    QFile::remove("damping_multi_.sweeps.csv");
    const CliRun legacy = run_cli({"export", csv, "--format", "tidy", "--reference", "0", "7.5"});
    ASSERT_EQ(legacy.status, 0) << legacy.err.constData();
    EXPECT_TRUE(legacy.err.contains("0.3-dB width")) << legacy.err.constData();
    EXPECT_EQ(lines_of("damping_multi__tidy.csv").size(), 1 + 27 + 1);
}
