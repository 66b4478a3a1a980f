#include "data_view/resultTabs.h"

#include <QGridLayout>
#include <QTextEdit>

#include "data_report/fileReport.h"
#include "data_view/stabilityPanel.h"
#include "data_view/statisticsPanel.h"

ResultTabs::ResultTabs(QTextEdit* output, QGridLayout* layout)
    : QTabWidget(output->parentWidget()) {
    setObjectName(QStringLiteral("result_tabs"));
    layout->replaceWidget(output, this);
    // The controls above the plots keep their natural size; a wide table would push the
    // window past a 1366-pixel screen, so the tabs scroll instead.
    setMaximumSize(580, 250);
    addTab(output, tr("Output"));
    statistics = new StatisticsPanel(this);
    addTab(statistics, tr("Statistics"));
    stability = new StabilityPanel(this);
    addTab(stability, tr("Stability"));
}

void ResultTabs::process(std::shared_ptr<const measurement_table::Table> table,
                         std::string csv_path, const shift_report::Interval& initial,
                         const shift_report::Interval& final) {
    _table = std::move(table);
    _path = std::move(csv_path);
    refresh(initial, final);
}

void ResultTabs::forget() {
    _table.reset();
    const QString why = tr("Press PROCESS to compare the intervals of the file plotted.");
    statistics->show_failure(why);
    stability->show_failure(why);
}

void ResultTabs::refresh(const shift_report::Interval& initial,
                         const shift_report::Interval& final) {
    if (!_table)
        return;
    file_report::Request request;
    request.initial = initial;
    request.final = final;
    const auto report = file_report::of_table(*_table, _path, request);
    if (!report) {
        statistics->show_failure(QString::fromStdString(report.error()));
        stability->show_failure(QString::fromStdString(report.error()));
        return;
    }
    statistics->show_report(*report);
    stability->show_data(_table, initial, final, report->report.f0);
}
