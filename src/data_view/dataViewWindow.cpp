#include "data_view/dataViewWindow.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "base/console.h"
#include "base/constants.h"
#include "base/printableText.h"
#include "data_stats/shiftReport.h"
#include "data_stats/viewSeries.h"
#include "data_view/intervalBands.h"
#include "data_view/navigationToolbar.h"
#include "data_view/panelPlot.h"
#include "data_view/resultTabs.h"

namespace {

const std::array<const char*, 5> kFrequencyLabels = {"F_0", "F_3", "F_5", "F_7", "F_9"};
const std::array<const char*, 5> kDissipationLabels = {"D_0", "D_3", "D_5", "D_7", "D_9"};
const int kFollowMs = 3000;

void print_lines(const std::vector<std::string>& lines) {
    for (const std::string& line : lines)
        std::cout << line << '\n';
    std::cout.flush();
}

// The x of every row on a clock axis: the rows' wall-clock seconds (shown as UTC, so the
// axis reads the clock as written). A row whose clock field is not a reading takes its
// neighbour's clock moved by the relative time between them, so x keeps rising for drawing.
std::vector<double> clock_x(const measurement_table::Table& table) {
    std::vector<double> x = table.clock.seconds();
    double last_x = std::nan(""), last_t = std::nan("");
    for (std::size_t r = 0; r < x.size(); ++r) {
        if (std::isnan(x[r]) && !std::isnan(last_x))
            x[r] = last_x + (table.time_s[r] - last_t);
        if (!std::isnan(x[r])) {
            last_x = x[r];
            last_t = table.time_s[r];
        }
    }
    // Rows before the first reading, from the first reading back.
    for (std::size_t r = x.size(); r-- > 0;)
        if (std::isnan(x[r]) && r + 1 < x.size())
            x[r] = x[r + 1] - (table.time_s[r + 1] - table.time_s[r]);
    return x;
}

// The x of every row on the relative-time axis. A single measurement's first rows may come
// before its clock started (no relative time yet); they are drawn at the first time there is,
// so x keeps rising for drawing.
std::vector<double> relative_x(const measurement_table::Table& table) {
    std::vector<double> x = table.time_s;
    const auto first = std::find_if(x.begin(), x.end(), [](double t) { return !std::isnan(t); });
    if (first != x.end())
        std::fill(x.begin(), first, *first);
    return x;
}

// The x of every row for drawing, shared by the panels. Relative times that need no filling
// are the table's own column.
std::shared_ptr<const std::vector<double>>
x_values(const std::shared_ptr<measurement_table::Table>& table, bool clock) {
    if (clock)
        return std::make_shared<const std::vector<double>>(clock_x(*table));
    if (table->time_s.empty() || !std::isnan(table->time_s.front()))
        return std::shared_ptr<const std::vector<double>>(table, &table->time_s);
    return std::make_shared<const std::vector<double>>(relative_x(*table));
}

std::shared_ptr<const void> owner(const std::shared_ptr<measurement_table::Table>& table) {
    return table;
}

std::vector<int> present_overtones(const measurement_table::Table& table) {
    std::vector<int> present;
    for (const auto& o : table.overtones)
        present.push_back(o.n);
    return present;
}

// Where a relative time falls on the x axis: the x of the nearest row plus the rest. Rows
// are in rising time, so the nearest is found by bisection.
double x_of(double time_s, const std::vector<double>& time, const std::vector<double>& x) {
    if (time.empty() || std::isnan(time_s))
        return time_s;
    const auto after = std::lower_bound(time.begin(), time.end(), time_s);
    std::size_t nearest = std::size_t(after - time.begin());
    if (nearest == time.size() ||
        (nearest > 0 && time_s - time[nearest - 1] < time[nearest] - time_s))
        nearest = nearest == 0 ? 0 : nearest - 1;
    return x[nearest] + (time_s - time[nearest]);
}

QString frequency_axis(view_series::FrequencyQuantity q) {
    switch (q) {
    case view_series::FrequencyQuantity::shift_over_n:
        return QStringLiteral("Δf_n/n (Hz)");
    case view_series::FrequencyQuantity::sauerbrey_mass:
        return QStringLiteral("Mass (ng/cm²)");
    case view_series::FrequencyQuantity::shift:
        break;
    }
    return QStringLiteral("Frequency shift (Hz)");
}

QString fitted_axis(fitted_series::Quantity q) {
    switch (q) {
    case fitted_series::Quantity::dissipation_shift:
        return QStringLiteral("ΔD_n, fit (10⁻⁶)");
    case fitted_series::Quantity::half_bandwidth_shift:
        return QStringLiteral("ΔΓ_n, fit (Hz)");
    case fitted_series::Quantity::shift_over_n:
        break;
    }
    return QStringLiteral("Δf_n/n, fit (Hz)");
}

QColor overtone_colour(int n) {
    return QColor(QString::fromStdString(Constants::plot_color_multi[std::size_t((n - 1) / 2)]));
}

QString dissipation_axis(view_series::DissipationQuantity q) {
    switch (q) {
    case view_series::DissipationQuantity::true_shift:
        return QStringLiteral("ΔD_n (10⁻⁶)");
    case view_series::DissipationQuantity::half_bandwidth_shift:
        return QStringLiteral("ΔΓ_n (Hz)");
    case view_series::DissipationQuantity::legacy_shift:
        break;
    }
    return QStringLiteral("Dissipation shift");
}

NavigationToolbar* panel_toolbar(DataViewWindow* window, PlotCanvasWidget* target, const char* name,
                                 const QString& label) {
    auto* bar = new NavigationToolbar(target->canvas, window);
    bar->setObjectName(QString::fromLatin1(name));
    // Each toolbar says which plot it drives.
    bar->insertWidget(bar->actions().first(), new QLabel(label, bar));
    window->addToolBar(bar);
    return bar;
}

} // namespace

DataViewWindow::DataViewWindow() : QMainWindow(nullptr) {
    ui.setupUi(this);
    connect(ui.pushButton, &QPushButton::clicked, this, &DataViewWindow::update_graph);
    connect(ui.getFile_btn, &QPushButton::clicked, this, &DataViewWindow::openFileNameDialog);
    connect(ui.process_btn, &QPushButton::clicked, this, &DataViewWindow::process_data);
    toolbar_F = panel_toolbar(this, ui.PlotCanvasWidget, "toolbar_F", tr("Frequency:"));
    toolbar_D = panel_toolbar(this, ui.PlotCanvasWidget_D, "toolbar_D", tr("Dissipation:"));
    toolbar_T = panel_toolbar(this, ui.PlotCanvasWidget_T, "toolbar_T", tr("Temperature:"));
    _panels = {new PanelPlot(ui.PlotCanvasWidget), new PanelPlot(ui.PlotCanvasWidget_D),
               new PanelPlot(ui.PlotCanvasWidget_T)};
    for (PanelPlot* panel : _panels) {
        PlotCanvasWidget* target = qobject_cast<PlotCanvasWidget*>(panel->parent());
        // Clicking an overtone's legend entry shows or hides it on every panel.
        connect(target->canvas, &QCustomPlot::legendClick, this,
                [this, panel](QCPLegend*, QCPAbstractLegendItem* item, QMouseEvent*) {
                    auto* entry = qobject_cast<QCPPlottableLegendItem*>(item);
                    if (const int n =
                            entry ? panel->overtone_of(qobject_cast<QCPGraph*>(entry->plottable()))
                                  : 0)
                        ui.view_choices->toggle(n);
                });
    }
    connect(ui.view_choices, &ViewChoices::overtones_changed, this,
            &DataViewWindow::show_overtones);
    connect(ui.view_choices, &ViewChoices::quantities_changed, this, [this] {
        if (_loaded)
            draw(true);
    });
    const auto show_temperature = [this](bool shown) {
        ui.PlotCanvasWidget_T->setVisible(shown);
        toolbar_T->setVisible(shown);
        // Its rows' share of the height goes to the other panels.
        for (int row : {8, 9})
            ui.gridLayout->setRowStretch(row, shown ? 3 : 0);
    };
    show_temperature(ui.view_choices->temperature_box->isChecked());
    connect(ui.view_choices, &ViewChoices::temperature_shown, this, show_temperature);
    fit_to_screen();
    follow_timer = new QTimer(this);
    follow_timer->setInterval(kFollowMs);
    connect(follow_timer, &QTimer::timeout, this, &DataViewWindow::follow_now);
    connect(ui.view_choices->follow_box, &QCheckBox::toggled, this,
            [this](bool on) { on ? follow_timer->start() : follow_timer->stop(); });
    bands = new IntervalBands(
        {ui.time_initial, ui.time_initial_stop, ui.time_final, ui.time_final_stop}, this);
    bands->add_plot(ui.PlotCanvasWidget, toolbar_F);
    bands->add_plot(ui.PlotCanvasWidget_D, toolbar_D);
    bands->add_plot(ui.PlotCanvasWidget_T, toolbar_T);
    // Under the view choices, so the plots keep their height on a small screen.
    static_cast<QGridLayout*>(ui.view_choices->layout())->addWidget(bands->selector(), 5, 0, 1, 2);
    results = new ResultTabs(ui.textEdit, ui.gridLayout_2);
    // A plateau of the Steps tab becomes an interval as if typed in its boxes.
    connect(results, &ResultTabs::interval_chosen, this,
            [this](int which, double start_s, double end_s) {
                QDoubleSpinBox* start =
                    which == IntervalBands::kFinal ? ui.time_final : ui.time_initial;
                QDoubleSpinBox* stop =
                    which == IntervalBands::kFinal ? ui.time_final_stop : ui.time_initial_stop;
                start->setValue(start_s);
                stop->setValue(end_s);
            });
    connect(bands, &IntervalBands::intervals_changed, this, [this] {
        results->refresh(bands->interval(IntervalBands::kInitial),
                         bands->interval(IntervalBands::kFinal));
        // The fitted curves are drawn against the initial interval.
        const ViewChoices* choices = ui.view_choices;
        if (_loaded && _sweeps && (choices->fitted_frequency() || choices->fitted_dissipation()))
            draw(false);
    });
    filename_csv.clear();
    ui.textEdit->clear();
}

DataViewWindow::~DataViewWindow() = default;

void DataViewWindow::fit_to_screen() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // Room for the title bar: a window taller than the screen would hide its lowest panel.
    const QSize room = screen->availableGeometry().size() - QSize(0, 40);
    resize(size().boundedTo(room));
}

void DataViewWindow::report_failure(const QString& message) {
    _last_error = message;
    // Failures quote the file's text: on the terminal without its control bytes, in the box
    // as plain text, never as markup.
    console(printable_text(message.toStdString()));
    // One box at a time: a new failure replaces the text of a box still open. A closed box
    // is only deleted later, so it counts as gone as soon as it is hidden.
    if (!_box || !_box->isVisible()) {
        _box =
            new QMessageBox(QMessageBox::Warning, windowTitle(), QString(), QMessageBox::Ok, this);
        _box->setTextFormat(Qt::PlainText);
        _box->setText(message);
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
    if (sweeps_table::is_sweeps_file(filename_csv.toStdString()))
        filename_csv =
            QString::fromStdString(sweeps_table::csv_path_of(filename_csv.toStdString()));
    auto table = measurement_table::load(filename_csv.toStdString());
    if (!table) {
        report_failure(QString::fromStdString(table.error()));
        return false;
    }
    _table = std::make_shared<measurement_table::Table>(std::move(table.value()));
    _notes = run_metadata::read_notes(filename_csv.toStdString());
    _loaded_size = QFileInfo(filename_csv).size();
    take_columns();
    load_sweeps();
    ui.view_choices->set_present(present_overtones(*_table));
    _loaded = true;
    _last_error.clear();
    return true;
}

void DataViewWindow::load_sweeps() {
    _sweeps.reset();
    _sweeps_size = 0;
    const std::string path = sweeps_table::path_beside(filename_csv.toStdString());
    const QFileInfo file(QString::fromStdString(path));
    if (file.exists()) {
        auto table = sweeps_table::load(path);
        if (table) {
            _sweeps = std::make_shared<const sweeps_table::Table>(std::move(table.value()));
            _sweeps_size = file.size();
        } else {
            console("The fitted sweeps are left out: " + table.error());
        }
    }
    ui.view_choices->set_fit_available(bool(_sweeps));
}

std::vector<PanelPlot::Curve>
DataViewWindow::fitted_curves(fitted_series::Quantity what,
                              const std::array<const char*, 5>& labels,
                              const std::vector<double>& x) const {
    const shift_report::Interval initial = bands->interval(IntervalBands::kInitial);
    const bool clock = ui.view_choices->clock_time();
    std::vector<PanelPlot::Curve> curves;
    for (const sweeps_table::OvertoneSeries& o : _sweeps->overtones) {
        auto s = std::make_shared<fitted_series::Series>(
            fitted_series::of(o, what, initial.start, initial.end));
        // On a clock axis a sweep sits where its relative time falls among the rows.
        if (clock)
            for (double& t : s->time_s)
                t = x_of(t, _table->time_s, x);
        const ShiftColumn y(&s->values, s->reference, s->scale);
        curves.push_back({QString::fromLatin1(labels[std::size_t((o.n - 1) / 2)]),
                          overtone_colour(o.n), o.n, y, s,
                          std::shared_ptr<const std::vector<double>>(s, &s->time_s)});
    }
    return curves;
}

void DataViewWindow::take_columns() {
    time_relative = _table->time_s;
    ShiftColumn* f[] = {&f_0, &f_1, &f_2, &f_3, &f_4};
    ShiftColumn* d[] = {&d_0, &d_1, &d_2, &d_3, &d_4};
    for (int i = 0; i < 5; ++i) {
        *f[i] = ShiftColumn::missing(_table->rows());
        *d[i] = ShiftColumn::missing(_table->rows());
    }
    for (const measurement_table::OvertoneColumns& o : _table->overtones) {
        const int i = (o.n - 1) / 2;
        *f[i] = view_series::frequency(o, view_series::FrequencyQuantity::shift, 0).values;
        *d[i] = view_series::dissipation(o, view_series::DissipationQuantity::legacy_shift).values;
    }
}

void DataViewWindow::draw(bool home) {
    const ViewChoices* choices = ui.view_choices;
    const bool clock = choices->clock_time();
    const std::shared_ptr<const std::vector<double>> x = x_values(_table, clock);
    const double f0 = _notes.nominal_frequency_hz.value_or(shift_report::nominal_f0(*_table));
    std::vector<PanelPlot::Curve> frequency, dissipation;
    for (const measurement_table::OvertoneColumns& o : _table->overtones) {
        const int i = (o.n - 1) / 2;
        const QColor colour(QString::fromStdString(Constants::plot_color_multi[std::size_t(i)]));
        const auto curve = [&](const char* label, const view_series::QuantityColumn& column) {
            return PanelPlot::Curve{QString::fromLatin1(label), colour, o.n, column.values,
                                    column.owned ? column.owned : owner(_table)};
        };
        frequency.push_back(
            curve(kFrequencyLabels[i], view_series::frequency(o, choices->frequency(), f0)));
        dissipation.push_back(
            curve(kDissipationLabels[i], view_series::dissipation(o, choices->dissipation())));
    }
    const std::optional<fitted_series::Quantity> fitted_f =
        _sweeps ? choices->fitted_frequency() : std::nullopt;
    const std::optional<fitted_series::Quantity> fitted_d =
        _sweeps ? choices->fitted_dissipation() : std::nullopt;
    if (fitted_f)
        frequency = fitted_curves(*fitted_f, kFrequencyLabels, *x);
    if (fitted_d)
        dissipation = fitted_curves(*fitted_d, kDissipationLabels, *x);
    std::vector<PanelPlot::Curve> temperature = {
        {QStringLiteral("Temperature"), QColor(QStringLiteral("#B45F04")), 0,
         ShiftColumn(&_table->temperature), owner(_table)}};

    const struct {
        PlotCanvasWidget* target;
        NavigationToolbar* bar;
        std::vector<PanelPlot::Curve>* curves;
        QString y_label, title;
    } panels[] = {
        {ui.PlotCanvasWidget, toolbar_F, &frequency,
         fitted_f ? fitted_axis(*fitted_f) : frequency_axis(choices->frequency()),
         fitted_f ? QStringLiteral("Frequency Data: Fit of Every Sweep")
                  : QStringLiteral("Frequency Data")},
        {ui.PlotCanvasWidget_D, toolbar_D, &dissipation,
         fitted_d ? fitted_axis(*fitted_d) : dissipation_axis(choices->dissipation()),
         fitted_d ? QStringLiteral("Dissipation Data: Fit of Every Sweep")
                  : QStringLiteral("Dissipation Data")},
        {ui.PlotCanvasWidget_T, toolbar_T, &temperature, QStringLiteral("Temperature (°C)"),
         QStringLiteral("Temperature")},
    };
    std::vector<plot_markers::Marker> markers;
    for (const run_metadata::Event& e : _notes.events)
        markers.push_back({x_of(e.time_s, _table->time_s, *x), QString::fromStdString(e.label)});
    // The interval bands are in relative time; on a clock axis they move by the rows' clock.
    if (clock)
        bands->set_axis([this, x](double t) { return x_of(t, _table->time_s, *x); },
                        [this, x](double at) { return x_of(at, *x, _table->time_s); });
    else
        bands->set_axis({}, {});
    for (std::size_t p = 0; p < 3; ++p) {
        const auto& panel = panels[p];
        const bool keep_view = !home && !panel.bar->at_home();
        panel.target->axes->axis(QCPAxis::atLeft)->setLabel(panel.y_label);
        panel.target->set_title(panel.title);
        _panels[p]->set_clock_axis(clock);
        _panels[p]->set_curves(x, std::move(*panel.curves));
        _panels[p]->set_markers(markers);
        // Home shows all the data, a zoomed or panned view stays as the user left it.
        keep_view ? panel.bar->renew_home() : panel.bar->set_home();
    }
    show_overtones();
}

void DataViewWindow::show_overtones() {
    for (PanelPlot* panel : _panels)
        for (int n : {1, 3, 5, 7, 9})
            panel->set_shown(n, ui.view_choices->shows(n));
    for (PlotCanvasWidget* target : {ui.PlotCanvasWidget, ui.PlotCanvasWidget_D})
        target->canvas->replot();
}

void DataViewWindow::update_graph() {
    if (!get_data())
        return;
    results->forget();
    draw(true);
}

void DataViewWindow::follow_now() {
    const qint64 size = QFileInfo(filename_csv).size();
    if (!_loaded || size <= _loaded_size)
        return;
    // Only the new rows are read; a file that was replaced meanwhile is read whole.
    // The columns may move as they grow: the panels let go of them first.
    for (PanelPlot* panel : _panels)
        panel->release();
    const std::size_t overtones = _table->overtones.size();
    const bool appended =
        bool(measurement_table::append_new_rows(*_table, filename_csv.toStdString()));
    if (appended) {
        _loaded_size = size;
        take_columns();
        const QFileInfo sweeps(
            QString::fromStdString(sweeps_table::path_beside(filename_csv.toStdString())));
        if (sweeps.exists() != bool(_sweeps) || sweeps.size() != _sweeps_size)
            load_sweeps();
    } else {
        get_data(); // on failure the table is as it was
    }
    draw(false);
    if (appended && _table->overtones.size() != overtones)
        ui.view_choices->set_present(present_overtones(*_table));
}

interval_stats::ShiftSeries DataViewWindow::loaded_series() const {
    return {&time_relative, {f_0, f_1, f_2, f_3, f_4}, {d_0, d_1, d_2, d_3, d_4}};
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
    const auto report = interval_stats::process(loaded_series(), times);
    print_lines(interval_stats::console_indices(interval_stats::indices(time_relative, times)));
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
    results->process(_table, filename_csv.toStdString(), bands->interval(IntervalBands::kInitial),
                     bands->interval(IntervalBands::kFinal));
    _last_error.clear();
}
