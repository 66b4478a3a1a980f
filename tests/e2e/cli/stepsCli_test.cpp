#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>

#include "cliRun.h"
#include "dataView/handCsv.h"
#include "dataView/handSweeps.h"
#include "tempDir.h"

// velmora-cli steps on small hand-made runs: what it reads beside the file, what it prints,
// and how it refuses.
namespace {

// A 5 MHz multiscan CSV without a per-sweep results file: a row a second for 80 s, overtones
// 1, 3 and 5 scattering by about 0.05 n Hz, and at 40 s every f_n 2 n Hz lower with a 0.3-dB
// width 10 n Hz wider.
std::string threshold_run(const std::string& path) {
    std::string text = hand_csv::multi_header();
    for (int row = 0; row < 80; ++row) {
        std::array<double, 5> f{}, d{};
        for (int i = 0; i < 3; ++i) {
            const int n = 2 * i + 1;
            const bool after = row >= 40;
            f[std::size_t(i)] = n * (5e6 + 0.05 * std::sin(row * 2.7 + n) - (after ? 2 : 0));
            d[std::size_t(i)] = (100.0 * n + (after ? 10.0 * n : 0)) / 1e6;
        }
        char clock[16];
        std::snprintf(clock, sizeof clock, "10:%02d:%02d", row / 60, row % 60);
        text += hand_csv::multi_row(clock, row, 25, f, d, 3);
    }
    hand_csv::write(path, text);
    return path;
}

} // namespace

// The fallback on the CSV's threshold values says so and names its width for what it is; the
// metadata beside the run gives the crystal and labels the change near its marker.
TEST(CliSteps, ThresholdRunWithAndWithoutItsMetadata) {
    TempWorkingDir dir;
    const QString csv = QString::fromStdString(threshold_run("plain_multi_.csv"));
    const struct {
        const char* metadata; // beside the CSV; none when null
        double f0;
        double mass; // of the second plateau, ng/cm²: C(f0) · 2 Hz
        QJsonValue label;
    } cases[] = {
        {nullptr, 5e6, 35.36, QJsonValue()},
        {R"({"crystal": {"nominal_frequency_hz": 10000000},
             "events": [{"time_s": 5, "label": "start"}, {"time_s": 38.5, "label": "buffer B"}]})",
         10e6, 8.84, "buffer B"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f0);
        if (c.metadata)
            hand_csv::write("plain_multi_.json", c.metadata);
        const CliRun r = run_cli({"steps", csv, "--json"});
        ASSERT_EQ(r.status, 0) << r.err.constData();
        const QJsonObject doc = QJsonDocument::fromJson(r.out).object();
        EXPECT_EQ(doc["source"].toString(), "threshold");
        EXPECT_TRUE(doc["note"].toString().contains("0.3-dB width")) << r.out.constData();
        EXPECT_EQ(doc["f0_hz"].toDouble(), c.f0);
        const QJsonArray changes = doc["changes"].toArray();
        ASSERT_EQ(changes.size(), 1) << r.out.constData();
        const QJsonObject change = changes[0].toObject();
        EXPECT_EQ(change["time_s"].toDouble(), 40);
        EXPECT_EQ(change["label"], c.label);
        for (const QJsonValue& item : change["overtones"].toArray()) {
            const QJsonObject o = item.toObject();
            SCOPED_TRACE(o["n"].toInt());
            EXPECT_NEAR(o["delta_f_over_n_hz"].toDouble(), -2, 0.1);
            // W_n / f_n rises by 10 n / (n · 5 MHz) = 2 ppm; no D is claimed.
            EXPECT_NEAR(o["delta_w_over_f_ppm"].toDouble(), 2, 0.01);
            EXPECT_FALSE(o.contains("delta_d_ppm"));
        }
        const QJsonArray plateaus = doc["plateaus"].toArray();
        ASSERT_EQ(plateaus.size(), 2);
        EXPECT_NEAR(plateaus[1].toObject()["sauerbrey_ng_cm2"].toDouble(), c.mass, 0.05 * c.mass);
    }
}

// The table: a heading, the noise, and the plateaus and changes in turn, a line each.
TEST(CliSteps, PlainTableOneLineEach) {
    TempWorkingDir dir;
    threshold_run("plain_multi_.csv");
    hand_csv::write("plain_multi_.json", R"({"events": [{"time_s": 40, "label": "buffer B"}]})");
    const CliRun r = run_cli({"steps", "plain_multi_.csv"});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    const QList<QByteArray> lines = r.out.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 7) << r.out.constData();
    EXPECT_TRUE(lines[0].startsWith("2 plateaus and 1 change from the threshold chain's values"));
    EXPECT_TRUE(lines[1].startsWith("note: "));
    EXPECT_TRUE(lines[2].startsWith("noise per sweep:  n=1 "));
    EXPECT_TRUE(lines[3].contains("df3/3_Hz") && lines[3].contains("dW/f3_ppm"));
    EXPECT_TRUE(lines[4].startsWith("plateau 1 "));
    EXPECT_TRUE(lines[5].startsWith("change 1 ") && lines[5].endsWith("  buffer B"));
    EXPECT_TRUE(lines[6].startsWith("plateau 2 "));
}

TEST(CliSteps, RefusalsInWordsAUserCanActOn) {
    TempWorkingDir dir;
    hand_sweeps::damping_step_5MHz("short_multi_"); // nine sweeps of each overtone
    threshold_run("plain_multi_.csv");
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{}, "a CSV file is required"},
        {{"none.sweeps.csv"}, "cannot be opened"},
        {{"short_multi_.csv"}, "no overtone has 12 fitted sweeps or more"},
        {{"plain_multi_.csv", "--hold", "0"}, "--hold needs a positive number of seconds"},
        {{"plain_multi_.csv", "--threshold", "x"}, "--threshold needs a positive number"},
        // Beyond the range, not read as a hold of 0 s.
        {{"plain_multi_.csv", "--hold", "1e300"},
         "--hold needs a positive number of seconds, at most 10000000"},
        {{"plain_multi_.csv", "--threshold", "inf"},
         "--threshold needs a positive number of noise SDs, at most 1000"},
        {{"plain_multi_.csv", "--hold", "60"}, "never hold still for 60 s"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = run_cli(QStringList{"steps"} + c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
        EXPECT_TRUE(r.out.isEmpty());
    }
}
