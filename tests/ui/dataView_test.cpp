/*
 * Drives the data viewer, its toolbars and the sweep figure windows on small files whose expected
 * values can be worked out by hand. The base fixture gives each test its own temporary working
 * directory and default view settings, because file paths are relative and the choices persist
 * between windows. Tests usually write a CSV, set filename_csv in place of the file dialog, load
 * it, and then read series, axes and curves straight from the widgets. The viewer's message boxes
 * do not block, so a test collects them with close_boxes() after the action that caused them. The
 * sweep tests add peak, calibration and sweep files on top of the same fixture.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QSettings>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <random>

#include "base/constants.h"
#include "dataView/csvFixtures.h"
#include "dataView/handCsv.h"
#include "dataView/sweepFixtures.h"
#include "data_stats/sweepsTable.h"
#include "data_view/dataViewWindow.h"
#include "data_view/navigationToolbar.h"
#include "sweep_data/plotSweepSpline.h"
#include "ui/mainWindow.h"

// The viewer, its figure toolbar and the sweep tool as real windows offscreen, on files
// written by the logging and instrument-file code.

namespace {

// Closes every message box left open and returns the text of the last one.
QString close_boxes() {
    // Stays empty when no box is open, so a contains() check on the result also proves that a box
    // was shown. With several open, which one counts as last depends on Qt's widget order, so
    // callers leave just one.
    QString text;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
            // The text is taken before close(), after which the box may no longer be there to ask.
            text = box->text();
            box->close();
        }
    QApplication::processEvents();
    return text;
}

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be read before the change of directory. The working directory belongs to the whole
        // process, and TearDown has to leave the temporary folder before its QTemporaryDir member
        // is destroyed and removes it.
        previous = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        QDir().mkpath(QString::fromStdString(Constants::csv_export_path));
        QDir().mkpath(QString::fromStdString(Constants::paths().sweep_data_path));
        // Each test starts from the viewer's default choices.
        QSettings("Velmora", QString::fromStdString(Constants::app_title)).remove("data_view");
    }
    void TearDown() override {
        // A test that stopped at a failed ASSERT may leave boxes open, which the next test's
        // close_boxes() would otherwise pick up.
        close_boxes();
        QDir::setCurrent(previous);
    }
    QString previous;
    QTemporaryDir dir;
};

// Joins without a trailing newline, which is the form toPlainText() gives the same lines in.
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
    // f_0 to f_4 are the shifts of overtones 1, 3, 5, 7 and 9, so this is the 9th's value in the
    // fourth row.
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
    // One list serves both panels, so an overtone has the same colour in each. QColor::name()
    // gives lower case, hence the spelling here.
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

    // time_initial is left alone, so the comparison with Times{0, 3, 3, 100} below also depends on
    // its default being 0.
    viewer.ui.time_initial_stop->setValue(3);
    viewer.ui.time_final->setValue(3);
    viewer.ui.time_final_stop->setValue(100);
    QTest::mouseClick(viewer.ui.process_btn, Qt::LeftButton);
    // The expected text comes from the same statistics code called directly on the file, which
    // checks that the window passes on its intervals and prints the result unchanged.
    const auto report =
        interval_stats::process(*multiscan_csv::load(viewer.filename_csv.toStdString()),
                                interval_stats::Times{0, 3, 3, 100});
    EXPECT_EQ(viewer.ui.textEdit->toPlainText().toStdString(),
              plain_lines(interval_stats::output_lines(*report)).toStdString());
    // A literal value as well, since a mistake in the shared statistics code would appear on both
    // sides of the comparison above. The two spaces before the line break belong to the format.
    EXPECT_TRUE(viewer.ui.textEdit->toPlainText().startsWith(
        "Frequency Hadamard variance initial state  \nFundamental  = 1.27"));
}

// Each failure shows its message and leaves the series, the plots and the output box.
TEST_F(ViewerTest, FailuresKeepWhatWasLoaded) {
    DataViewWindow viewer;
    viewer.show();
    // The click returns with its box still open, so the error can be read from the viewer first
    // and from the box afterwards.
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
    // The output, the series and the axis range are copied here while they are known to be good,
    // and compared after each failed load.
    const QString output = viewer.ui.textEdit->toPlainText();
    const std::vector<double> f_0 = viewer.f_0.values();
    const QCPRange range = viewer.ui.PlotCanvasWidget->axes->axis(QCPAxis::atLeft)->range();

    FileStorage::CSVsave("single_run", Constants::csv_export_path, 0, 25, 5e6, 1e-5);
    // Markup in a field is the file's text, shown as it is, never rendered.
    const std::string markup = "<h1 style=\"color:red\">Owned</h1><img src=\"/tmp/x.png\">";
    hand_csv::write("logged_data/markup_multi_.csv", hand_csv::multi_header() +
                                                         std::string("2026-12-15,10:00:00,0.5,") +
                                                         markup + ",5000000.0,1e-05\r\n");
    // One file is refused for its name, one because it does not exist and one for the content of a
    // field, so loading fails at three different stages.
    const struct {
        QString file;
        QString says;
    } bad_files[] = {
        {"logged_data/single_run.csv", "does not end in the overtone"},
        {"logged_data/missing.csv", "cannot be opened"},
        {"logged_data/markup_multi_.csv", QString::fromStdString("has \"" + markup + "\"")},
    };
    for (const auto& bad : bad_files) {
        viewer.filename_csv = bad.file;
        QTest::mouseClick(viewer.ui.pushButton, Qt::LeftButton);
        // The format has to be checked while the box is open: text() returns the markup unchanged
        // whether or not it is rendered, so the text from close_boxes() alone could not tell.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible())
                EXPECT_EQ(box->textFormat(), Qt::PlainText) << bad.file.toStdString();
        EXPECT_TRUE(close_boxes().contains(bad.says)) << bad.file.toStdString();
        EXPECT_EQ(viewer.f_0, f_0);
        EXPECT_EQ(viewer.ui.PlotCanvasWidget->canvas->graph(0)->dataCount(), 6);
        EXPECT_EQ(viewer.ui.PlotCanvasWidget->axes->axis(QCPAxis::atLeft)->range(), range);
    }
    // PROCESS still works on the series loaded last, and an empty interval changes nothing.
    viewer.process_data();
    EXPECT_EQ(viewer.ui.textEdit->toPlainText(), output);
    // With both ends at 0 the initial interval is empty.
    viewer.ui.time_initial_stop->setValue(0);
    // Replaced with different text, as rewriting the old output would otherwise look the same as
    // leaving the box alone.
    viewer.ui.textEdit->setPlainText("typed by the user");
    viewer.process_data();
    EXPECT_TRUE(close_boxes().contains("The initial state holds no rows"));
    EXPECT_EQ(viewer.ui.textEdit->toPlainText(), "typed by the user");
}

TEST_F(ViewerTest, ToolbarHistoryAndSavedFigures) {
    DataViewWindow viewer;
    // A fixed size keeps the 80 by 60 pixel zoom below well under half of the panel's width.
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
    // The two views are the one from before the zoom and the zoomed one. back() and forward() move
    // between them without adding any.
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
    // Pan and zoom exclude each other: zoom was switched on above, and switching pan on has to
    // release it.
    EXPECT_FALSE(bar->action_zoom->isChecked());

    QStringList formats = {"png", "pdf"};
    // SVG export depends on the Qt installation, so the format is tried only where it is
    // supported.
    if (NavigationToolbar::svg_supported())
        formats << "svg";
    for (const QString& format : formats) {
        const QString path = dir.filePath("figure." + format);
        EXPECT_TRUE(bar->save_figure(path)) << format.toStdString();
        // The size limit catches a file that was created but has nothing drawn in it.
        EXPECT_GT(QFileInfo(path).size(), 500) << format.toStdString();
    }
}

QVector<QString> graph_names(const PlotCanvasWidget* panel) {
    // The names come in graph order, so a name's position is also the index that drawn() takes.
    QVector<QString> names;
    for (int g = 0; g < panel->canvas->graphCount(); ++g)
        names << panel->canvas->graph(g)->name();
    return names;
}

// The value a panel's curve draws at row `row` of the file.
double drawn(const PlotCanvasWidget* panel, int graph, int row) {
    // The index counts the curve's own points and must be below its dataCount(). For fitted curves
    // these are the overtone's sweeps, not rows of the CSV, and a zoomed curve holds fewer points
    // than the file.
    return panel->canvas->graph(graph)->data()->at(row)->value;
}

void write_notes(const std::string& csv, const QByteArray& json) {
    // Swaps the last four characters for the notes' ending, so "a_multi_.csv" becomes
    // "a_multi_.json"; the name must end in a four-character extension. A failed ASSERT here
    // leaves only this helper, and the calling test goes on.
    QFile file(QString::fromStdString(csv.substr(0, csv.size() - 4) + ".json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(json);
}

// With the per-sweep results beside the CSV, the panels offer every sweep's fitted Δf_n/n, ΔD_n
// and ΔΓ_n against the initial interval; without them the fitted choices are not offered.
TEST_F(ViewerTest, FittedPanelsFromThePerSweepResultsBeside) {
    const std::string file = hand_csv::short_10MHz();
    DataViewWindow viewer;
    viewer.show();
    viewer.filename_csv = QString::fromStdString(file);
    viewer.update_graph();
    ViewChoices* choices = viewer.ui.view_choices;
    const auto offered = [](QComboBox* box, int item) {
        // A choice that is not offered stays in the list but is disabled, so item numbers are the
        // same with and without sweep results.
        return qobject_cast<QStandardItemModel*>(box->model())->item(item)->isEnabled();
    };
    // Checked before the table is written, so that the later checks show the choices being enabled
    // by the new file.
    EXPECT_FALSE(viewer.sweeps());
    EXPECT_FALSE(offered(choices->frequency_box, 3));
    EXPECT_FALSE(offered(choices->dissipation_box, 4));

    // The fundamental's third sweep failed; the 5th has two sweeps.
    const auto row = [](double t, int n, double f, double gamma, double d, bool ok) {
        // A failed fit keeps its row, with five nan fields and a 0 flag. A good one such as
        // row(0.5, 1, 10e6 - 2, 52, 10.4, true) holds 9999998, 52 and 10.4, each deviation as 0.1,
        // and the flag 1.
        const std::string fit =
            ok ? std::to_string(f) + ",0.1," + std::to_string(gamma) + ",0.1," + std::to_string(d)
               : "nan,nan,nan,nan,nan";
        return std::to_string(t) + ",2026-12-15T10:00:00.000+00:00," + std::to_string(n) + "," +
               fit + ",25," + (ok ? "1" : "0") + ",0.01,1e7,10\n";
    };
    // The stream is a temporary, closed at the end of this statement, so the table is complete on
    // disk when update_graph() looks for it.
    std::ofstream(sweeps_table::path_beside(file))
        << sweeps_table::header() << "\n"
        << row(0, 1, 10e6, 50, 10, true) << row(0, 5, 50e6, 100, 4, true)
        << row(0.5, 1, 10e6 - 2, 52, 10.4, true) << row(1.0, 1, 0, 0, 0, false)
        << row(1.25, 1, 10e6 - 8, 56, 11.2, true) << row(1.25, 5, 50e6 - 25, 110, 4.4, true);
    viewer.ui.time_initial->setValue(0);
    // From 0 to 0.6 s the interval takes in the fundamental's sweeps at 0 and 0.5 s, but only the
    // 5th's first one.
    viewer.ui.time_initial_stop->setValue(0.6);
    viewer.update_graph();
    ASSERT_TRUE(viewer.sweeps());
    EXPECT_TRUE(offered(choices->frequency_box, 3));

    PlotCanvasWidget* F = viewer.ui.PlotCanvasWidget;
    PlotCanvasWidget* D = viewer.ui.PlotCanvasWidget_D;
    choices->frequency_box->setCurrentIndex(3);
    EXPECT_EQ(F->axes->axis(QCPAxis::atLeft)->label(), "Δf_n/n, fit (Hz)");
    // The four points include the failed sweep, which keeps its place as nan so that the curve
    // breaks there.
    ASSERT_EQ(F->canvas->graph(0)->dataCount(), 4);
    // Against the mean of the initial interval's sweeps, 10 MHz - 1 Hz.
    EXPECT_NEAR(drawn(F, 0, 0), 1, 1e-6);
    EXPECT_TRUE(std::isnan(drawn(F, 0, 2))) << "a failed fit is a gap";
    // The last sweep is 8 Hz below 10 MHz and the reference 1 Hz below, which leaves -7.
    EXPECT_NEAR(drawn(F, 0, 3), -7, 1e-6);
    // (49999975 - 50000000) / 5 = -5; index 1 is the 5th's second sweep.
    EXPECT_NEAR(drawn(F, 1, 1), -5, 1e-6) << "the 5th, divided by n";
    const struct {
        int item;
        const char* label;
        double fundamental, fifth;
    } dissipation[] = {{3, "ΔD_n, fit (10⁻⁶)", 1.0, 0.4}, {4, "ΔΓ_n, fit (Hz)", 5, 10}};
    // The fundamental's references are the means 10.2 and 51, so 11.2 gives 1.0 and 56 gives 5.
    // The 5th has a single reference sweep: 4.4 - 4 = 0.4 and 110 - 100 = 10, neither divided by
    // n.
    for (const auto& c : dissipation) {
        SCOPED_TRACE(c.label);
        choices->dissipation_box->setCurrentIndex(c.item);
        EXPECT_EQ(D->axes->axis(QCPAxis::atLeft)->label(), c.label);
        EXPECT_NEAR(drawn(D, 0, 3), c.fundamental, 1e-6);
        EXPECT_NEAR(drawn(D, 1, 1), c.fifth, 1e-6);
    }
    // Another initial interval is another reference.
    viewer.ui.time_initial->setValue(1.2);
    viewer.ui.time_initial_stop->setValue(1.3);
    // Only the sweep at 1.25 s lies between 1.2 and 1.3 s, so the reference is 10 MHz - 8 Hz and
    // the first point is +8. The curve has to follow the interval without another update_graph().
    EXPECT_NEAR(drawn(F, 0, 0), 8, 1e-6);
}

// A curve and a legend entry for each overtone the file has, on both overtone panels, and
// only those overtones can be chosen.
TEST_F(ViewerTest, EveryKindOfFileShowsItsOvertones) {
    const struct {
        std::string file;
        QVector<QString> frequency, dissipation;
        int rows;
    } files[] = {
        {csv_fixtures::every_sample_5MHz(),
         {"F_0", "F_3", "F_5", "F_7", "F_9"},
         {"D_0", "D_3", "D_5", "D_7", "D_9"},
         6},
        {hand_csv::short_10MHz(), {"F_0", "F_3", "F_5"}, {"D_0", "D_3", "D_5"}, 2},
        {hand_csv::single("2026-Dec-15_10-00-00_5th Overtone.csv", 25e6), {"F_5"}, {"D_5"}, 3},
    };
    DataViewWindow viewer;
    viewer.show();
    // One viewer loads the files in turn, from five overtones to three to one, so a curve or
    // legend entry left over from the file before would show up in the counts.
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        viewer.filename_csv = QString::fromStdString(f.file);
        viewer.update_graph();
        ASSERT_TRUE(viewer.last_error().isEmpty()) << viewer.last_error().toStdString();
        EXPECT_EQ(graph_names(viewer.ui.PlotCanvasWidget), f.frequency);
        EXPECT_EQ(graph_names(viewer.ui.PlotCanvasWidget_D), f.dissipation);
        EXPECT_EQ(viewer.ui.PlotCanvasWidget->canvas->legend->itemCount(), f.frequency.size());
        EXPECT_EQ(viewer.ui.PlotCanvasWidget_D->canvas->legend->itemCount(), f.dissipation.size());
        // Box i stands for overtone 2i + 1, except that the fundamental is named F_0: box 4 goes
        // with F_9. Boxes of overtones the file lacks must be disabled.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(viewer.ui.view_choices->overtone_boxes[i]->isEnabled(),
                      f.frequency.contains(QString("F_%1").arg(i == 0 ? 0 : 2 * i + 1)))
                << i;
        QCustomPlot* t = viewer.ui.PlotCanvasWidget_T->canvas;
        ASSERT_EQ(t->graphCount(), 1);
        EXPECT_EQ(t->graph(0)->dataCount(), f.rows);
        EXPECT_EQ(viewer.ui.PlotCanvasWidget_T->axes->axis(QCPAxis::atLeft)->label(),
                  "Temperature (°C)");
    }
    // The single file's overtone fills its own slot of the shifts PROCESS reads.
    EXPECT_TRUE(std::isnan(viewer.f_0[0]));
    // Slot 2 belongs to the 5th even though it is the file's only overtone; the position in f_0 to
    // f_4 does not depend on what else the file has.
    EXPECT_DOUBLE_EQ(viewer.f_2[2], 0);
    EXPECT_EQ(drawn(viewer.ui.PlotCanvasWidget_T, 0, 1), 25);

    const struct {
        NavigationToolbar* bar;
        const char* says;
    } bars[] = {{viewer.toolbar_F, "Frequency:"},
                {viewer.toolbar_D, "Dissipation:"},
                {viewer.toolbar_T, "Temperature:"}};
    for (const auto& b : bars) {
        // A bar's first action holds its caption as a widget, so the label is reached through the
        // action and not by a name.
        auto* label = qobject_cast<QLabel*>(b.bar->widgetForAction(b.bar->actions().first()));
        ASSERT_NE(label, nullptr) << b.says;
        EXPECT_EQ(label->text(), b.says);
    }
    // Without the temperature panel the other two share its height, and the choice is kept.
    const int height = viewer.ui.PlotCanvasWidget->height();
    viewer.ui.view_choices->temperature_box->setChecked(false);
    // The layout redistributes the height only when events are processed; measured before that,
    // the panel would still have its old height.
    QApplication::processEvents();
    EXPECT_FALSE(viewer.ui.PlotCanvasWidget_T->isVisible() || viewer.toolbar_T->isVisible());
    EXPECT_GT(viewer.ui.PlotCanvasWidget->height(), height);
    // A newly made ViewChoices reads the stored settings, so this shows that the change was saved
    // at once and not only when the viewer closes.
    EXPECT_FALSE(ViewChoices().temperature_box->isChecked());
    viewer.ui.view_choices->temperature_box->setChecked(true);
    EXPECT_TRUE(viewer.ui.PlotCanvasWidget_T->isVisible());
}

// short_10MHz at 1.25 s against 0 s: the fundamental is 10 Hz lower with a band of 11 Hz
// instead of 10, the 5th 50 Hz lower with 33 Hz instead of 30.
//   ΔD_1 = 11 / 9999990 - 10 / 10^7 = 0.1000011e-6, ΔD_5 = 33 / 49999950 - 30 / (5 10^7)
//   = 0.06000066e-6; ΔΓ = half the band's change; mass = -C Δf_n / n with C = 4.42 ng/cm²/Hz
//   at 10 MHz and 17.68 at the 5 MHz the metadata states.
TEST_F(ViewerTest, PanelsShowTheChosenQuantities) {
    const std::string file = hand_csv::short_10MHz();
    DataViewWindow viewer;
    viewer.show();
    viewer.filename_csv = QString::fromStdString(file);
    viewer.update_graph();
    // The first two numbers are positions in the two choice boxes; the rest are the expected
    // labels and second-row values. In the mass row the 5th's 50 Hz is first divided by 5, so both
    // overtones give 4.42 × 10 = 44.2.
    const struct {
        int frequency, dissipation;
        const char *f_label, *d_label;
        double f_1, f_5, d_1, d_5;
    } cases[] = {
        {0, 0, "Frequency shift (Hz)", "Dissipation shift", -10, -50, 1, 3},
        {1, 1, "Δf_n/n (Hz)", "ΔD_n (10⁻⁶)", -10, -10, 0.1000011, 0.06000066},
        {2, 2, "Mass (ng/cm²)", "ΔΓ_n (Hz)", 44.2, 44.2, 0.5, 1.5},
    };
    PlotCanvasWidget* F = viewer.ui.PlotCanvasWidget;
    PlotCanvasWidget* D = viewer.ui.PlotCanvasWidget_D;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.f_label);
        viewer.ui.view_choices->frequency_box->setCurrentIndex(c.frequency);
        viewer.ui.view_choices->dissipation_box->setCurrentIndex(c.dissipation);
        EXPECT_EQ(F->axes->axis(QCPAxis::atLeft)->label(), c.f_label);
        EXPECT_EQ(D->axes->axis(QCPAxis::atLeft)->label(), c.d_label);
        EXPECT_NEAR(drawn(F, 0, 1), c.f_1, 1e-7);
        // The 5th is graph 2 and not 1, because the 3rd keeps its curve despite having no value in
        // this row.
        EXPECT_NEAR(drawn(F, 2, 1), c.f_5, 1e-7);
        EXPECT_NEAR(drawn(D, 0, 1), c.d_1, 1e-9);
        EXPECT_NEAR(drawn(D, 2, 1), c.d_5, 1e-9);
        EXPECT_TRUE(std::isnan(drawn(F, 1, 1))); // the 3rd has no value there
    }
    // The notes state another nominal frequency than the data suggest, and the stated one wins:
    // 17.68 × 10 Hz = 176.8. It takes effect when update_graph() reads the file again.
    write_notes(file, R"({"crystal": {"nominal_frequency_hz": 5000000}})");
    viewer.update_graph();
    EXPECT_NEAR(drawn(F, 0, 1), 176.8, 1e-7);

    // The choices are there in the next session.
    DataViewWindow next;
    // A second window starts from the last pair chosen in the loop, while the first is still open.
    EXPECT_EQ(next.ui.view_choices->frequency_box->currentIndex(), 2);
    EXPECT_EQ(next.ui.view_choices->dissipation_box->currentIndex(), 2);
}

TEST_F(ViewerTest, HiddenOvertonesAndTheirLegendEntries) {
    DataViewWindow viewer;
    viewer.resize(1200, 900);
    viewer.show();
    // The legend clicks below go by pixel position, so the window must have been shown and laid
    // out first.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    viewer.filename_csv = QString::fromStdString(csv_fixtures::every_sample_5MHz());
    viewer.update_graph();
    // Pairs the state on the frequency and the dissipation panel, since hiding an overtone has to
    // act on both at once.
    const auto visible = [&](int graph) {
        return std::make_pair(viewer.ui.PlotCanvasWidget->canvas->graph(graph)->visible(),
                              viewer.ui.PlotCanvasWidget_D->canvas->graph(graph)->visible());
    };
    viewer.ui.view_choices->overtone_boxes[1]->click();
    EXPECT_EQ(visible(1), std::make_pair(false, false));
    // The neighbouring overtone is checked too, so that hiding more than the one clicked would
    // fail.
    EXPECT_EQ(visible(2), std::make_pair(true, true));

    // A click on the 5th's legend entry hides it, a second shows it again.
    QCustomPlot* canvas = viewer.ui.PlotCanvasWidget->canvas;
    // The point is worked out once and used for both clicks, which works only if a hidden curve
    // keeps its entry in the same place in the legend.
    const QPoint entry = canvas->legend->itemWithPlottable(canvas->graph(2))->rect().center();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, entry);
    EXPECT_EQ(visible(2), std::make_pair(false, false));
    // The click on the legend must also clear the overtone's box, or the two controls would
    // disagree about what is shown.
    EXPECT_FALSE(viewer.ui.view_choices->overtone_boxes[2]->isChecked());
    QTest::mouseClick(canvas, Qt::LeftButton, {}, entry);
    EXPECT_EQ(visible(2), std::make_pair(true, true));

    // A new file keeps what is hidden.
    viewer.filename_csv = QString::fromStdString(hand_csv::short_10MHz());
    viewer.update_graph();
    // Index 1 is the 3rd overtone in this file as well, whose curves are the 1st, 3rd and 5th.
    EXPECT_EQ(visible(1), std::make_pair(false, false));
    DataViewWindow next;
    EXPECT_FALSE(next.ui.view_choices->overtone_boxes[1]->isChecked());
}

TEST_F(ViewerTest, FollowTakesInNewRowsAndKeepsAZoom) {
    DataViewWindow viewer;
    viewer.resize(957, 894);
    viewer.show();
    viewer.filename_csv = QString::fromStdString(csv_fixtures::every_sample_5MHz());
    viewer.update_graph();
    viewer.ui.view_choices->follow_box->setChecked(true);
    EXPECT_TRUE(viewer.follow_timer->isActive());
    // The interval is only checked here; the test calls follow_now() itself, so it needs no
    // waiting for the timer.
    EXPECT_EQ(viewer.follow_timer->interval(), 3000);

    const QRect area = viewer.ui.PlotCanvasWidget->axes->rect();
    // Only the frequency panel is zoomed. The other two stay unzoomed as the contrast for the
    // checks after new rows arrive.
    viewer.toolbar_F->zoom_to(
        QRect(area.center() - QPoint(40, 30), area.center() + QPoint(40, 30)));
    QCPAxis* zoomed_x = viewer.ui.PlotCanvasWidget->axes->axis(QCPAxis::atBottom);
    const QCPRange zoomed = zoomed_x->range();
    // Only what the zoom shows is drawn, with one row beyond each edge.
    EXPECT_LT(viewer.ui.PlotCanvasWidget->canvas->graph(0)->dataCount(), 6);

    viewer.follow_now(); // nothing new yet
    EXPECT_EQ(viewer.f_0.size(), 6u);
    // These rows are appended to the file already loaded, which takes the series from 6 to 8 rows.
    for (double t : {6.5, 7.5})
        FileStorage::CSVsave_Multi("every_multi_", Constants::csv_export_path, t, 26.0,
                                   {5000010, 15000010, 25000010, 35000010, 45000010},
                                   {1e-5, 1e-5, 1e-5, 1e-5, 1e-5});
    viewer.follow_now();
    EXPECT_EQ(viewer.f_0.size(), 8u);
    EXPECT_EQ(zoomed_x->range(), zoomed);
    // Following must neither add a step to the history nor clear it, so Back still leads out of
    // the zoom.
    EXPECT_EQ(viewer.toolbar_F->view_count(), 2u);
    for (PlotCanvasWidget* unzoomed :
         {viewer.ui.PlotCanvasWidget_D, viewer.ui.PlotCanvasWidget_T}) {
        // A panel without a zoom widens to reach the last new row at 7.5 s, and draws the whole
        // file.
        EXPECT_GE(unzoomed->axes->axis(QCPAxis::atBottom)->range().upper, 7.5);
        EXPECT_EQ(unzoomed->canvas->graph(0)->dataCount(), 8);
    }
    viewer.toolbar_F->home();
    // Home has to lead to the full range as it is now, not to the one stored before the new rows
    // came.
    EXPECT_GE(zoomed_x->range().upper, 7.5);
    viewer.ui.view_choices->follow_box->setChecked(false);
    EXPECT_FALSE(viewer.follow_timer->isActive());
}

// An overtone whose average fills only after a while has no values in the first rows;
// Follow takes it in when its first values arrive, beside the overtones already drawn.
TEST_F(ViewerTest, FollowTakesInAnOvertoneThatStartsLate) {
    const double nan = std::nan("");
    // Only the 9th's frequency varies; the other values stay constant, so their shifts are 0 in
    // each row.
    const auto write = [](double t, double f9) {
        FileStorage::CSVsave_Multi("late_multi_", Constants::csv_export_path, t, 25.0,
                                   {5e6, 15e6, 25e6, 35e6, f9}, {1e-5, 1e-5, 1e-5, 1e-5, 1e-5});
    };
    for (double t : {0.0, 1.0, 2.0})
        write(t, nan);
    DataViewWindow viewer;
    viewer.show();
    viewer.filename_csv = "logged_data/late_multi_.csv";
    viewer.update_graph();
    ASSERT_TRUE(viewer.last_error().isEmpty()) << viewer.last_error().toStdString();
    // With nothing but nan so far, the 9th counts as absent: its box is disabled and it gets no
    // curve.
    EXPECT_FALSE(viewer.ui.view_choices->overtone_boxes[4]->isEnabled());
    EXPECT_EQ(viewer.ui.PlotCanvasWidget->canvas->graphCount(), 4);

    // Writes 45 MHz - 27 Hz at 3 s and 45 MHz - 36 Hz at 4 s.
    for (double t : {3.0, 4.0})
        write(t, 45e6 - 9 * t);
    viewer.follow_now();
    EXPECT_TRUE(viewer.ui.view_choices->overtone_boxes[4]->isEnabled());
    ASSERT_EQ(viewer.ui.PlotCanvasWidget->canvas->graphCount(), 5);
    // The series still has an entry for each of the five rows: nan for the first three, then 0 and
    // -9.
    EXPECT_EQ(viewer.f_4.size(), 5u);
    EXPECT_TRUE(std::isnan(viewer.f_4[2]));
    EXPECT_DOUBLE_EQ(viewer.f_4[4], -9); // against its own first number
    EXPECT_DOUBLE_EQ(viewer.f_1[4], 0);
    // The last point is found from the curve's own count, so the check holds whether or not the
    // curve includes the rows without a value.
    QCPGraph* ninth = viewer.ui.PlotCanvasWidget->canvas->graph(4);
    EXPECT_EQ(drawn(viewer.ui.PlotCanvasWidget, 4, ninth->dataCount() - 1), -9);
}

TEST_F(ViewerTest, EventsAreMarkedOnEveryPanel) {
    const std::string file = csv_fixtures::every_sample_5MHz();
    // The events are placed by relative time in seconds, also when the axis shows clock time.
    write_notes(file, R"({"events": [{"time_s": 2.5, "label": "buffer"},
                                     {"time_s": 4.2, "label": "rinse"}]})");
    DataViewWindow viewer;
    viewer.show();
    viewer.filename_csv = QString::fromStdString(file);
    viewer.update_graph();
    // Both time axes are tried in one viewer, so the markers must move along with the axis and not
    // pile up when it is switched.
    for (int clock : {0, 1}) {
        viewer.ui.view_choices->time_box->setCurrentIndex(clock);
        for (PlotCanvasWidget* panel : {viewer.ui.PlotCanvasWidget, viewer.ui.PlotCanvasWidget_D,
                                        viewer.ui.PlotCanvasWidget_T}) {
            SCOPED_TRACE(panel->objectName().toStdString() + (clock ? " clock" : ""));
            QCustomPlot* c = panel->canvas;
            // The interval bands are items too; the markers are the lines and their labels.
            std::vector<QCPAbstractItem*> marks;
            // The items left after skipping the bands come in the order they were added: line and
            // label of the first event, then of the second. That gives the four marks and the
            // fixed indices below.
            for (int k = 0; k < c->itemCount(); ++k)
                if (!qobject_cast<QCPItemRect*>(c->item(k)))
                    marks.push_back(c->item(k));
            ASSERT_EQ(marks.size(), 4u);
            auto* line = qobject_cast<QCPItemStraightLine*>(marks[0]);
            auto* text = qobject_cast<QCPItemText*>(marks[1]);
            // The casts give null for an item of another kind, so this has to hold before either
            // pointer is used.
            ASSERT_TRUE(line && text);
            EXPECT_EQ(text->text(), "buffer");
            EXPECT_EQ(qobject_cast<QCPItemText*>(marks[3])->text(), "rinse");
            // 2.5 s is the third row's time, on either axis.
            EXPECT_DOUBLE_EQ(line->point1->coords().x(), c->graph(0)->data()->at(2)->key);
            EXPECT_DOUBLE_EQ(text->position->coords().x(), line->point1->coords().x());
        }
    }
    // The loop ends on choice 1, so the label is the one for clock time.
    EXPECT_EQ(viewer.ui.PlotCanvasWidget->axes->axis(QCPAxis::atBottom)->label(), "Clock time");
}

class SweepToolTest : public ViewerTest {
protected:
    void SetUp() override {
        // Must come first: it enters the temporary folder and makes the directories that the files
        // below are written into.
        ViewerTest::SetUp();
        sweep_fixtures::write_peaks({5e6, 15e6, 25e6, 35e6, 45e6});
        sweep_fixtures::write_calibration(Constants::csv_calibration_path, 0.0);
        for (int n = 0; n < 5; ++n)
            sweep_fixtures::write_sweep(n, 5e6 * (2 * n + 1) - 1000, 1001, [n](int k) {
                // A parabola with its top value 0 at sample 300 + 100n, so each overtone peaks
                // elsewhere, from 300 for the first to 700 for the last. For n = 0, sample 0 gives
                // -1e-5 × 300² = -0.9.
                return -1e-5 * double(k - 300 - 100 * n) * double(k - 300 - 100 * n);
            });
    }
};

TEST_F(SweepToolTest, FigureWindowsOfSixPanels) {
    SweepFigureWindow* first = plot_sweep_spline::script();
    ASSERT_NE(first, nullptr);
    // A second call opens a window of its own and leaves the first one open.
    SweepFigureWindow* second = plot_sweep_spline::script();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(first->isVisible() && second->isVisible());
    // Five overtones in a grid of six; the sixth panel is left over, and its axes are checked to
    // be hidden below.
    EXPECT_EQ(first->canvas->axisRects().size(), 6);
    for (int n = 0; n < 5; ++n) {
        QCPAxisRect* panel = first->panels[n];
        const auto graphs = panel->graphs();
        // Each panel stacks three graphs in a fixed order: the measured points without a line, a
        // black curve, and three crosses.
        ASSERT_EQ(graphs.size(), 3);
        EXPECT_EQ(graphs[0]->lineStyle(), QCPGraph::lsNone);
        EXPECT_EQ(graphs[0]->dataCount(), 1001);
        // QColor::name() is lower case, so the constant is brought to the same case before
        // comparing.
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
    // Closing also deletes the window, so neither pointer may be used after the calls below.
    EXPECT_TRUE(first->testAttribute(Qt::WA_DeleteOnClose));
    first->close();
    second->close();

    // Runs only when the variable names a folder. It writes a picture to look at and checks only
    // that the figure window was made.
    if (const char* folder = std::getenv("VELMORA_SCREENSHOT_DIR")) {
        // Resonances of falling height and growing width over a sloped baseline, with noise.
        std::mt19937 noise(3);
        std::normal_distribution<double> gauss(0, 0.02);
        // Overwrites the fixture's sweeps with longer ones of 18001 samples; script() reads them
        // when it is called below.
        for (int n = 0; n < 5; ++n)
            sweep_fixtures::write_sweep(n, 5e6 * (2 * n + 1) - 12000, 18001, [&, n](int k) {
                // The peak moves down 150 samples and widens by 250 per overtone: centre 12000 and
                // half width 900 for the first, 11400 and 1900 for the last. Without noise the
                // first reaches 6.0 - 0.5 = 5.5 and the last 6 / 2.6 - 0.5, about 1.8.
                const double x = (k - 12000.0 + 150 * n) / (900.0 + 250 * n);
                return 6.0 / (1 + n * 0.4) / (1 + x * x) - 0.5 + gauss(noise);
            });
        SweepFigureWindow* shown = plot_sweep_spline::script();
        ASSERT_NE(shown, nullptr);
        // Gives the event loop time to lay out and paint the window before it is grabbed.
        QTest::qWait(200);
        shown->grab().save(QString(folder) + "/screenshot-sweeps.png");
        shown->close();
    }
}

TEST_F(SweepToolTest, MissingFilesAreReportedAndTheMainWindowCarriesOn) {
    // This is the sweep written for n = 3, the 7th overtone. The other files remain, so the error
    // must name exactly this one.
    ASSERT_TRUE(QFile::remove("Velmora/sweep_data/7.txt"));
    MainWindow window;
    window.show();
    QTest::mouseClick(window.ui.logData_btn, Qt::LeftButton);
    EXPECT_TRUE(window.window_pro->isVisible());
    // Without a parent the viewer is a window of its own rather than part of the main window.
    EXPECT_EQ(window.window_pro->parent(), nullptr);
    QTest::mouseClick(window.ui.rawData_btn, Qt::LeftButton);
    // The viewer is hidden even though the sweep tool then fails for want of a file.
    EXPECT_FALSE(window.window_pro->isVisible());
    EXPECT_TRUE(close_boxes().contains("Velmora/sweep_data/7.txt"));
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.ui.pButton_Start->isEnabled());

    // Puts the 7th's file back as a flat line of zeros. It has no peak, and the figure must open
    // all the same.
    sweep_fixtures::write_sweep(3, 35e6, 1001, [](int) { return 0.0; });
    QTest::mouseClick(window.ui.rawData_btn, Qt::LeftButton);
    SweepFigureWindow* figure = nullptr;
    // The button hands back no pointer, so the new figure is looked for among the visible
    // top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* f = qobject_cast<SweepFigureWindow*>(w); f && f->isVisible())
            figure = f;
    ASSERT_NE(figure, nullptr);
    // The figure deletes itself on closing, so nothing is left for the test to free.
    figure->close();
}

} // namespace
