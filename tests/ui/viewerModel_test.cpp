#include <gtest/gtest.h>

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <cmath>
#include <cstdlib>

#include "dataView/filmRun.h"
#include "data_view/dataViewWindow.h"
#include "data_view/modelPanel.h"
#include "data_view/modelPlotsWindow.h"
#include "data_view/plotCanvasWidget.h"
#include "data_view/resultTabs.h"
#include "data_view/stepsPanel.h"
#include "tempDir.h"

// The viewer's Model and Steps tabs in the real window offscreen, on a run that grows a soft
// film in two steps (dρ 25 then 50 µg/cm²): what PROCESS solves and finds, what a change of
// solution or medium does, and a plateau made an interval.

namespace {

constexpr int kWaitMs = 30000;

// The viewer with the run loaded, the bare crystal as the initial interval, PROCESS pressed
// and both tabs done.
void process_film_run(DataViewWindow& viewer, const std::string& csv) {
    viewer.filename_csv = QString::fromStdString(csv);
    viewer.update_graph();
    viewer.ui.time_initial->setValue(0);
    viewer.ui.time_initial_stop->setValue(25);
    viewer.ui.time_final->setValue(65);
    viewer.ui.time_final_stop->setValue(85);
    QTest::mouseClick(viewer.ui.process_btn, Qt::LeftButton);
}

bool settled(const ResultTabs* tabs) {
    return QTest::qWaitFor([&] { return !tabs->model->solving() && !tabs->steps->finding(); },
                           kWaitMs);
}

// The mean of the line drawn over relative times [from, to], its gaps left out.
double drawn_mean(PlotCanvasWidget* plot, double from, double to) {
    const QCPGraph* line = model_plot::value_graph(plot);
    EXPECT_NE(line, nullptr);
    if (!line)
        return NAN;
    double sum = 0;
    int rows = 0;
    for (auto it = line->data()->findBegin(from); it != line->data()->findEnd(to); ++it)
        if (it->key >= from && it->key <= to && std::isfinite(it->value)) {
            sum += it->value;
            ++rows;
        }
    return sum / rows;
}

} // namespace

// PROCESS solves every row against the initial interval and finds the plateaus with their
// films; "Set as final" on a plateau puts its span in the final interval's boxes.
TEST(ViewerModel, ProcessSolvesTheRunAndFindsItsPlateaus) {
    TempWorkingDir dir;
    const std::string csv = film_run::write("film_multi_");
    DataViewWindow viewer;
    viewer.show();
    ResultTabs* tabs = viewer.results;
    ASSERT_EQ(tabs->tabText(3), "Model");
    ASSERT_EQ(tabs->tabText(4), "Steps");
    process_film_run(viewer, csv);
    ASSERT_TRUE(settled(tabs));

    ModelPanel* model = tabs->model;
    ASSERT_TRUE(model->series()) << model->message_label->text().toStdString();
    EXPECT_EQ(model->solution_box->currentText(), "3:5,3");
    // The solutions the run's overtones 1, 3 and 5 allow, then the other models.
    QStringList offered;
    for (int i = 0; i < model->solution_box->count(); ++i)
        offered << model->solution_box->itemText(i);
    EXPECT_EQ(offered, QStringList({"3:5,3", "1:3,1", "1:3,3", "1:5,1", "1:5,5", "3:5,5", "fit",
                                    "Voigt", "bulk"}));
    EXPECT_EQ(model->property_box->currentText(), "dρ (µg/cm²)");
    EXPECT_FALSE(model->density_box->isEnabled());
    EXPECT_NEAR(drawn_mean(model->plot, 35, 55), 25, 0.25);
    EXPECT_NEAR(drawn_mean(model->plot, 65, 85), 50, 0.5);
    // The band, the line, both markers (line and label each) and both intervals.
    EXPECT_EQ(model->plot->canvas->graphCount(), 3);
    EXPECT_EQ(model->plot->canvas->itemCount(), 6);
    EXPECT_EQ(model->frame().markers.size(), 2u);

    model->property_box->setCurrentIndex(2); // φ, from the same solution
    EXPECT_NEAR(drawn_mean(model->plot, 65, 85), 30, 1);
    EXPECT_EQ(model->plot->axes->axis(QCPAxis::atLeft)->label(), "φ (°)");
    EXPECT_EQ(model->plot->canvas->itemCount(), 6); // the last drawing's items, not added to

    StepsPanel* steps = tabs->steps;
    ASSERT_TRUE(steps->report()) << steps->status_label->text().toStdString();
    QTableWidget* table = steps->table;
    ASSERT_EQ(table->rowCount(), 5); // three plateaus, then two changes
    EXPECT_EQ(table->verticalHeaderItem(2)->text(), "Plateau 3");
    EXPECT_EQ(table->verticalHeaderItem(3)->text(), "Change 1");
    EXPECT_EQ(table->item(2, 1)->text(), "film B"); // the marker before it
    int drho_column = -1;
    for (int c = 0; c < table->columnCount(); ++c)
        if (table->horizontalHeaderItem(c)->text() == "dρ (µg/cm²)")
            drho_column = c;
    ASSERT_GE(drho_column, 0);
    EXPECT_EQ(table->horizontalHeaderItem(drho_column + 2)->text(), "φ (°)");
    EXPECT_EQ(table->item(0, drho_column)->text(), "reference");
    const auto value_in = [&](int row, int column) { // "49.999 ± 0.00039": 49.999
        return table->item(row, column)->text().section(' ', 0, 0).toDouble();
    };
    EXPECT_NEAR(value_in(1, drho_column), 25, 0.05);
    EXPECT_NEAR(value_in(2, drho_column), 50, 0.05);
    EXPECT_NEAR(value_in(2, drho_column + 2), 30, 0.5); // φ

    // A change's row offers no interval; a plateau's does.
    table->selectRow(3);
    EXPECT_FALSE(steps->final_btn->isEnabled());
    table->selectRow(1);
    ASSERT_TRUE(steps->final_btn->isEnabled());
    QTest::mouseClick(steps->final_btn, Qt::LeftButton);
    const step_finder::Plateau& second = steps->report()->steps.plateaus[1];
    EXPECT_NEAR(viewer.ui.time_final->value(), second.start_s, 0.0051);
    EXPECT_NEAR(viewer.ui.time_final_stop->value(), second.end_s, 0.0051);
    EXPECT_GT(second.start_s, 30);
    EXPECT_LT(second.end_s, 60);
    EXPECT_EQ(model->frame().final.start, viewer.ui.time_final->value());
}

// A new solution or medium solves again (the newest request wins over one still running) and
// the plateaus' films follow the medium; a reference without data says so in the tab; "Plots…"
// stacks the three properties with their time axes linked.
TEST(ViewerModel, ChangingTheModelSolvesAgain) {
    TempWorkingDir dir;
    const std::string csv = film_run::write("film_multi_");
    DataViewWindow viewer;
    viewer.show();
    ResultTabs* tabs = viewer.results;
    process_film_run(viewer, csv);
    ASSERT_TRUE(settled(tabs));
    ModelPanel* model = tabs->model;
    const double in_air = drawn_mean(model->plot, 65, 85);

    // Voigt, then at once fit: only the fit is drawn.
    model->solution_box->setCurrentIndex(model->solution_box->findText("Voigt"));
    EXPECT_TRUE(model->solving());
    EXPECT_EQ(model->status_label->text(), "Solving…");
    EXPECT_TRUE(model->density_box->isEnabled());
    EXPECT_EQ(model->property_box->itemText(0), "Thickness (nm)");
    model->solution_box->setCurrentIndex(model->solution_box->findText("fit"));
    ASSERT_TRUE(settled(tabs));
    ASSERT_TRUE(model->series());
    EXPECT_EQ(model->series()->kind, model_solutions::ModelKind::fit);
    EXPECT_NEAR(drawn_mean(model->plot, 65, 85), 50, 0.5);
    // Films per plateau need an n1:n2,n3: the Steps tab says which it took.
    EXPECT_TRUE(tabs->steps->status_label->text().contains("3:5,3 here"))
        << tabs->steps->status_label->text().toStdString();

    model->solution_box->setCurrentIndex(model->solution_box->findText("3:5,3"));
    model->medium_box->setCurrentIndex(model->medium_box->findText("water"));
    ASSERT_TRUE(settled(tabs));
    ASSERT_TRUE(model->series());
    // The liquid's load is taken for part of the shifts: another film, or none, from the same
    // shifts.
    EXPECT_FALSE(std::abs(drawn_mean(model->plot, 65, 85) - in_air) < 0.1);
    ASSERT_TRUE(tabs->steps->report());
    EXPECT_EQ(tabs->steps->report()->film_choice.medium_name, "water");

    ModelPlotsWindow* window = nullptr;
    QTest::mouseClick(model->plots_btn, Qt::LeftButton);
    window = model->plots_window();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Film model");
    EXPECT_TRUE(window->isVisible());
    const QStringList labels = {"dρ (µg/cm²)", "|G*₃|ρ (Pa·g/cm³)", "φ (°)"};
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(window->plots[p]->axes->axis(QCPAxis::atLeft)->label(), labels[p]);
    window->plots[1]->axes->axis(QCPAxis::atBottom)->setRange(40, 50);
    for (PlotCanvasWidget* plot : window->plots)
        EXPECT_EQ(plot->axes->axis(QCPAxis::atBottom)->range(), QCPRange(40, 50));

    viewer.ui.time_initial->setValue(200);
    viewer.ui.time_initial_stop->setValue(300);
    ASSERT_TRUE(settled(tabs));
    EXPECT_FALSE(model->series());
    EXPECT_TRUE(model->message_label->isVisibleTo(model));
    EXPECT_TRUE(model->message_label->text().contains("reference interval"))
        << model->message_label->text().toStdString();
}

// With VELMORA_SCREENSHOT_DIR and VELMORA_SCREENSHOT_RUN (a run's CSV, such as the film that
// bench/films/film_run.sh grows on the simulator) set: the viewer on that run with its Model
// tab, then its Steps tab, as the README shows them. Intervals from VELMORA_SCREENSHOT_INTERVALS
// ("a b c d", seconds), else the first and the last tenth of the run.
TEST(ViewerModel, Screenshots) {
    const char* folder = std::getenv("VELMORA_SCREENSHOT_DIR");
    const char* run = std::getenv("VELMORA_SCREENSHOT_RUN");
    if (!folder || !run)
        GTEST_SKIP() << "VELMORA_SCREENSHOT_DIR and VELMORA_SCREENSHOT_RUN are not set";
    DataViewWindow viewer;
    viewer.resize(1366, 740);
    viewer.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    viewer.filename_csv = QString::fromLocal8Bit(run);
    viewer.update_graph();
    ASSERT_TRUE(viewer.last_error().isEmpty()) << viewer.last_error().toStdString();
    QStringList given = QString::fromLocal8Bit(std::getenv("VELMORA_SCREENSHOT_INTERVALS"))
                            .split(' ', Qt::SkipEmptyParts);
    if (given.size() != 4) {
        const double end = viewer.time_relative.back();
        given = QStringList{"0", QString::number(0.1 * end), QString::number(0.9 * end),
                            QString::number(end)};
    }
    QDoubleSpinBox* boxes[] = {viewer.ui.time_initial, viewer.ui.time_initial_stop,
                               viewer.ui.time_final, viewer.ui.time_final_stop};
    for (int b = 0; b < 4; ++b)
        boxes[b]->setValue(given[b].toDouble());
    QTest::mouseClick(viewer.ui.process_btn, Qt::LeftButton);
    ASSERT_TRUE(settled(viewer.results));
    viewer.results->setCurrentWidget(viewer.results->model);
    QTest::qWait(300);
    viewer.grab().save(QString(folder) + "/screenshot-viewer-model.png");
    viewer.results->setCurrentWidget(viewer.results->steps);
    viewer.results->steps->table->selectRow(1); // a plateau, to offer its span as an interval
    QTest::qWait(300);
    viewer.grab().save(QString(folder) + "/screenshot-viewer-steps.png");
    QTest::mouseClick(viewer.results->model->plots_btn, Qt::LeftButton);
    QTest::qWait(300);
    viewer.results->model->plots_window()->grab().save(QString(folder) +
                                                       "/screenshot-viewer-film-model.png");
}
