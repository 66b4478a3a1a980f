#pragma once

#include <QWidget>

#include <optional>

#include "base/result.h"
#include "data_report/fileReport.h"

class QLabel;
class QPushButton;
class QTableWidget;

// The viewer's Statistics tab: per overtone and interval the mean, SD, drift and rows of f_n,
// the shifts and the Sauerbrey mass between the intervals, as `velmora-cli stats --json`
// reports them. Save writes JSON (the command's very text) or CSV by the file's name; Copy
// puts the CSV on the clipboard.
class StatisticsPanel : public QWidget {
    Q_OBJECT
public:
    explicit StatisticsPanel(QWidget* parent = nullptr);

    void show_report(const file_report::FileReport& report);
    // No report: the table empties and `why` says what is missing.
    void show_failure(const QString& why);

    const std::optional<file_report::FileReport>& report() const { return _report; }
    // One row per overtone; an empty field where a value is not a number.
    QString csv_text() const;
    // A name ending in ".json" (any case) gets the JSON text, any other the CSV.
    Status save(const QString& path) const;
    void copy() const;

    QTableWidget* table = nullptr;
    QLabel* summary = nullptr;
    QPushButton* save_btn = nullptr;
    QPushButton* copy_btn = nullptr;

private:
    void save_dialog();

    std::optional<file_report::FileReport> _report;
};
