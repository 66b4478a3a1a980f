#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QTableWidget>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <random>

#include "base/constants.h"
#include "common/fileStorage.h"
#include "data_view/dataViewWindow.h"
#include "data_view/intervalBands.h"
#include "data_view/navigationToolbar.h"
#include "data_view/resultTabs.h"
#include "data_view/stabilityPanel.h"
#include "data_view/statisticsPanel.h"
#include "tempDir.h"

// The viewer's intervals on the plots and its Statistics and Stability tabs, in the real
// window offscreen, against the real velmora-cli.

namespace {

// f_n(t) for overtone index i at row r, time t.
using Shape = std::function<double(int i, int r, double t)>;

// The legacy D of overtone index i is 1e-5 (i + 1) unless `d` gives it.
QString write_run(const char* name, int rows, double spacing, const Shape& f, const Shape& d = {}) {
    QDir().mkpath(QString::fromStdString(Constants::csv_export_path));
    for (int r = 0; r < rows; ++r) {
        const double t = spacing * r;
        std::array<double, 5> F{}, D{};
        for (int i = 0; i < 5; ++i) {
            F[i] = f(i, r, t);
            D[i] = d ? d(i, r, t) : 1e-5 * (i + 1);
        }
        EXPECT_TRUE(FileStorage::CSVsave_Multi(name, Constants::csv_export_path, t, 25, F, D));
    }
    return QString::fromStdString(Constants::csv_export_path + "/" + name + ".csv");
}

// A film arriving after 300 s: f_n falls by 12 n Hz and the bands widen, with noise and a
// slow drift.
QString film_run() {
    std::mt19937 noise(11);
    std::normal_distribution<double> gauss(0, 0.3);
    const auto load = [](double t) { return 1 / (1 + std::exp(-(t - 300) / 20)); };
    return write_run(
        "film_multi_", 400, 1.5,
        [&](int i, int, double t) {
            const int n = 2 * i + 1;
            return 5e6 * n - 12.0 * n * load(t) + 0.4 * t / 3600 + gauss(noise);
        },
        [&](int i, int, double t) {
            return 1e-5 * (i + 1) + (3 - 0.4 * i) * 1e-6 * load(t) + 2e-8 * gauss(noise);
        });
}

QByteArray cli_stats_json(const QString& file, const QStringList& intervals) {
    QProcess p;
    p.start(QString(VELMORA_BIN_DIR) + "/velmora-cli",
            QStringList{"stats", file, "--json"} + intervals);
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    return p.readAllStandardOutput();
}

QByteArray read_all(const QString& path) {
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

void set_intervals(DataViewWindow& viewer, double a, double b, double c, double d) {
    viewer.ui.time_initial->setValue(a);
    viewer.ui.time_initial_stop->setValue(b);
    viewer.ui.time_final->setValue(c);
    viewer.ui.time_final_stop->setValue(d);
}

} // namespace

// The Statistics tab gives the numbers of `velmora-cli stats --json` for the same file and
// intervals: its JSON is the command's text, its CSV the same numbers; a change of interval
// after PROCESS follows.
TEST(ViewerResults, StatisticsEqualTheCommandLine) {
    TempWorkingDir dir;
    const QString run = film_run();
    // The metadata file states the crystal: both must read it.
    QFile meta("logged_data/film_multi_.json");
    ASSERT_TRUE(meta.open(QIODevice::WriteOnly));
    meta.write(R"({"crystal":{"nominal_frequency_hz":5000000}})");
    meta.close();

    DataViewWindow viewer;
    viewer.show();
    EXPECT_EQ(viewer.results->tabText(0), "Output");
    EXPECT_EQ(viewer.results->widget(0), viewer.ui.textEdit);
    EXPECT_EQ(viewer.results->tabText(1), "Statistics");
    EXPECT_EQ(viewer.results->tabText(2), "Stability");
    viewer.filename_csv = run;
    viewer.update_graph();
    set_intervals(viewer, 30.5, 200.25, 420, 590);
    EXPECT_FALSE(viewer.results->statistics->report()); // PROCESS fills it
    QTest::mouseClick(viewer.ui.process_btn, Qt::LeftButton);
    StatisticsPanel* panel = viewer.results->statistics;
    ASSERT_TRUE(panel->report());

    const QByteArray cli =
        cli_stats_json(run, {"--initial", "30.5", "200.25", "--final", "420", "590"});
    ASSERT_TRUE(panel->save("stats.json"));
    EXPECT_EQ(read_all("stats.json"), cli);
    EXPECT_TRUE(cli.contains("\"metadata\""));

    // Every CSV field is the JSON's number.
    ASSERT_TRUE(panel->save("stats.csv"));
    QList<QByteArray> lines = read_all("stats.csv").split('\n');
    EXPECT_EQ(lines.takeLast(), "");
    const QList<QByteArray> header = lines.takeFirst().split(',');
    const QJsonArray overtones = QJsonDocument::fromJson(cli)["overtones"].toArray();
    ASSERT_EQ(lines.size(), overtones.size());
    for (int o = 0; o < overtones.size(); ++o) {
        const QJsonObject expected = overtones[o].toObject();
        const QList<QByteArray> fields = lines[o].split(',');
        ASSERT_EQ(fields.size(), header.size());
        for (int c = 0; c < header.size(); ++c) {
            QString name = header[c];
            QJsonValue value = expected[name];
            for (const QString part : {"initial", "final"}) // initial_sd_f_hz: initial.sd_f_hz
                if (name.startsWith(part + "_"))
                    value = expected[part].toObject()[name.mid(part.size() + 1)];
            SCOPED_TRACE(name.toStdString() + " of overtone " + fields[0].toStdString());
            ASSERT_TRUE(value.isDouble());
            EXPECT_EQ(fields[c].toDouble(), value.toDouble());
        }
    }
    EXPECT_EQ(panel->table->columnCount(), 5);
    EXPECT_EQ(panel->table->item(9, 1)->text(), // Δf/n of the 3rd overtone
              QString::number(overtones[1].toObject()["delta_f_over_n_hz"].toDouble(), 'f', 3));
    QTest::mouseClick(panel->copy_btn, Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), panel->csv_text());

    // A new final interval is reported without another PROCESS.
    viewer.ui.time_final->setValue(330.75);
    ASSERT_TRUE(panel->save("later.json"));
    EXPECT_EQ(read_all("later.json"),
              cli_stats_json(run, {"--initial", "30.5", "200.25", "--final", "330.75", "590"}));
    // Plotting a file again empties the tabs until the next PROCESS.
    viewer.update_graph();
    viewer.ui.time_final->setValue(400);
    EXPECT_FALSE(panel->report());
    EXPECT_FALSE(viewer.results->stability->figures());
}

// Spin boxes and bands show the same intervals on both plots; with "Drag sets: final" a drag
// across a plot sets the final interval, and Pan or Zoom end that mode.
TEST(ViewerResults, BandsFollowTheBoxesAndADragSetsAnInterval) {
    TempWorkingDir dir;
    DataViewWindow viewer;
    viewer.resize(1200, 900);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    viewer.filename_csv = film_run();
    viewer.update_graph();
    set_intervals(viewer, 30, 200.5, 420, 590);
    QTest::mouseClick(viewer.ui.process_btn, Qt::LeftButton);
    IntervalBands* bands = viewer.bands;
    const auto band_is = [&](IntervalBands::Which which, double start, double stop) {
        for (std::size_t plot = 0; plot < 2; ++plot) {
            const QCPItemRect* band = bands->band(plot, which);
            EXPECT_DOUBLE_EQ(band->topLeft->coords().x(), start) << plot;
            EXPECT_DOUBLE_EQ(band->bottomRight->coords().x(), stop) << plot;
        }
    };
    band_is(IntervalBands::kInitial, 30, 200.5);
    band_is(IntervalBands::kFinal, 420, 590);

    QComboBox* mode = viewer.findChild<QComboBox*>("drag_mode");
    ASSERT_NE(mode, nullptr);
    viewer.toolbar_F->set_pan(true);
    mode->setCurrentIndex(IntervalBands::kFinal);
    EXPECT_FALSE(viewer.toolbar_F->action_pan->isChecked());

    PlotCanvasWidget* plot = viewer.ui.PlotCanvasWidget_D;
    QCPAxis* x = plot->axes->axis(QCPAxis::atBottom);
    const int y = plot->axes->rect().center().y();
    const QPoint from(int(x->coordToPixel(100)), y), to(int(x->coordToPixel(250)), y);
    const double range_before = x->range().size();
    QTest::mousePress(plot->canvas, Qt::LeftButton, Qt::NoModifier, to);
    QTest::mouseMove(plot->canvas, from);
    QTest::mouseRelease(plot->canvas, Qt::LeftButton, Qt::NoModifier, from);
    const double pixel = range_before / plot->axes->width();
    EXPECT_NEAR(viewer.ui.time_final->value(), 100, pixel);
    EXPECT_NEAR(viewer.ui.time_final_stop->value(), 250, pixel);
    EXPECT_EQ(viewer.ui.time_initial->value(), 30);
    EXPECT_EQ(x->range().size(), range_before); // no pan or zoom meanwhile
    band_is(IntervalBands::kFinal, viewer.ui.time_final->value(),
            viewer.ui.time_final_stop->value());
    // The statistics follow: rows 1.5 s apart in the dragged interval.
    const auto& report = viewer.results->statistics->report();
    ASSERT_TRUE(report);
    EXPECT_NEAR(double(report->report.overtones[0].final.rows), 150 / 1.5, 1.5);

    // Zoom ends the mode; a drag then sets nothing.
    viewer.toolbar_F->set_zoom(true);
    EXPECT_EQ(mode->currentIndex(), IntervalBands::kNone);
    viewer.toolbar_F->set_zoom(false);
    const double stop = viewer.ui.time_final_stop->value();
    QTest::mousePress(plot->canvas, Qt::LeftButton, Qt::NoModifier, from);
    QTest::mouseRelease(plot->canvas, Qt::LeftButton, Qt::NoModifier, to);
    EXPECT_EQ(viewer.ui.time_final_stop->value(), stop);
}

// Over 0 to 8 s, one row a second: Δf_3/3 alternates ±0.5 Hz, five up and four down (mean
// 0.5/9, SD sqrt(0.25 - (0.5/9)^2) Hz, times 17.68 ng/cm² per Hz; ADEV sqrt(1/2) Hz at 1 s,
// 0 for windows of an even number of rows);
// Δf_5/5 rises 7.2 Hz/h (ADEV 0.002 τ / sqrt(2) Hz).
TEST(ViewerResults, StabilityOfAGeneratedSeries) {
    TempWorkingDir dir;
    DataViewWindow viewer;
    viewer.show();
    viewer.filename_csv = write_run("steady_multi_", 12, 1.0, [](int i, int r, double t) {
        const int n = 2 * i + 1;
        const double wobble = n == 3 ? (r % 2 ? -0.5 : 0.5) : 0;
        const double ramp = n == 5 ? 0.002 * t : 0;
        return 5e6 * n + n * (wobble + ramp);
    });
    viewer.update_graph();
    set_intervals(viewer, 0, 8, 9, 11);
    viewer.process_data();
    StabilityPanel* panel = viewer.results->stability;
    ASSERT_TRUE(panel->figures());

    const struct {
        int n;
        double sd, mass, drift;
        std::vector<double> adev;
    } cases[] = {
        {3,
         std::sqrt(0.25 - 1.0 / 324),
         std::sqrt(0.25 - 1.0 / 324) * 17.68,
         NAN,
         {std::sqrt(0.5), 0, 0}},
        {5,
         0.002 * std::sqrt(60.0 / 9),
         0.002 * std::sqrt(60.0 / 9) * 17.68,
         7.2,
         {0.002 / std::sqrt(2.0), 0.004 / std::sqrt(2.0), 0.008 / std::sqrt(2.0)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.n);
        panel->overtone_box->setCurrentIndex(panel->overtone_box->findData(c.n));
        const auto& f = *panel->figures();
        EXPECT_EQ(f.n, c.n);
        EXPECT_EQ(f.rows, 9u);
        EXPECT_NEAR(f.sd_hz, c.sd, 1e-9);
        EXPECT_NEAR(f.mass_resolution_ng_cm2, c.mass, 1e-6);
        if (!std::isnan(c.drift)) {
            EXPECT_NEAR(f.drift_hz_per_h, c.drift, 1e-6);
            EXPECT_TRUE(panel->figures_label->text().contains("Drift of Δf/n: 7.200 Hz/h"))
                << panel->figures_label->text().toStdString();
        }
        EXPECT_EQ(f.allan.tau, (std::vector<double>{1, 2, 4}));
        ASSERT_EQ(f.allan.adev.size(), c.adev.size());
        for (std::size_t k = 0; k < c.adev.size(); ++k)
            EXPECT_NEAR(f.allan.adev[k], c.adev[k], 1e-9) << k;
        // The plot shows every overtone's curve on log-log axes, the chosen one bold.
        EXPECT_EQ(panel->plot->canvas->graphCount(), 5);
        QCPGraph* curve = panel->curve_of(c.n);
        ASSERT_TRUE(curve);
        EXPECT_GT(curve->pen().widthF(), panel->curve_of(1)->pen().widthF());
        ASSERT_EQ(curve->dataCount(), 3);
        EXPECT_DOUBLE_EQ(curve->data()->at(2)->key, 4);
        EXPECT_DOUBLE_EQ(curve->data()->at(2)->value, f.allan.adev[2]);
        EXPECT_EQ(panel->plot->axes->axis(QCPAxis::atLeft)->scaleType(), QCPAxis::stLogarithmic);
    }
    EXPECT_TRUE(panel->figures_label->text().contains("Mass resolution: 0.09 ng/cm²"))
        << panel->figures_label->text().toStdString();
    // The final interval (9 to 11 s) is three rows of the ramp.
    panel->interval_box->setCurrentIndex(1);
    EXPECT_EQ(panel->figures()->rows, 3u);
    EXPECT_TRUE(panel->figures_label->text().startsWith("Final interval\n9 to 11 s"))
        << panel->figures_label->text().toStdString();
}
