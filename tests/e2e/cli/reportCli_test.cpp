#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cmath>

#include "cliRun.h"
#include "dataView/handCsv.h"
#include "tempDir.h"

// velmora-cli stats --json and velmora-cli export on the hand-made rigid-film run of
// hand_csv::shifted_5MHz: Δf_n = -20 n Hz, ΔΓ_n = n Hz between the first two rows (the 3rd
// overtone missing in the second) and the row at 100 s.
namespace {

QJsonObject stats_json(const QStringList& args) {
    const CliRun r = run_cli(QStringList{"stats"} + args + QStringList{"--json"});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.constData();
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(r.out, &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << r.out.constData();
    return doc.object();
}

QList<QByteArray> lines_of(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines.takeLast(), ""); // every line ends in LF
    return lines;
}

} // namespace

TEST(CliReport, StatsJsonAndEachExportOfARigidFilm) {
    TempWorkingDir dir;
    const QString run = QString::fromStdString(hand_csv::rigid_5MHz("rigid_multi_.csv"));
    const QStringList intervals = {"--initial", "0", "2", "--final", "99.5", "100.5"};

    // Without metadata the crystal is the nominal nearest the data: 5 MHz, C = 17.68.
    const QJsonObject nearest = stats_json(QStringList{run} + intervals);
    EXPECT_EQ(nearest["f0_hz"].toDouble(), 5e6);
    EXPECT_EQ(nearest["f0_source"].toString(), "nearest nominal");
    EXPECT_EQ(nearest["sauerbrey_overtone"].toInt(), 3);
    EXPECT_NEAR(nearest["sauerbrey_ng_cm2"].toDouble(), 353.6, 1e-9);
    const QJsonArray overtones = nearest["overtones"].toArray();
    ASSERT_EQ(overtones.size(), 5);
    const QJsonObject third = overtones[1].toObject();
    EXPECT_EQ(third["n"].toInt(), 3);
    EXPECT_NEAR(third["delta_f_hz"].toDouble(), -60, 1e-9);
    EXPECT_NEAR(third["delta_f_over_n_hz"].toDouble(), -20, 1e-9);
    // Without a per-sweep results file the numbers are the threshold chain's: the change of
    // the 0.3-dB width (30 to 36 Hz), which gives neither ΔΓ nor ΔD.
    EXPECT_EQ(nearest["source"].toString(), "threshold");
    EXPECT_NEAR(third["delta_width_hz"].toDouble(), 6, 1e-9);
    EXPECT_FALSE(third.contains("delta_gamma_hz"));
    EXPECT_FALSE(third.contains("delta_d_ppm"));
    EXPECT_EQ(third["initial"].toObject()["rows"].toInt(), 1); // its missing value is no row
    EXPECT_EQ(third["initial"].toObject()["mean_f_hz"].toDouble(), 15e6);
    EXPECT_TRUE(third["final"].toObject()["drift_hz_per_h"].isNull()); // one row has no slope
    EXPECT_NEAR(overtones[0].toObject()["initial"].toObject()["drift_hz_per_h"].toDouble(), 7200,
                1e-6);

    // The run's metadata file states a 10 MHz crystal: C = 4.42 and the fit is asked for.
    hand_csv::write("rigid_multi_.json", R"({"crystal":{"nominal_frequency_hz":10000000}})");
    const QJsonObject stated =
        stats_json(QStringList{run} + intervals + QStringList{"--sauerbrey-overtone", "fit"});
    EXPECT_EQ(stated["f0_hz"].toDouble(), 1e7);
    EXPECT_EQ(stated["f0_source"].toString(), "metadata");
    EXPECT_EQ(stated["sauerbrey_overtone"].toString(), "fit");
    EXPECT_NEAR(stated["sauerbrey_ng_cm2"].toDouble(), 88.4, 1e-9);

    // A single measurement's file: its one overtone, named by the file.
    const QJsonObject single =
        stats_json({QString::fromStdString(hand_csv::single("run_5th Overtone.csv", 25e6)),
                    "--initial", "0", "0.5", "--final", "1.5", "2"});
    ASSERT_EQ(single["overtones"].toArray().size(), 1);
    EXPECT_EQ(single["overtones"].toArray()[0].toObject()["n"].toInt(), 5);
    EXPECT_EQ(single["sauerbrey_overtone"].toInt(), 5);

    // Each export against the default reference, the first minute (the first two rows).
    const struct {
        const char* format;
        const char* file;
        const char* header;
        int row;
        const char* line;
    } exports[] = {
        {"rheoqcm", "./rigid_multi__rheoqcm.csv",
         "t(s),temp(c),delf1,delg1,delf3,delg3,delf5,delg5,delf7,delg7,delf9,delg9", 3,
         "100.000,25.30,-20.000,1.000,-60.000,3.000,-100.000,5.000,-140.000,7.000,-180.000,"
         "9.000"},
        {"qsense", "./rigid_multi__qsense.txt",
         "Time_1 [s];f1_1 [Hz];D1_1 [ppm];f3_1 [Hz];D3_1 [ppm];f5_1 [Hz];D5_1 [ppm];f7_1 "
         "[Hz];D7_1 [ppm];f9_1 [Hz];D9_1 [ppm]",
         2,
         "1.500;5000001.000;2.0000;;;25000000.000;2.0000;35000000.000;2.0000;45000000.000;"
         "2.0000"},
        {"tidy", "./rigid_multi__tidy.csv",
         "time_s,clock_time,overtone,f_hz,delta_f_hz,delta_f_over_n_hz,gamma_hz,d_ppm,delta_d_"
         "ppm,temperature_c",
         11,
         "100.000,2026-12-15 10:01:40,3,14999940.000,-60.000,-20.000,18.000,2.4000,0.4000,"
         "25.30"},
    };
    for (const auto& e : exports) {
        SCOPED_TRACE(e.format);
        const CliRun r = run_cli({"export", run, "--format", e.format});
        ASSERT_EQ(r.status, 0) << r.err.constData();
        EXPECT_EQ(r.out, QByteArray(e.file) + "\n");
        const QList<QByteArray> lines = lines_of(e.file);
        ASSERT_GT(lines.size(), e.row);
        EXPECT_EQ(lines[0], e.header);
        EXPECT_EQ(lines[e.row], e.line);
    }
    // The tidy rows: five overtones at 0.5 s and 100 s, four at 1.5 s.
    EXPECT_EQ(lines_of("rigid_multi__tidy.csv").size(), 1 + 5 + 4 + 5);
}

// Each overtone alternates n Hz above and below its nominal once a second: neighbouring single
// samples differ by 2n Hz (ADEV sqrt(4n^2 / 2) = n sqrt(2)), and every window of an even number
// of samples averages to the nominal (ADEV 0).
TEST(CliReport, StatsJsonAllanOfTheInitialInterval) {
    TempWorkingDir dir;
    std::string text = hand_csv::multi_header();
    for (int r = 0; r < 12; ++r) {
        std::array<double, 5> f{}, d{};
        for (int i = 0; i < 5; ++i) {
            const int n = 2 * i + 1;
            f[i] = n * 5e6 + (r % 2 ? -n : n);
            d[i] = 1e-5;
        }
        text += hand_csv::multi_row("10:00:00", r, 25, f, d);
    }
    hand_csv::write("alternating_multi_.csv", text);
    const auto allan_of = [](const QStringList& initial) {
        return stats_json(QStringList{"alternating_multi_.csv", "--allan", "--final", "9", "11"} +
                          initial)["overtones"]
            .toArray();
    };

    // Rows 0 to 8 s: nine samples, windows of 1, 2 and 4.
    const QJsonArray overtones = allan_of({"--initial", "0", "8"});
    ASSERT_EQ(overtones.size(), 5);
    for (const QJsonValue& item : overtones) {
        const QJsonObject allan = item.toObject()["allan"].toObject();
        const int n = item.toObject()["n"].toInt();
        SCOPED_TRACE(n);
        EXPECT_EQ(allan["tau0_s"].toDouble(), 1);
        EXPECT_EQ(allan["tau_s"].toArray(), (QJsonArray{1, 2, 4}));
        const QJsonArray adev = allan["adev_hz"].toArray();
        ASSERT_EQ(adev.size(), 3);
        EXPECT_NEAR(adev[0].toDouble(), n * std::sqrt(2.0), 1e-6);
        EXPECT_NEAR(adev[1].toDouble(), 0, 1e-6);
        EXPECT_NEAR(adev[2].toDouble(), 0, 1e-6);
    }
    // Two rows give no curve; without --allan there is no "allan" at all.
    const QJsonObject short_run =
        allan_of({"--initial", "0", "1"})[0].toObject()["allan"].toObject();
    EXPECT_TRUE(short_run["tau_s"].toArray().isEmpty());
    EXPECT_TRUE(short_run["tau0_s"].isNull());
    EXPECT_FALSE(stats_json({"alternating_multi_.csv", "--initial", "0", "8", "--final", "9",
                             "11"})["overtones"]
                     .toArray()[0]
                     .toObject()
                     .contains("allan"));
}

// An export puts a new file at its output path: a link planted there is replaced, and the
// file it points to keeps every byte.
TEST(CliReport, ExportReplacesALinkAtItsOutputNeverWritingThroughIt) {
    TempWorkingDir dir;
    const QString run = QString::fromStdString(hand_csv::rigid_5MHz("rigid_multi_.csv"));
    hand_csv::write("elsewhere.txt", "a file of someone else\n");
    ASSERT_TRUE(QFile::link("elsewhere.txt", "out.csv"));
    const CliRun r = run_cli({"export", run, "--format", "tidy", "-o", "out.csv"});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    EXPECT_FALSE(QFileInfo("out.csv").isSymLink());
    EXPECT_EQ(lines_of("out.csv").size(), 1 + 5 + 4 + 5);
    EXPECT_EQ(lines_of("elsewhere.txt"), QList<QByteArray>{"a file of someone else"});
}

// Text a measurement file carries into the tidy rows (its clock fields) is never a formula a
// spreadsheet runs.
TEST(CliReport, TidyExportWritesNoFormula) {
    TempWorkingDir dir;
    hand_csv::rigid_5MHz("rigid_multi_.csv");
    QFile file("rigid_multi_.csv");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QByteArray text = file.readAll();
    file.close();
    text.replace(text.indexOf("2026-12-15"), 10, "=cmd|' /C calc'!A0");
    hand_csv::write("formula_multi_.csv", text.toStdString());
    const CliRun r = run_cli({"export", "formula_multi_.csv", "--format", "tidy"});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const QList<QByteArray> rows = lines_of("formula_multi__tidy.csv");
    ASSERT_GT(rows.size(), 1);
    EXPECT_TRUE(rows[1].startsWith("0.500,\"'=cmd|' /C calc'!A0 10:00:00\",1,"))
        << rows[1].constData();
}

TEST(CliReport, UnusableRequestsExitWithTwoSayWhyAndLeaveNoFile) {
    TempWorkingDir dir;
    const QString run = QString::fromStdString(hand_csv::rigid_5MHz("rigid_multi_.csv"));
    hand_csv::single("notes.csv", 5e6);
    const QStringList intervals = {"--initial", "0", "2", "--final", "99", "101"};
    // A field that would retitle the terminal and clear it, were it echoed as it is.
    std::array<double, 5> f{5e6, 15e6, 25e6, 35e6, 45e6}, d{1e-5, 1e-5, 1e-5, 1e-5, 1e-5};
    std::string row = hand_csv::multi_row("10:00:00", 0.5, 12345.5, f, d);
    row.replace(row.find("12345.5"), 7, "\x1b]0;owned\x07\x1b[2J");
    hand_csv::write("escape_multi_.csv", hand_csv::multi_header() + row);
    // A hundred rows a nanosecond apart and one 1000 s later: a grid at the median spacing
    // would take 10^12 points.
    std::string clustered = hand_csv::multi_header();
    for (int r = 0; r <= 100; ++r)
        clustered += hand_csv::multi_row("10:00:00", r < 100 ? r * 1e-9 : 1000, 25, f, d);
    hand_csv::write("clustered_multi_.csv", clustered);
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {QStringList{"stats", run, "--json", "--sauerbrey-overtone", "4"} + intervals,
         "unknown overtone '4'"},
        {{"stats", run, "--json", "--initial", "5", "6", "--final", "99", "101"},
         "The initial interval 5 to 6 s holds no rows"},
        {{"stats", run, "--json", "--initial", "2", "1", "--final", "99", "101"},
         "START not after STOP"},
        {QStringList{"stats", "notes.csv", "--json"} + intervals, "rename it"},
        {QStringList{"stats", "none.csv", "--json"} + intervals, "cannot be opened"},
        {{"export", run}, "--format is required"},
        {{"export", run, "--format", "xlsx"}, "--format is rheoqcm, qsense or tidy"},
        {{"export", run, "--format", "tidy", "--reference", "1", "2"},
         "holds no frequency of overtone 3"},
        {{"export", run, "--format", "tidy", "-o", "./rigid_multi_.csv"}, "would overwrite"},
        {{"export", run, "--format", "tidy", "-o", "no_dir/out.csv"}, "cannot write"},
        {QStringList{"stats", "escape_multi_.csv", "--json"} + intervals,
         "has \"?]0;owned??[2J\" in line 2"},
        {{"stats", "clustered_multi_.csv", "--json", "--allan", "--initial", "0", "1000", "--final",
          "999", "1000"},
         "overtone 1: the rows of the interval are too unevenly spaced for an Allan deviation"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = run_cli(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
        EXPECT_FALSE(r.err.contains('\x1b')) << "no control byte reaches the terminal";
        EXPECT_TRUE(r.out.isEmpty()) << r.out.constData();
        if (c.args[0] == "stats") { // a script reads one line of reason
            EXPECT_EQ(r.err.count('\n'), 1) << r.err.constData();
        }
    }
    EXPECT_FALSE(QFile::exists("rigid_multi__tidy.csv"));
    EXPECT_EQ(lines_of(run).size(), 4); // the measurement file as it was
}
