#include "data_view/dataViewWindow.h"

#include <QFileDialog>
#include <QMessageBox>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "common/console.h"
#include "data_view/intervalBands.h"
#include "data_view/navigationToolbar.h"
#include "data_view/resultTabs.h"

namespace {

const std::array<const char*, 5> kColours = {"#DF0101", "#3C3C3C", "#01DF01", "#01A9DB", "#7401DF"};
const std::array<const char*, 5> kFrequencyLabels = {"F_0", "F_3", "F_5", "F_7", "F_9"};
const std::array<const char*, 5> kDissipationLabels = {"D_0", "D_3", "D_5", "D_7", "D_9"};

void print_lines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        std::cout << line << '\n';
    std::cout.flush();
}

QVector<QCPGraphData> points(const std::vector<double>& x, const std::vector<double>& y) {
    QVector<QCPGraphData> data(int(std::min(x.size(), y.size())));
    for (int p = 0; p < data.size(); ++p)
        data[p] = QCPGraphData(x[std::size_t(p)], y[std::size_t(p)]);
    return data;
}

} // namespace

DataViewWindow::DataViewWindow() : QMainWindow(nullptr) {
    ui.setupUi(this);
    connect(ui.pushButton, &QPushButton::clicked, this, &DataViewWindow::update_graph);
    connect(ui.getFile_btn, &QPushButton::clicked, this, &DataViewWindow::openFileNameDialog);
    connect(ui.process_btn, &QPushButton::clicked, this, &DataViewWindow::process_data);
    toolbar_F = new NavigationToolbar(ui.PlotCanvasWidget->canvas, this);
    toolbar_F->setObjectName(QStringLiteral("toolbar_F"));
    addToolBar(toolbar_F);
    toolbar_D = new NavigationToolbar(ui.PlotCanvasWidget_D->canvas, this);
    toolbar_D->setObjectName(QStringLiteral("toolbar_D"));
    addToolBar(toolbar_D);
    bands = new IntervalBands(
        {ui.time_initial, ui.time_initial_stop, ui.time_final, ui.time_final_stop}, this);
    bands->add_plot(ui.PlotCanvasWidget, toolbar_F);
    bands->add_plot(ui.PlotCanvasWidget_D, toolbar_D);
    ui.gridLayout_2->addWidget(bands->selector(), 7, 0, 1, 3);
    results = new ResultTabs(ui.textEdit, ui.gridLayout_2);
    connect(bands, &IntervalBands::intervals_changed, this, [this] {
        results->refresh(bands->interval(IntervalBands::kInitial),
                         bands->interval(IntervalBands::kFinal));
    });
    filename_csv.clear();
    ui.textEdit->clear();
}

DataViewWindow::~DataViewWindow() = default;

void DataViewWindow::report_failure(const QString& message) {
    _last_error = message;
    console(message.toStdString());
    // One box at a time: a new failure replaces the text of a box still open. A closed box
    // is only deleted later, so it counts as gone as soon as it is hidden.
    if (!_box || !_box->isVisible()) {
        _box = new QMessageBox(QMessageBox::Warning, windowTitle(), message, QMessageBox::Ok, this);
        _box->setAttribute(Qt::WA_DeleteOnClose);
        _box->setWindowModality(Qt::WindowModal);
        _box->show();
    } else {
        _box->setText(message);
    }
}

void DataViewWindow::openFileNameDialog() {
    filename_csv =
        QFileDialog::getOpenFileName(this, QStringLiteral("QFileDialog.getOpenFileName()"),
                                     QString(), QStringLiteral("CSV File (*.csv);;All Files (*)"),
                                     nullptr, QFileDialog::DontUseNativeDialog);
    if (filename_csv.isEmpty())
        return;
    std::cout << filename_csv.toStdString() << std::endl;
    // update_graph loads the file itself; loading it once before that as well would only
    // read the same rows twice.
    update_graph();
}

bool DataViewWindow::get_data() {
    if (filename_csv.isEmpty()) {
        report_failure(tr("No data file chosen yet: press \"GET .CSV DATA FILE\" first."));
        return false;
    }
    auto series = multiscan_csv::load(filename_csv.toStdString());
    if (!series) {
        report_failure(QString::fromStdString(series.error()));
        return false;
    }
    auto& s = series.value();
    time_relative = std::move(s.time_relative);
    std::vector<double>* f[] = {&f_0, &f_1, &f_2, &f_3, &f_4};
    std::vector<double>* d[] = {&d_0, &d_1, &d_2, &d_3, &d_4};
    for (int n = 0; n < 5; ++n) {
        *f[n] = std::move(s.f[n]);
        *d[n] = std::move(s.d[n]);
    }
    _loaded = true;
    _last_error.clear();
    return true;
}

void DataViewWindow::plot(PlotCanvasWidget* target,
                          const std::array<const std::vector<double>*, 5>& series,
                          const std::array<const char*, 5>& labels, const QString& y_label,
                          const QString& title) {
    QCustomPlot* canvas = target->canvas;
    canvas->clearGraphs();
    const bool sorted = std::is_sorted(time_relative.begin(), time_relative.end());
    for (int n = 0; n < 5; ++n) {
        QCPGraph* graph = canvas->addGraph(target->axes->axis(QCPAxis::atBottom),
                                           target->axes->axis(QCPAxis::atLeft));
        QPen pen(QColor(QString::fromLatin1(kColours[n])));
        pen.setWidthF(0.8);
        graph->setPen(pen);
        graph->setName(QString::fromLatin1(labels[n]));
        graph->data()->set(points(time_relative, *series[n]), sorted);
    }
    target->axes->axis(QCPAxis::atBottom)->setLabel(QStringLiteral("Relative Time (sec)"));
    target->axes->axis(QCPAxis::atLeft)->setLabel(y_label);
    target->set_title(title);
    canvas->rescaleAxes();
    canvas->legend->setVisible(true);
    // Ranges and margins must be known before the emptiest corner can be found.
    canvas->replot();
    target->place_legend_best();
    canvas->replot();
}

void DataViewWindow::update_graph() {
    if (!get_data())
        return;
    results->forget();
    plot(ui.PlotCanvasWidget, {&f_0, &f_1, &f_2, &f_3, &f_4}, kFrequencyLabels,
         QStringLiteral("Frequency shift (Hz)"), QStringLiteral("Frequency Data"));
    toolbar_F->set_home();
    plot(ui.PlotCanvasWidget_D, {&d_0, &d_1, &d_2, &d_3, &d_4}, kDissipationLabels,
         QStringLiteral("Dissipation shift"), QStringLiteral("Dissipation Data"));
    toolbar_D->set_home();
}

multiscan_csv::Series DataViewWindow::loaded_series() const {
    multiscan_csv::Series s;
    s.time_relative = time_relative;
    s.f = {f_0, f_1, f_2, f_3, f_4};
    s.d = {d_0, d_1, d_2, d_3, d_4};
    return s;
}

void DataViewWindow::process_data() {
    if (!_loaded) {
        report_failure(tr("No data loaded yet: choose a file with \"GET .CSV DATA FILE\" "
                          "before pressing \"PROCESS\"."));
        return;
    }
    interval_stats::Times times;
    times.initial_start = ui.time_initial->value();
    times.initial_stop = ui.time_initial_stop->value();
    times.final_start = ui.time_final->value();
    times.final_stop = ui.time_final_stop->value();

    print_lines(interval_stats::console_opening(times));
    const multiscan_csv::Series series = loaded_series();
    const auto report = interval_stats::process(series, times);
    print_lines(
        interval_stats::console_indices(interval_stats::indices(series.time_relative, times)));
    if (!report) {
        report_failure(QString::fromStdString(report.error()));
        return;
    }
    const auto body = interval_stats::console_body(*report);
    // The variation block, then the output box, then the rest of the report.
    const std::size_t variation_end = 2 + 12;
    print_lines(std::vector<std::string>(body.begin(), body.begin() + variation_end));
    ui.textEdit->clear();
    for (const std::string& line : interval_stats::output_lines(*report))
        ui.textEdit->append(QString::fromStdString(line));
    print_lines(std::vector<std::string>(body.begin() + variation_end, body.end()));
    results->process(filename_csv, bands->interval(IntervalBands::kInitial),
                     bands->interval(IntervalBands::kFinal));
    _last_error.clear();
}
