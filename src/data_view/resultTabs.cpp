/*
 * Puts a tab widget in the output box's place and feeds the other tabs from one processed table.
 * process stores the table and path, starts the Model and Steps tabs and ends in refresh, which
 * computes the report behind Statistics and Stability. The stored table doubles as the sign that a
 * file has been processed: while it is null, refresh does nothing and no steps are searched for.
 */
#include "data_view/resultTabs.h"

#include <QGridLayout>
#include <QTextEdit>

#include "data_report/fileReport.h"
#include "data_view/modelPanel.h"
#include "data_view/stabilityPanel.h"
#include "data_view/statisticsPanel.h"
#include "data_view/stepsPanel.h"

ResultTabs::ResultTabs(QTextEdit* output, QGridLayout* layout)
    : QTabWidget(output->parentWidget()) {
    setObjectName(QStringLiteral("result_tabs"));
    // This must come before addTab, which reparents the output box and so takes it out of the
    // layout where replaceWidget looks for it.
    layout->replaceWidget(output, this);
    // The controls above the plots keep their natural size; a wide table would push the
    // window past a 1366-pixel screen, so the tabs scroll instead.
    setMaximumSize(580, 250);
    addTab(output, tr("Output"));
    statistics = new StatisticsPanel(this);
    addTab(statistics, tr("Statistics"));
    stability = new StabilityPanel(this);
    addTab(stability, tr("Stability"));
    model = new ModelPanel(this);
    addTab(model, tr("Model"));
    steps = new StepsPanel(this);
    addTab(steps, tr("Steps"));
    connect(model, &ModelPanel::film_choice_changed, this, [this] {
        if (_table)
            find_steps();
    });
    connect(steps, &StepsPanel::find_requested, this, [this] {
        if (_table)
            find_steps();
        else
            steps->show_failure(tr("Press PROCESS first: the steps are of the file processed."));
    });
    connect(steps, &StepsPanel::interval_chosen, this, &ResultTabs::interval_chosen);
}

void ResultTabs::find_steps() {
    // The note passed to the Steps tab has text only when the Model tab's kind is not solve.
    const bool other_model = model->settings().kind != model_solutions::ModelKind::solve;
    steps->find(_path, model->film_choice(),
                other_model ? tr("Films per plateau use n1:n2,n3: 3:5,3 here, as the Model tab "
                                 "shows no n1:n2,n3 solution.")
                            : QString());
}

// The table must not be null, as its overtones are read at once.
void ResultTabs::process(std::shared_ptr<const measurement_table::Table> table,
                         std::string csv_path, const shift_report::Interval& initial,
                         const shift_report::Interval& final) {
    _table = std::move(table);
    _path = std::move(csv_path);
    std::vector<int> overtones;
    for (const auto& o : _table->overtones)
        overtones.push_back(o.n);
    // The Model tab gets the run first because find_steps asks it for the film choice.
    model->show_run(_path, overtones, initial, final);
    find_steps();
    refresh(initial, final);
}

void ResultTabs::forget() {
    // The path stays, but nothing here reads it until process sets it again.
    _table.reset();
    const QString why = tr("Press PROCESS to compare the intervals of the file plotted.");
    statistics->show_failure(why);
    stability->show_failure(why);
    model->show_failure(tr("Press PROCESS to model the film of the file plotted against the "
                           "initial interval."));
    steps->show_failure(tr("Press PROCESS to find the plateaus of the file plotted."));
}

void ResultTabs::refresh(const shift_report::Interval& initial,
                         const shift_report::Interval& final) {
    if (!_table)
        return;
    // Set before the report is tried, so the Model tab gets the new intervals even when the report
    // fails.
    model->set_intervals(initial, final);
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
    // The frequency comes from the report, so Stability gets its data only after a report has
    // succeeded.
    stability->show_data(_table, initial, final, report->report.f0);
}
