#pragma once

#include <QWidget>

#include <optional>
#include <string>

#include "data_report/stepsReport.h"
#include "data_view/latestJob.h"

class QLabel;
class QPushButton;
class QTableWidget;

// The viewer's Steps tab: the plateaus of the run, found from its shifts alone, one row each
// with its span, Δf_n/n and ΔD_n of every overtone against the first plateau, its Sauerbrey mass
// and its film; the changes between them below. Finding them runs off the GUI thread. A
// plateau's span can be made the initial or the final interval, to compare two plateaus.
class StepsPanel : public QWidget {
    Q_OBJECT
public:
    explicit StepsPanel(QWidget* parent = nullptr);

    // Finds the steps of the run at `csv_path`, each plateau's film solved as `film` says;
    // `note` (may be empty) is said beside the result.
    void find(std::string csv_path, const steps_report::FilmChoice& film, const QString& note);
    void show_failure(const QString& why);

    bool finding() const { return _job.running(); }
    // The last steps shown; none while waiting or after a failure.
    const std::optional<steps_report::StepsReport>& report() const { return _report; }

    QPushButton* find_btn = nullptr;
    QPushButton* initial_btn = nullptr;
    QPushButton* final_btn = nullptr;
    QLabel* status_label = nullptr;
    // The plateaus' rows first, in time order, then the changes'.
    QTableWidget* table = nullptr;

signals:
    // "Find steps" pressed: the tabs call find with the Model tab's film.
    void find_requested();
    // "Set as initial" (which 1) or "Set as final" (which 2) on a plateau's row.
    void interval_chosen(int which, double start_s, double end_s);

private:
    void fill(const steps_report::StepsReport& report);
    // The plateau of the selected row, if a plateau's row is selected.
    std::optional<std::size_t> selected_plateau() const;
    void choose(int which);

    std::optional<steps_report::StepsReport> _report;
    QString _note;
    LatestJob _job;
};
