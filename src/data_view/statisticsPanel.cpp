/*
 * Shows a shift report as a table with one column per overtone, and exports the same quantities as
 * CSV or the report as JSON. One list of line definitions, picked by the report's source, drives
 * both the table and the CSV, so the two keep the same quantities in the same order. show_report
 * stores the report and turns the buttons on, show_failure drops it and turns them off, and
 * copying and saving read the stored one.
 */
#include "data_view/statisticsPanel.h"

#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <string>

#include "common/atomicFile.h"

namespace {

using shift_report::OvertoneReport;

// One line of the table (a column of the CSV): its heading, its CSV name, its value.
struct StatisticLine {
    const char* heading;
    const char* column;
    // A function rather than a member pointer, because the values sit in different nested parts of
    // the report and the row counts have to be converted to double.
    std::function<double(const OvertoneReport&)> value;
    // Digits after the point in the table only; the CSV writes full precision.
    int decimals;
};

// The lines of the JSON report: the threshold chain has the change of its 0.3-dB width in
// place of ΔΓ and ΔD, which it cannot give.
const std::vector<StatisticLine>& quantities_shown(resonance_series::Source source) {
    // Built once on first use and not changed afterwards, so the references returned stay valid.
    static const std::vector<StatisticLine> fit = {
        {"Initial mean f (Hz)", "initial_mean_f_hz",
         [](const OvertoneReport& o) { return o.initial.mean; }, 3},
        {"Initial SD (Hz)", "initial_sd_f_hz", [](const OvertoneReport& o) { return o.initial.sd; },
         3},
        {"Initial drift (Hz/h)", "initial_drift_hz_per_h",
         [](const OvertoneReport& o) { return o.initial.drift_per_hour; }, 3},
        {"Initial rows", "initial_rows",
         [](const OvertoneReport& o) { return double(o.initial.rows); }, 0},
        {"Final mean f (Hz)", "final_mean_f_hz",
         [](const OvertoneReport& o) { return o.final.mean; }, 3},
        {"Final SD (Hz)", "final_sd_f_hz", [](const OvertoneReport& o) { return o.final.sd; }, 3},
        {"Final drift (Hz/h)", "final_drift_hz_per_h",
         [](const OvertoneReport& o) { return o.final.drift_per_hour; }, 3},
        {"Final rows", "final_rows", [](const OvertoneReport& o) { return double(o.final.rows); },
         0},
        {"\u0394f (Hz)", "delta_f_hz", [](const OvertoneReport& o) { return o.shifts.delta_f; }, 3},
        {"\u0394f/n (Hz)", "delta_f_over_n_hz",
         [](const OvertoneReport& o) { return o.shifts.delta_f_over_n; }, 3},
        {"\u0394\u0393 (Hz)", "delta_gamma_hz",
         [](const OvertoneReport& o) { return o.shifts.delta_gamma; }, 3},
        {"\u0394D (ppm)", "delta_d_ppm",
         [](const OvertoneReport& o) { return o.shifts.delta_d_ppm; }, 4},
        {"Sauerbrey (ng/cm\u00b2)", "sauerbrey_ng_cm2",
         [](const OvertoneReport& o) { return o.sauerbrey_ng_cm2; }, 1},
    };
    // Derived from the fit list, so a line added there appears here too. Of its 13 lines, ΔΓ is
    // swapped for the 0.3 dB width at the same position and ΔD is dropped, which leaves 12.
    static const std::vector<StatisticLine> threshold = [] {
        // The names are wrapped in std::string below because == on two char pointers would compare
        // addresses, not text.
        std::vector<StatisticLine> lines;
        for (const StatisticLine& line : fit)
            if (std::string(line.column) == "delta_gamma_hz")
                lines.push_back({"\u0394W 0.3 dB (Hz)", "delta_width_hz",
                                 [](const OvertoneReport& o) { return o.delta_width_hz; }, 3});
            else if (std::string(line.column) != "delta_d_ppm")
                lines.push_back(line);
        return lines;
    }();
    return source == resonance_series::Source::kFit ? fit : threshold;
}

QString shown(double v, int decimals) {
    return std::isfinite(v) ? QString::number(v, 'f', decimals) : QStringLiteral("\u2013");
}

// Every digit a double holds, so a spreadsheet reads the numbers the JSON gives.
QString full(double v) {
    // 17 significant digits let any finite double be read back as the same value. A value that is
    // not finite leaves its CSV field empty, where the table shows a dash.
    return std::isfinite(v) ? QString::number(v, 'g', 17) : QString();
}

} // namespace

StatisticsPanel::StatisticsPanel(QWidget* parent) : QWidget(parent) {
    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(2, 2, 2, 2);
    table = new QTableWidget(this);
    table->setObjectName(QStringLiteral("statistics_table"));
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setDefaultSectionSize(18);
    // Columns as wide as their numbers; a narrow tab scrolls rather than cut them.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->horizontalHeader()->setStretchLastSection(true);
    // The crystal and the mass in one line with the buttons, to leave the table its height.
    auto* buttons = new QHBoxLayout();
    summary = new QLabel(this);
    summary->setObjectName(QStringLiteral("statistics_summary"));
    summary->setWordWrap(true);
    summary->setTextFormat(Qt::PlainText); // reasons quote the file's text
    buttons->addWidget(summary, 1);
    save_btn = new QPushButton(tr("Save"), this);
    save_btn->setObjectName(QStringLiteral("statistics_save"));
    copy_btn = new QPushButton(tr("Copy"), this);
    copy_btn->setObjectName(QStringLiteral("statistics_copy"));
    buttons->addWidget(save_btn);
    buttons->addWidget(copy_btn);
    box->addLayout(buttons);
    box->addWidget(table);
    connect(save_btn, &QPushButton::clicked, this, &StatisticsPanel::save_dialog);
    connect(copy_btn, &QPushButton::clicked, this, &StatisticsPanel::copy);
    // Called last, since it touches the table, the summary and both buttons.
    show_failure(tr("Press PROCESS to compare the intervals."));
}

void StatisticsPanel::show_report(const file_report::FileReport& file) {
    _report = file;
    const shift_report::ShiftReport& r = file.report;
    const auto& rows = quantities_shown(r.source);
    // clear empties the cells and headings but keeps the table's size, so both counts are set anew
    // for each report.
    table->clear();
    table->setRowCount(int(rows.size()));
    table->setColumnCount(int(r.overtones.size()));
    QStringList columns, headings;
    for (const auto& o : r.overtones)
        columns << QStringLiteral("n = %1").arg(o.n);
    for (const StatisticLine& q : rows)
        headings << tr(q.heading);
    table->setHorizontalHeaderLabels(columns);
    table->setVerticalHeaderLabels(headings);
    for (int c = 0; c < int(r.overtones.size()); ++c)
        for (int q = 0; q < int(rows.size()); ++q) {
            // Row q is a quantity and column c an overtone, the transpose of the CSV, where each
            // overtone is a row. The table owns the item once setItem has taken it.
            auto* item =
                new QTableWidgetItem(shown(rows[q].value(r.overtones[c]), rows[q].decimals));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            table->setItem(q, c, item);
        }
    // The field holds either an overtone number or the kFit mark, so it is tested before being
    // printed as a number.
    const QString used = r.sauerbrey_overtone == shift_report::MassFrom::kFit
                             ? tr("the fit over the overtones")
                             : tr("overtone %1").arg(r.sauerbrey_overtone);
    // f0 is held in Hz and divided for display, so 5000000 reads as 5 MHz.
    summary->setText(tr("f0 = %1 MHz (%2); Sauerbrey mass %3 ng/cm\u00b2 from %4")
                         .arg(r.f0 / 1e6)
                         .arg(file.f0_from_metadata ? tr("metadata") : tr("nearest nominal"))
                         .arg(shown(r.sauerbrey_ng_cm2, 1))
                         .arg(used));
    save_btn->setEnabled(true);
    copy_btn->setEnabled(true);
}

void StatisticsPanel::show_failure(const QString& why) {
    // Without a report csv_text returns an empty string and save returns a failure, so the buttons
    // are turned off along with it.
    _report.reset();
    table->clear();
    table->setRowCount(0);
    table->setColumnCount(0);
    summary->setText(why);
    save_btn->setEnabled(false);
    copy_btn->setEnabled(false);
}

QString StatisticsPanel::csv_text() const {
    if (!_report)
        return {};
    // The column names hold no comma and QString::number writes a decimal point whatever the
    // locale, so the fields can be joined with commas without quoting.
    QStringList header{QStringLiteral("n")};
    const auto& lines = quantities_shown(_report->report.source);
    for (const StatisticLine& q : lines)
        header << QString::fromLatin1(q.column);
    QString text = header.join(',') + '\n';
    for (const auto& o : _report->report.overtones) {
        QStringList fields{QString::number(o.n)};
        for (const StatisticLine& q : lines)
            fields << full(q.value(o));
        text += fields.join(',') + '\n';
    }
    return text;
}

Status StatisticsPanel::save(const QString& path) const {
    if (!_report)
        return Status::failure("No statistics yet: press PROCESS first.");
    // The path's ending alone picks the format, in upper or lower case: "a.JSON" gives JSON, while
    // "a.csv" and "a" both give CSV.
    const QByteArray text = path.endsWith(QStringLiteral(".json"), Qt::CaseInsensitive)
                                ? QByteArray::fromStdString(file_report::json_text(*_report))
                                : csv_text().toUtf8();
    // A new file in the path's place: a link there is replaced, never written through.
    return atomic_file::replace(path.toStdString(), text.toStdString());
}

void StatisticsPanel::copy() const {
    QApplication::clipboard()->setText(csv_text());
}

void StatisticsPanel::save_dialog() {
    const QString path = QFileDialog::getSaveFileName(this, tr("Save statistics"), QString(),
                                                      tr("CSV file (*.csv);;JSON file (*.json)"),
                                                      nullptr, QFileDialog::DontUseNativeDialog);
    // An empty path means the dialog was cancelled.
    if (path.isEmpty())
        return;
    // save reports a failure only through its Status and shows nothing itself, so the message box
    // is raised here.
    if (const Status saved = save(path); !saved) {
        QMessageBox box(QMessageBox::Warning, tr("Save statistics"),
                        QString::fromStdString(saved.error()), QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText); // the path is the user's text
        box.exec();
    }
}
