#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <random>

#include "core/constants.h"
#include "dataView/csvFixtures.h"
#include "dataView/sweepFixtures.h"
#include "data_view/dataViewWindow.h"
#include "data_view/navigationToolbar.h"
#include "sweep_data/plotSweepSpline.h"
#include "ui/mainWindow.h"

// The viewer, its figure toolbar and the sweep tool as real windows offscreen, on files
// written by the logging and instrument-file code.

namespace {

// Closes every message box left open and returns the text of the last one.
QString close_boxes() {
    QString text;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            text = box->text();
            box->close();
        }
    QApplication::processEvents();
    return text;
}

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        QDir().mkpath(QString::fromStdString(Constants::csv_export_path));
        QDir().mkpath(QString::fromStdString(Constants::paths().sweep_data_path));
    }
    void TearDown() override {
        close_boxes();
        QDir::setCurrent(previous);
    }
    QString previous;
    QTemporaryDir dir;
};

// A mass-loading run for the README's picture: steps down in frequency and up in dissipation
// after 300 s, overtones scaled by their number, with a little noise.
QString realistic_run() {
    std::mt19937 noise(7);
    std::normal_distribution<double> gauss(0, 1);
    for (int r = 0; r < 400; ++r) {
        const double t = 1.5 * r;
        const double load = 1 / (1 + std::exp(-(t - 300) / 20));
        std::array<double, 5> F{}, D{};
        for (int n = 0; n < 5; ++n) {
            F[n] = 5e6 * (2 * n + 1) - 12 * (2 * n + 1) * load + 0.4 * gauss(noise);
            D[n] = 1e-5 + (3 - 0.4 * n) * 1e-6 * load + 2e-8 * gauss(noise);
        }
        FileStorage::CSVsave_Multi("2024-May-02_10-15-00_multi_", Constants::csv_export_path, t,
                                   25.0, F, D);
    }
    return "logged_data/2024-May-02_10-15-00_multi_.csv";
}

QString plain_lines(const std::vector<std::string>& lines) {
    QStringList out;
    for (const auto& line : lines)
        out << QString::fromStdString(line);
    return out.join('\n');
}

TEST_F(ViewerTest, LoadPlotAndProcessAFile) {
    DataViewWindow viewer;
    viewer.show();
    EXPECT_EQ(viewer.windowTitle(), "VELMORA DATA VIEW V-01-dev");
    EXPECT_EQ(viewer.ui.time_initial->maximum(), 1000000);
    EXPECT_EQ(viewer.ui.time_final_stop->maximum(), 1000000000);
    EXPECT_TRUE(viewer.filename_csv.isEmpty());

    viewer.filename_csv = QString::fromStdString(csv_fixtures::every_sample_5MHz());
    QTest::mouseClick(viewer.ui.pushButton, Qt::LeftButton);
    EXPECT_TRUE(viewer.last_error().isEmpty()) << viewer.last_error().toStdString();
    ASSERT_EQ(viewer.f_0.size(), 6u);
    EXPECT_DOUBLE_EQ(viewer.f_4[3], 20);

    const struct {
        PlotCanvasWidget* canvas;
        const char* names[5];
        const char* y;
        const char* title;
    } plots[] = {
        {viewer.ui.PlotCanvasWidget,
         {"F_0", "F_3", "F_5", "F_7", "F_9"},
         "Frequency shift (Hz)",
         "Frequency Data"},
        {viewer.ui.PlotCanvasWidget_D,
         {"D_0", "D_3", "D_5", "D_7", "D_9"},
         "Dissipation shift",
         "Dissipation Data"},
    };
    const char* colours[] = {"#df0101", "#3c3c3c", "#01df01", "#01a9db", "#7401df"};
    for (const auto& p : plots) {
        QCustomPlot* c = p.canvas->canvas;
        ASSERT_EQ(c->graphCount(), 5);
        for (int n = 0; n < 5; ++n) {
            EXPECT_EQ(c->graph(n)->name(), p.names[n]);
            EXPECT_EQ(c->graph(n)->pen().color().name(), colours[n]);
            EXPECT_DOUBLE_EQ(c->graph(n)->pen().widthF(), 0.8);
            EXPECT_EQ(c->graph(n)->dataCount(), 6);
        }
        EXPECT_EQ(p.canvas->axes->axis(QCPAxis::atBottom)->label(), "Relative Time (sec)");
        EXPECT_EQ(p.canvas->axes->axis(QCPAxis::atLeft)->label(), p.y);
        EXPECT_EQ(p.canvas->title->text(), p.title);
        EXPECT_TRUE(c->legend->visible());
    }

    viewer.ui.time_initial_stop->setValue(3);
    viewer.ui.time_final->setValue(3);
    viewer.ui.time_final_stop->setValue(100);
    QTest::mouseClick(viewer.ui.process_btn, Qt::LeftButton);
    const auto report =
        interval_stats::process(*multiscan_csv::load(viewer.filename_csv.toStdString()),
                                interval_stats::Times{0, 3, 3, 100});
    EXPECT_EQ(viewer.ui.textEdit->toPlainText().toStdString(),
              plain_lines(interval_stats::output_lines(*report)).toStdString());
    EXPECT_TRUE(viewer.ui.textEdit->toPlainText().startsWith(
        "Frequency Hadamard variance initial state  \nFundamental  = 1.27"));

    if (const char* folder = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        viewer.filename_csv = realistic_run();
        viewer.update_graph();
        viewer.ui.time_initial->setValue(30);
        viewer.ui.time_initial_stop->setValue(200);
        viewer.ui.time_final->setValue(420);
        viewer.ui.time_final_stop->setValue(590);
        viewer.process_data();
        QTest::qWait(200);
        viewer.grab().save(QString(folder) + "/screenshot-viewer.png");
    }
}

// Each failure shows its message and leaves the series, the plots and the output box.
TEST_F(ViewerTest, FailuresKeepWhatWasLoaded) {
    DataViewWindow viewer;
    viewer.show();
    QTest::mouseClick(viewer.ui.process_btn, Qt::LeftButton);
    EXPECT_TRUE(viewer.last_error().contains("No data loaded yet"));
    EXPECT_TRUE(close_boxes().contains("No data loaded yet"));
    QTest::mouseClick(viewer.ui.pushButton, Qt::LeftButton);
    EXPECT_TRUE(close_boxes().contains("No data file chosen yet"));

    const QString good = QString::fromStdString(csv_fixtures::every_sample_5MHz());
    viewer.filename_csv = good;
    viewer.update_graph();
    viewer.ui.time_initial_stop->setValue(3);
    viewer.ui.time_final->setValue(3);
    viewer.ui.time_final_stop->setValue(100);
    viewer.process_data();
    const QString output = viewer.ui.textEdit->toPlainText();
    const std::vector<double> f_0 = viewer.f_0;
    const QCPRange range = viewer.ui.PlotCanvasWidget->axes->axis(QCPAxis::atLeft)->range();

    FileStorage::CSVsave("single_run", Constants::csv_export_path, 0, 25, 5e6, 1e-5);
    const struct {
        QString file;
        QString says;
    } bad_files[] = {
        {"logged_data/single_run.csv", "does not end in the overtone"},
        {"logged_data/missing.csv", "cannot be opened"},
    };
    for (const auto& bad : bad_files) {
        viewer.filename_csv = bad.file;
        QTest::mouseClick(viewer.ui.pushButton, Qt::LeftButton);
        EXPECT_TRUE(close_boxes().contains(bad.says)) << bad.file.toStdString();
        EXPECT_EQ(viewer.f_0, f_0);
        EXPECT_EQ(viewer.ui.PlotCanvasWidget->canvas->graph(0)->dataCount(), 6);
        EXPECT_EQ(viewer.ui.PlotCanvasWidget->axes->axis(QCPAxis::atLeft)->range(), range);
    }
    // PROCESS still works on the series loaded last, and an empty interval changes nothing.
    viewer.process_data();
    EXPECT_EQ(viewer.ui.textEdit->toPlainText(), output);
    viewer.ui.time_initial_stop->setValue(0);
    viewer.ui.textEdit->setPlainText("typed by the user");
    viewer.process_data();
    EXPECT_TRUE(close_boxes().contains("The initial state holds no rows"));
    EXPECT_EQ(viewer.ui.textEdit->toPlainText(), "typed by the user");
}

TEST_F(ViewerTest, ToolbarHistoryAndSavedFigures) {
    DataViewWindow viewer;
    viewer.resize(957, 894);
    viewer.show();
    viewer.filename_csv = QString::fromStdString(csv_fixtures::every_sample_5MHz());
    viewer.update_graph();
    NavigationToolbar* bar = viewer.toolbar_F;
    QCPAxis* x = viewer.ui.PlotCanvasWidget->axes->axis(QCPAxis::atBottom);
    const QCPRange home = x->range();

    bar->set_zoom(true);
    const QRect area = viewer.ui.PlotCanvasWidget->axes->rect();
    bar->zoom_to(QRect(area.center() - QPoint(40, 30), area.center() + QPoint(40, 30)));
    const QCPRange zoomed = x->range();
    EXPECT_LT(zoomed.size(), home.size() / 2);
    EXPECT_EQ(bar->view_count(), 2u);
    bar->back();
    EXPECT_EQ(x->range(), home);
    bar->forward();
    EXPECT_EQ(x->range(), zoomed);
    bar->home();
    EXPECT_EQ(x->range(), home);
    bar->back(); // Home was a step of its own
    EXPECT_EQ(x->range(), zoomed);
    EXPECT_FALSE(bar->action_pan->isChecked());
    bar->set_pan(true);
    EXPECT_FALSE(bar->action_zoom->isChecked());

    QStringList formats = {"png", "pdf"};
    if (NavigationToolbar::svg_supported())
        formats << "svg";
    for (const QString& format : formats) {
        const QString path = dir.filePath("figure." + format);
        EXPECT_TRUE(bar->save_figure(path)) << format.toStdString();
        EXPECT_GT(QFileInfo(path).size(), 500) << format.toStdString();
    }
}

class SweepToolTest : public ViewerTest {
protected:
    void SetUp() override {
        ViewerTest::SetUp();
        sweep_fixtures::write_peaks({5e6, 15e6, 25e6, 35e6, 45e6});
        sweep_fixtures::write_calibration(Constants::csv_calibration_path, 0.0);
        for (int n = 0; n < 5; ++n)
            sweep_fixtures::write_sweep(n, 5e6 * (2 * n + 1) - 1000, 1001, [n](int k) {
                return -1e-5 * double(k - 300 - 100 * n) * double(k - 300 - 100 * n);
            });
    }
};

TEST_F(SweepToolTest, FigureWindowsOfSixPanels) {
    SweepFigureWindow* first = plot_sweep_spline::script();
    ASSERT_NE(first, nullptr);
    SweepFigureWindow* second = plot_sweep_spline::script();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->isVisible() && second->isVisible());
    EXPECT_EQ(first->canvas->axisRects().size(), 6);
    for (int n = 0; n < 5; ++n) {
        QCPAxisRect* panel = first->panels[n];
        const auto graphs = panel->graphs();
        ASSERT_EQ(graphs.size(), 3);
        EXPECT_EQ(graphs[0]->lineStyle(), QCPGraph::lsNone);
        EXPECT_EQ(graphs[0]->dataCount(), 1001);
        EXPECT_EQ(graphs[0]->scatterStyle().brush().color().name(),
                  QString::fromStdString(Constants::plot_color_multi[n]).toLower());
        EXPECT_EQ(graphs[1]->pen().color(), QColor(Qt::black));
        EXPECT_EQ(graphs[1]->dataCount(), 1000);
        EXPECT_EQ(graphs[2]->scatterStyle().shape(), QCPScatterStyle::ssCross);
        EXPECT_EQ(graphs[2]->dataCount(), 3);
        EXPECT_EQ(panel->axis(QCPAxis::atBottom)->numberFormat(), "eb");
        EXPECT_EQ(panel->axis(QCPAxis::atBottom)->label(), "Frequency (Hz)");
        EXPECT_EQ(panel->axis(QCPAxis::atLeft)->label(), "Amplitude (dB)");
    }
    for (QCPAxis* axis : first->panels[5]->axes())
        EXPECT_FALSE(axis->visible());
    EXPECT_TRUE(first->testAttribute(Qt::WA_DeleteOnClose));
    first->close();
    second->close();

    if (const char* folder = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        // Resonances of falling height and growing width over a sloped baseline, with noise.
        std::mt19937 noise(3);
        std::normal_distribution<double> gauss(0, 0.02);
        for (int n = 0; n < 5; ++n)
            sweep_fixtures::write_sweep(n, 5e6 * (2 * n + 1) - 12000, 18001, [&, n](int k) {
                const double x = (k - 12000.0 + 150 * n) / (900.0 + 250 * n);
                return 6.0 / (1 + n * 0.4) / (1 + x * x) - 0.5 + gauss(noise);
            });
        SweepFigureWindow* shown = plot_sweep_spline::script();
        ASSERT_NE(shown, nullptr);
        QTest::qWait(200);
        shown->grab().save(QString(folder) + "/screenshot-sweeps.png");
        shown->close();
    }
}

TEST_F(SweepToolTest, MissingFilesAreReportedAndTheMainWindowCarriesOn) {
    ASSERT_TRUE(QFile::remove("Velmora/sweep_data/7.txt"));
    MainWindow window;
    window.show();
    QTest::mouseClick(window.ui.logData_btn, Qt::LeftButton);
    EXPECT_TRUE(window.window_pro->isVisible());
    EXPECT_EQ(window.window_pro->parent(), nullptr);
    QTest::mouseClick(window.ui.rawData_btn, Qt::LeftButton);
    EXPECT_FALSE(window.window_pro->isVisible());
    EXPECT_TRUE(close_boxes().contains("Velmora/sweep_data/7.txt"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.ui.pButton_Start->isEnabled());

    sweep_fixtures::write_sweep(3, 35e6, 1001, [](int) { return 0.0; });
    QTest::mouseClick(window.ui.rawData_btn, Qt::LeftButton);
    SweepFigureWindow* figure = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<SweepFigureWindow*>(w); f && f->isVisible())
            figure = f;
    ASSERT_NE(figure, nullptr);
    figure->close();
}

} // namespace
