/*
 * Lets the user choose a film model and shows its solution for a run as a plot, or a message when
 * there is none. A run enters through show_run, which stores the path and frame, refills the
 * choices and starts solve; the background result lands in _series, and draw paints it here and in
 * the separate window if that exists. Changes that affect the solution go through solve, while
 * those that affect only the picture go straight to draw. An empty _path means no run, and solve
 * then does nothing.
 */
#include "data_view/modelPanel.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>

#include "data_view/modelPlotsWindow.h"
#include "data_view/plotCanvasWidget.h"
#include "films/mediumText.h"
#include "run_files/runMetadata.h"

using model_solutions::ModelKind;

namespace {

// The item data of the solution box: "3:5,3" for a solution, else the model's name.
const char* const kFit = "fit";
const char* const kVoigt = "voigt";
const char* const kBulk = "bulk";

QComboBox* boxed(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    return box;
}

} // namespace

ModelPanel::ModelPanel(QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(2, 2, 2, 2);
    _stack = new QStackedWidget(this);
    plot = new PlotCanvasWidget(_stack);
    plot->setObjectName(QStringLiteral("model_plot"));
    plot->setMinimumSize(300, 180);
    message_label = new QLabel(_stack);
    message_label->setObjectName(QStringLiteral("model_message"));
    message_label->setWordWrap(true);
    // Plain text also keeps anything that looks like markup in such a quote from being
    // interpreted.
    message_label->setTextFormat(Qt::PlainText); // reasons quote the file's text
    message_label->setAlignment(Qt::AlignCenter);
    message_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The stack shows one of the two at a time, so a message takes the plot's place without
    // changing the layout.
    _stack->addWidget(plot);
    _stack->addWidget(message_label);
    row->addWidget(_stack, 1);

    auto* side = new QVBoxLayout();
    auto* form = new QFormLayout();
    form->setContentsMargins(0, 0, 0, 0);
    form->setVerticalSpacing(3);
    solution_box = boxed(this, "model_solution");
    solution_box->setToolTip(tr("n1:n2,n3 solves the film from Δf at n1 and n2 and ΔΓ at n3; "
                                "fit uses every overtone; Voigt fits a Kelvin-Voigt film; bulk "
                                "gives the medium itself"));
    form->addRow(tr("Solution"), solution_box);
    medium_box = boxed(this, "model_medium");
    // The label is translated, but the item data is a fixed key: settings() parses it and
    // film_choice() passes it on as the medium's name.
    medium_box->addItem(tr("air"), QStringLiteral("air"));
    medium_box->addItem(tr("water"), QStringLiteral("water"));
    form->addRow(tr("Medium"), medium_box);
    density_box = new QDoubleSpinBox(this);
    density_box->setObjectName(QStringLiteral("model_density"));
    density_box->setRange(0.1, 25);
    density_box->setDecimals(2);
    density_box->setSingleStep(0.05);
    density_box->setValue(1.0);
    density_box->setSuffix(QStringLiteral(" g/cm³"));
    form->addRow(tr("Density"), density_box);
    property_box = boxed(this, "model_property");
    form->addRow(tr("Show"), property_box);
    side->addLayout(form);
    plots_btn = new QPushButton(tr("Plots…"), this);
    plots_btn->setObjectName(QStringLiteral("model_plots"));
    plots_btn->setToolTip(tr("All three properties stacked in a window of their own"));
    side->addWidget(plots_btn);
    status_label = new QLabel(this);
    status_label->setObjectName(QStringLiteral("model_status"));
    status_label->setWordWrap(true);
    status_label->setTextFormat(Qt::PlainText);
    status_label->setMaximumWidth(190);
    side->addWidget(status_label);
    side->addStretch();
    row->addLayout(side);

    // Filled with a default set of overtones until a run brings its own. The properties come
    // second, because they depend on the solution selected.
    offer_solutions({1, 3, 5, 7, 9});
    offer_properties();
    // The properties are refilled before solving, so that the result is drawn with an index that
    // belongs to the new model.
    connect(solution_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        offer_properties();
        solve();
        emit film_choice_changed();
    });
    connect(medium_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        solve();
        emit film_choice_changed();
    });
    // Density solves again but does not emit film_choice_changed, because a FilmChoice carries
    // only solution and medium.
    connect(density_box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &ModelPanel::solve);
    // The solution holds what is needed for each property offered, so another choice needs only a
    // redraw.
    connect(property_box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ModelPanel::draw);
    connect(plots_btn, &QPushButton::clicked, this, &ModelPanel::open_plots);
    // Sets the starting state; it touches the plot, the stack and both labels, so it must come
    // after they are built.
    show_failure(tr("Press PROCESS to model the film of the file plotted against the initial "
                    "interval."));
}

ModelPanel::~ModelPanel() {
    // It has no parent to delete it. The QPointer is null if the window was not opened or is
    // already gone, and deleting null does nothing.
    delete _window; // a top-level window of its own
}

void ModelPanel::offer_solutions(const std::vector<int>& overtones) {
    const QString chosen = solution_box->currentData().toString();
    // Clearing and refilling change the current index, and each change would otherwise start a
    // solve and emit film_choice_changed. Callers refresh the properties and solve themselves.
    const QSignalBlocker quiet(solution_box);
    solution_box->clear();
    const auto has = [&](int n) {
        return std::find(overtones.begin(), overtones.end(), n) != overtones.end();
    };
    // 3:5,3 first: the usual choice for a soft film.
    if (has(3) && has(5))
        solution_box->addItem(QStringLiteral("3:5,3"), QStringLiteral("3:5,3"));
    // Each pair gives two solutions, with n3 equal to either member: overtones 1 and 3 give 1:3,1
    // and 1:3,3. Five overtones make ten pairs and so twenty solutions, before the three models
    // below.
    for (std::size_t a = 0; a < overtones.size(); ++a)
        for (std::size_t b = a + 1; b < overtones.size(); ++b)
            for (int n3 : {overtones[a], overtones[b]}) {
                const QString name =
                    QStringLiteral("%1:%2,%3").arg(overtones[a]).arg(overtones[b]).arg(n3);
                // Skips 3:5,3 when the loop reaches it, since it was already put at the top.
                if (solution_box->findData(name) < 0)
                    solution_box->addItem(name, name);
            }
    // These labels are translated too, so settings() compares the item data and not the text.
    solution_box->addItem(tr("fit"), QString::fromLatin1(kFit));
    solution_box->addItem(tr("Voigt"), QString::fromLatin1(kVoigt));
    solution_box->addItem(tr("bulk"), QString::fromLatin1(kBulk));
    // Keeps the user's choice if the new run still offers it. On the first fill, or when its
    // overtones are missing, findData gives -1 and the first item is taken.
    const int again = solution_box->findData(chosen);
    solution_box->setCurrentIndex(again >= 0 ? again : 0);
}

// Reads the kind from the solution box, so it must run after that box has changed.
void ModelPanel::offer_properties() {
    const ModelKind kind = settings().kind;
    density_box->setEnabled(kind == ModelKind::voigt);
    const int chosen = property_box->currentIndex();
    const QSignalBlocker quiet(property_box);
    property_box->clear();
    for (std::size_t q = 0; q < model_solutions::model_quantities(kind).size(); ++q)
        property_box->addItem(model_plot::quantity_label(kind, q));
    // The position is kept, not the name: the second property stays second under another model,
    // and a position past the end falls back to the first.
    property_box->setCurrentIndex(chosen >= 0 && chosen < property_box->count() ? chosen : 0);
}

model_solutions::ModelSettings ModelPanel::settings() const {
    model_solutions::ModelSettings s;
    // Data that is not one of the three model names is parsed as n1:n2,n3. That branch leaves
    // `kind` at its default, as does data that cannot be parsed.
    const QString solution = solution_box->currentData().toString();
    if (solution == QLatin1String(kFit))
        s.kind = ModelKind::fit;
    else if (solution == QLatin1String(kVoigt))
        s.kind = ModelKind::voigt;
    else if (solution == QLatin1String(kBulk))
        s.kind = ModelKind::bulk;
    else if (const auto solve = films::parse_solve(solution.toStdString()))
        s.solve = *solve;
    const auto medium = films::parse_medium(medium_box->currentData().toString().toStdString());
    if (medium)
        s.medium = *medium;
    s.density_g_cm3 = density_box->value();
    return s;
}

steps_report::FilmChoice ModelPanel::film_choice() const {
    const model_solutions::ModelSettings s = settings();
    steps_report::FilmChoice choice;
    // For the other models, `solve` is left at the default that FilmChoice gives it.
    if (s.kind == ModelKind::solve)
        choice.solve = s.solve;
    choice.medium = s.medium;
    choice.medium_name = medium_box->currentData().toString().toStdString();
    return choice;
}

void ModelPanel::show_run(std::string csv_path, const std::vector<int>& overtones,
                          const shift_report::Interval& initial,
                          const shift_report::Interval& final) {
    // csv_path is moved from here, so the lines below must read _path.
    _path = std::move(csv_path);
    // Starts from an empty frame, so the markers of the previous run do not stay in the new plot.
    _frame = {};
    for (const run_metadata::Event& e : run_metadata::read_notes(_path).events)
        _frame.markers.push_back({e.time_s, QString::fromStdString(e.label)});
    _frame.initial = initial;
    _frame.final = final;
    // Solving comes last because it reads the path, the initial interval and the selected solution
    // set up before it.
    offer_solutions(overtones);
    offer_properties();
    solve();
}

void ModelPanel::set_intervals(const shift_report::Interval& initial,
                               const shift_report::Interval& final) {
    if (_path.empty())
        return;
    // Only the initial interval enters the solution. If it stays 0 to 60 and the final one moves
    // to 300 to 360, a redraw is enough. The comparison must come before _frame is overwritten.
    const bool new_reference =
        initial.start != _frame.initial.start || initial.end != _frame.initial.end;
    _frame.initial = initial;
    _frame.final = final;
    if (new_reference)
        solve();
    else
        draw();
}

void ModelPanel::show_failure(const QString& why) {
    // A solve still running would otherwise finish later and replace the message with its plot.
    _job.drop();
    // Without a path, changed controls and intervals start nothing until the next show_run.
    _path.clear();
    _series.reset();
    model_plot::clear(plot);
    message_label->setText(why);
    _stack->setCurrentWidget(message_label);
    status_label->clear();
    if (_window)
        _window->show_failure(why);
}

void ModelPanel::solve() {
    if (_path.empty())
        return;
    // Settings and reference are read here on the GUI thread and passed as copies, because the
    // worker must not touch widgets or members that may change while it runs.
    const model_solutions::ModelSettings chosen = settings();
    const std::optional<shift_report::Interval> reference = _frame.initial;
    status_label->setText(tr("Solving…"));
    // Starting again supersedes a running solve, so quick changes of a control end with the result
    // of the last one.
    _job.start(
        this,
        [path = _path, chosen, reference] { return model_run::solve(path, chosen, reference); },
        [this](const Result<model_run::Series>& solved) {
            if (!solved) {
                // Unlike show_failure, this keeps _path, so choosing another solution or medium
                // tries the same run again.
                _series.reset();
                model_plot::clear(plot);
                const QString why = QString::fromStdString(solved.error());
                message_label->setText(why);
                _stack->setCurrentWidget(message_label);
                status_label->setText(tr("No solution."));
                if (_window)
                    _window->show_failure(why);
                return;
            }
            _series = *solved;
            const model_run::Series& s = *_series;
            QString status = tr("%1 of %2 rows solved").arg(s.solved).arg(s.time_s.size());
            if (s.thin > 0)
                status += tr(", %1 thin (dρ only)").arg(s.thin);
            status += s.f0.assumed ? tr(".\nf0 %1 MHz assumed: the run names no crystal.")
                                   : tr(".\nf0 %1 MHz, the run's crystal.");
            // The earlier args have used up their markers, so this fills the %1 left in the f0
            // text: 5000000 Hz shows as 5 MHz. Warnings are added afterwards, so a percent sign in
            // one cannot be taken for a marker.
            status = status.arg(s.f0.hz / 1e6);
            for (const std::string& warning : s.warnings)
                status += QStringLiteral("\n") + QString::fromStdString(warning);
            status_label->setText(status);
            status_label->setToolTip(tr("Shifts %1").arg(QString::fromStdString(s.reference)));
            _stack->setCurrentWidget(plot);
            draw();
        });
}

void ModelPanel::draw() {
    if (!_series)
        return;
    // An empty box reports index -1, which must not be turned into an unsigned position.
    const int q = std::max(0, property_box->currentIndex());
    model_plot::draw(plot, *_series, std::size_t(q), _frame);
    if (_window)
        _window->show_series(*_series, _frame);
}

void ModelPanel::open_plots() {
    // Created on first use and then reused, so later calls only refresh it and bring it to the
    // front.
    if (!_window)
        _window = new ModelPlotsWindow();
    // Brings the window up to date with the tab: draw and the failure paths update it only while
    // it exists.
    if (_series)
        _window->show_series(*_series, _frame);
    else
        _window->show_failure(message_label->text());
    _window->show();
    _window->raise();
    _window->activateWindow();
}
