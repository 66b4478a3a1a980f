/*
 * Runs the step search on a file as a job and shows the outcome in one table, plateaus in the
 * upper rows and changes below them. The Find button merely emits find_requested; whoever listens
 * answers with find(), whose job ends in fill() with a report or in show_failure() with an error
 * text. _report and the table belong together, because selected_plateau() uses a table row as an
 * index into the report's plateaus. choose() builds on that to send the selected plateau's span
 * out as interval_chosen.
 */
#include "data_view/stepsPanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A value that is nan or infinite becomes a dash, so an undetermined number can't pass for a
// measured one. fixed(12.36, 1) gives "12.4".
QString fixed(double v, int decimals) {
    return std::isfinite(v) ? QString::number(v, 'f', decimals) : QStringLiteral("–");
}

// The SD to two significant digits: a plateau's mean is often known far better than to the
// value's last decimal.
QString with_sd(double v, double sd, int decimals) {
    // with_sd(-25.1234, 0.00321, 3) gives "-25.123 ± 0.0032": `decimals` applies to the value
    // alone, and either side can turn into a dash without the other.
    return fixed(v, decimals) + QStringLiteral(" ± ") +
           (std::isfinite(sd) ? QString::number(sd, 'g', 2) : QStringLiteral("–"));
}

// "1.998e7 ± 6.4e4": the exponent without its sign and leading zero, to keep the column narrow.
QString significant(double v, double sd) {
    const auto g = [](double x, int digits) {
        if (!std::isfinite(x))
            return QStringLiteral("–");
        // The order of the two replacements matters: 1.998e+07 has to lose "e+0" first to become
        // 1.998e7, as "e+" alone would leave e07. The second one serves two-digit exponents such
        // as e+12; negative exponents pass unchanged.
        return QString::number(x, 'g', digits)
            .replace(QStringLiteral("e+0"), QStringLiteral("e"))
            .replace(QStringLiteral("e+"), QStringLiteral("e"));
    };
    return g(v, 4) + QStringLiteral(" ± ") + g(sd, 2);
}

// The item has no owner until the caller hands it to setItem, which gives it to the table. Its
// flags allow selection but leave out editing.
QTableWidgetItem* cell(const QString& text) {
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

StepsPanel::StepsPanel(QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    auto* buttons = new QHBoxLayout();
    find_btn = new QPushButton(tr("Find steps"), this);
    find_btn->setObjectName(QStringLiteral("steps_find"));
    find_btn->setToolTip(tr("The plateaus of the run from its shifts alone; each plateau's film "
                            "uses the Model tab's solution and medium"));
    initial_btn = new QPushButton(tr("Set as initial"), this);
    initial_btn->setObjectName(QStringLiteral("steps_set_initial"));
    final_btn = new QPushButton(tr("Set as final"), this);
    final_btn->setObjectName(QStringLiteral("steps_set_final"));
    for (QPushButton* b : {initial_btn, final_btn}) {
        b->setToolTip(tr("The selected plateau's span into the interval's boxes"));
        // Nothing is selected yet; the selection handler below enables the two buttons once a
        // plateau's row is chosen.
        b->setEnabled(false);
    }
    buttons->addWidget(find_btn);
    buttons->addWidget(initial_btn);
    buttons->addWidget(final_btn);
    buttons->addStretch();
    column->addLayout(buttons);
    status_label = new QLabel(this);
    status_label->setObjectName(QStringLiteral("steps_status"));
    status_label->setWordWrap(true);
    status_label->setTextFormat(Qt::PlainText); // reasons quote the file's text
    status_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(status_label);
    table = new QTableWidget(this);
    table->setObjectName(QStringLiteral("steps_table"));
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->verticalHeader()->setDefaultSectionSize(20);
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    column->addWidget(table, 1);

    // Signal to signal: the panel knows neither the file nor the film choice, so it asks for them
    // and waits for find() to be called.
    connect(find_btn, &QPushButton::clicked, this, &StepsPanel::find_requested);
    connect(initial_btn, &QPushButton::clicked, this, [this] { choose(1); });
    connect(final_btn, &QPushButton::clicked, this, [this] { choose(2); });
    // A change's row can be selected too, but it has no plateau to offer, so the buttons follow
    // selected_plateau() and not the mere presence of a selection.
    connect(table, &QTableWidget::itemSelectionChanged, this, [this] {
        const bool plateau = selected_plateau().has_value();
        initial_btn->setEnabled(plateau);
        final_btn->setEnabled(plateau);
    });
    // Doubles as the first empty state. It has to come last, since it uses the button, the label
    // and the table made above.
    show_failure(tr("Press PROCESS or \"Find steps\" to find the plateaus of the file plotted."));
}

void StepsPanel::find(std::string csv_path, const steps_report::FilmChoice& film,
                      const QString& note) {
    // Kept in a member because fill() needs it later, when the job has ended and the argument may
    // be gone.
    _note = note;
    status_label->setText(tr("Finding steps…"));
    find_btn->setEnabled(false);
    // The work lambda owns its path and film and doesn't capture `this`, so it reaches no widget
    // from outside the GUI thread. The panel is touched in the second lambda alone, which receives
    // the result.
    _job.start(
        this,
        [path = std::move(csv_path), film] {
            return steps_report::of_file(path, step_finder::StepSettings{}, film);
        },
        [this](const Result<steps_report::StepsReport>& found) {
            // Ahead of the branch, so that the button comes back after success and failure alike.
            find_btn->setEnabled(true);
            if (!found) {
                show_failure(QString::fromStdString(found.error()));
                return;
            }
            // Stored before the table is filled, because the selection handler and choose() look
            // plateaus up in _report.
            _report = *found;
            fill(*_report);
        });
}

void StepsPanel::show_failure(const QString& why) {
    _job.drop();
    // find() disabled the button; it is enabled here too for a failure shown from elsewhere than
    // the job's own callback.
    find_btn->setEnabled(true);
    // Reset before the table is cleared: if clearing drops a selection, the handler then finds no
    // plateau and disables both interval buttons.
    _report.reset();
    table->clear();
    table->clearSpans();
    table->setRowCount(0);
    table->setColumnCount(0);
    status_label->setText(why);
}

// Rebuilds the whole table from the report, with nothing carried over from an earlier run. Columns
// are six fixed ones, then one Δf column per overtone, then one dissipation column per overtone in
// the same order.
void StepsPanel::fill(const steps_report::StepsReport& r) {
    const step_finder::Steps& s = r.steps;
    // Decides the wording: with fitted shifts the dissipation columns are headed ΔD and the status
    // names the film's solution and medium, otherwise they are headed ΔW/f and that sentence is
    // left out.
    const bool fitted = s.source == resonance_series::Source::kFit;
    const auto count = [](std::size_t k, const QString& one, const QString& more) {
        return QStringLiteral("%1 %2").arg(k).arg(k == 1 ? one : more);
    };
    QString status = tr("%1, %2; mass (Sauerbrey) from n = %3, f0 %4 MHz.")
                         .arg(count(s.plateaus.size(), tr("plateau"), tr("plateaus")))
                         .arg(count(s.changes.size(), tr("change"), tr("changes")))
                         .arg(s.mass_overtone)
                         .arg(s.f0_hz / 1e6);
    if (fitted)
        status += tr(" Films %1 in %2.")
                      .arg(QString::fromStdString(films::solve_name(r.film_choice.solve)))
                      .arg(QString::fromStdString(r.film_choice.medium_name));
    if (!_note.isEmpty())
        status += QStringLiteral(" ") + _note;
    if (!r.note.empty())
        status += tr(" Note: %1.").arg(QString::fromStdString(r.note));
    status_label->setText(status);

    // The mass and the film first: what the tab is read for, in view without scrolling.
    const int mass_column = 2;
    QStringList headers = {tr("Span (s)"),          tr("Label"),
                           tr("Mass (ng/cm²)"),     tr("dρ (µg/cm²)"),
                           tr("|G*₃|ρ (Pa·g/cm³)"), tr("φ (°)")};
    // Taken from the list before the overtones join it, so it stays right if a fixed column is
    // added. With three overtones, Δf takes columns 6 to 8 and dissipation 9 to 11.
    const int first_overtone_column = int(headers.size());
    const QString d_name = fitted ? QStringLiteral("ΔD") : QStringLiteral("ΔW/f");
    for (const auto& o : s.noise)
        headers << QStringLiteral("Δf%1/%1 (Hz)").arg(o.n);
    for (const auto& o : s.noise)
        headers << QStringLiteral("%1%2 (10⁻⁶)").arg(d_name).arg(o.n);
    table->clear();
    // clear() leaves spans in place; those made for an earlier run's film notes would otherwise
    // swallow cells of this one.
    table->clearSpans();
    table->setColumnCount(headers.size());
    table->setHorizontalHeaderLabels(headers);
    const int rows = int(s.plateaus.size() + s.changes.size());
    table->setRowCount(rows);
    QStringList names;
    const int overtones = int(s.noise.size());
    // An overtone's column by its place in the noise list, which names every overtone of the run.
    const auto column_of = [&](int n) {
        for (int i = 0; i < overtones; ++i)
            if (s.noise[std::size_t(i)].n == n)
                return first_overtone_column + i;
        return -1;
    };
    for (std::size_t k = 0; k < s.plateaus.size(); ++k) {
        const auto& p = s.plateaus[k];
        const int row = int(k);
        names << tr("Plateau %1").arg(k + 1);
        // Row k holds plateau k, and selected_plateau() relies on it: the rows must not be sorted
        // or have others put before them.
        table->setItem(row, 0,
                       cell(fixed(p.start_s, 1) + QStringLiteral(" – ") + fixed(p.end_s, 1)));
        // A plateau takes the label of the marker at the change that led to it.
        if (k > 0 && !s.changes[k - 1].label.empty())
            table->setItem(row, 1, cell(QString::fromStdString(s.changes[k - 1].label)));
        for (const auto& o : p.overtones) {
            const int c = column_of(o.n);
            // An overtone absent from the noise list has no column, and -1 must not reach setItem.
            if (c < 0)
                continue;
            table->setItem(row, c, cell(with_sd(o.delta_f_over_n_hz, o.f_sd_hz, 3)));
            // The dissipation column lies exactly `overtones` places to the right of the same
            // overtone's Δf column.
            table->setItem(row, c + overtones, cell(with_sd(o.delta_d_ppm, o.d_sd_ppm, 4)));
        }
        table->setItem(row, mass_column, cell(fixed(p.sauerbrey_ng_cm2, 1)));
        // Films are relative to the first plateau, so it gets the word "reference" in place of a
        // film; its mass and shifts are already written above.
        if (k == 0) {
            table->setItem(row, mass_column + 1, cell(tr("reference")));
            continue;
        }
        if (k >= r.films.size())
            continue; // no film from the threshold chain's widths
        // Films are indexed like the plateaus, so entry 0 belongs to the reference and is never
        // read here.
        const films::FilmResult& f = r.films[k];
        if (!f.ok) {
            // Without a film, its note takes the three film columns dρ, |G*₃|ρ and φ as one cell.
            table->setSpan(row, mass_column + 1, 1, 3);
            table->setItem(row, mass_column + 1, cell(QString::fromStdString(f.note)));
            continue;
        }
        table->setItem(row, mass_column + 1, cell(with_sd(f.drho, f.drho_sd, 3)));
        // Here dρ holds although the modulus doesn't, so it stays visible and the note covers just
        // the last two film columns.
        if (!f.modulus_determined) {
            table->setSpan(row, mass_column + 2, 1, 2);
            table->setItem(row, mass_column + 2, cell(QString::fromStdString(f.note)));
            continue;
        }
        table->setItem(row, mass_column + 2, cell(significant(f.grho3, f.grho3_sd)));
        table->setItem(row, mass_column + 3, cell(with_sd(f.phi, f.phi_sd, 2)));
    }
    for (std::size_t k = 0; k < s.changes.size(); ++k) {
        const auto& c = s.changes[k];
        // Changes follow straight after the plateaus: with 4 plateaus, Change 1 stands in row 4.
        const int row = int(s.plateaus.size() + k);
        names << tr("Change %1").arg(k + 1);
        table->setItem(row, 0, cell(fixed(c.from_s, 1) + QStringLiteral(" – ") + fixed(c.to_s, 1)));
        if (!c.label.empty())
            table->setItem(row, 1, cell(QString::fromStdString(c.label)));
        for (const auto& o : c.overtones) {
            const int col = column_of(o.n);
            if (col < 0)
                continue;
            table->setItem(row, col, cell(fixed(o.delta_f_over_n_hz, 3)));
            table->setItem(row, col + overtones, cell(fixed(o.delta_d_ppm, 4)));
        }
    }
    // The names were appended in row order, plateaus and then changes, so they match the rows by
    // position.
    table->setVerticalHeaderLabels(names);
    // A run without markers leaves the labels out, and the film more room.
    bool labelled = false;
    for (const auto& c : s.changes)
        labelled = labelled || !c.label.empty();
    // Set both ways on each fill, since the column may still be hidden from an earlier run without
    // labels.
    table->setColumnHidden(1, !labelled);
    initial_btn->setEnabled(false);
    final_btn->setEnabled(false);
}

// Turns the selected row into a plateau index. With 4 plateaus, row 3 gives index 3 and row 4, the
// first change, gives none; so do an empty selection and a missing report.
std::optional<std::size_t> StepsPanel::selected_plateau() const {
    if (!_report)
        return std::nullopt;
    const QList<QTableWidgetSelectionRange> ranges = table->selectedRanges();
    if (ranges.isEmpty())
        return std::nullopt;
    const int row = ranges.first().topRow();
    if (row < 0 || std::size_t(row) >= _report->steps.plateaus.size())
        return std::nullopt;
    return std::size_t(row);
}

// `which` goes out unchanged as 1 for initial or 2 for final. Without a selected plateau nothing
// is emitted.
void StepsPanel::choose(int which) {
    const auto k = selected_plateau();
    if (!k)
        return;
    const step_finder::Plateau& p = _report->steps.plateaus[*k];
    emit interval_chosen(which, p.start_s, p.end_s);
}
