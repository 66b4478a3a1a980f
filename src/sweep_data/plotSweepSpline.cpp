/*
 * Runs the sweep computation and shows its result as a grid of plots in a window of its own.
 * script() is the entry: it calls sweep_spline::compute, reports a failure on the console and in a
 * message box, or else prints the figure's lines and builds the window. The constructor lays out
 * the panels and has draw_panel fill those marked as shown. The plots hold copies of the data, so
 * the computed figure is needed only while the constructor runs.
 */
#include "sweep_data/plotSweepSpline.h"

#include <QMessageBox>
#include <QVBoxLayout>

#include <iostream>

#include <qcustomplot.h>

#include "base/console.h"
#include "base/constants.h"
#include "base/printableText.h"
#include "data_view/navigationToolbar.h"

namespace {

const std::array<const char*, 5> kTitles = {"Fundamental", "3-rd Overtone", "5-th Overtone",
                                            "7-th Overtone", "9-th Overtone"};

QVector<double> q(const std::vector<double>& v) {
    return QVector<double>(v.begin(), v.end());
}

void draw_panel(QCustomPlot* canvas, QCPAxisRect* rect, const sweep_spline::OvertoneFit& o,
                const QColor& colour) {
    QCPAxis* x = rect->axis(QCPAxis::atBottom);
    QCPAxis* y = rect->axis(QCPAxis::atLeft);

    QCPGraph* raw = canvas->addGraph(x, y);
    raw->setLineStyle(QCPGraph::lsNone);
    raw->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, colour, colour, 2.5));
    // The last argument promises points already sorted by x, which spares a sort. load_sweep
    // refuses frequencies that do not increase, and the 1 Hz grid rises by construction, so it
    // holds for both curves.
    raw->setData(q(o.F), q(o.A_b), true);

    QCPGraph* spline = canvas->addGraph(x, y);
    spline->setPen(QPen(Qt::black, 2));
    spline->setData(q(o.G), q(o.P), true);

    QCPGraph* marks = canvas->addGraph(x, y);
    marks->setLineStyle(QCPGraph::lsNone);
    marks->setScatterStyle(
        QCPScatterStyle(QCPScatterStyle::ssCross, QPen(Qt::red, 1.5), Qt::NoBrush, 20));
    // Left, peak, right: in frequency order, as the graph keeps its points sorted.
    for (std::size_t index : {o.left, o.p, o.right})
        marks->addData(o.G[index], o.P[index]);

    // Scientific tick labels with powers of ten, no offset: five digits tell 1 kHz apart
    // even at the 9th overtone.
    x->setNumberFormat(QStringLiteral("eb"));
    x->setNumberPrecision(4);
    x->ticker()->setTickCount(4);
    x->setLabel(QStringLiteral("Frequency (Hz)"));
    y->setLabel(QStringLiteral("Amplitude (dB)"));
    // Fitting the axes to the data has to follow the setData and addData calls. The y range then
    // grows by a tenth about its centre, so 0 to 20 dB becomes -1 to 21 and the peak clears the
    // frame.
    rect->axis(QCPAxis::atBottom)->rescale();
    rect->axis(QCPAxis::atLeft)->rescale();
    y->scaleRange(1.1, y->range().center());
}

} // namespace

SweepFigureWindow::SweepFigureWindow(const sweep_spline::Figure& figure) : QMainWindow(nullptr) {
    setAttribute(Qt::WA_DeleteOnClose);
    setObjectName(QStringLiteral("SweepFigureWindow"));
    setWindowTitle(QStringLiteral("Sweeps and splines"));
    resize(1000, 900);

    canvas = new QCustomPlot(this);
    canvas->setObjectName(QStringLiteral("canvas"));
    setCentralWidget(canvas);

    QCPLayoutGrid* grid = canvas->plotLayout();
    // Removes the axis rectangle QCustomPlot creates by default. The plot's own xAxis and yAxis go
    // with it, so drawing must use the axes of each panel's rectangle.
    grid->clear();
    for (int n = 0; n < 6; ++n) {
        auto* cell = new QCPLayoutGrid;
        // Two panels to a row: n = 3 lands in row 1, column 1. Each has a nested grid so that a
        // title can sit above its axes.
        grid->addElement(n / 2, n % 2, cell);
        auto* rect = new QCPAxisRect(canvas);
        // Overtones the calibration did not find get an empty panel, like the sixth.
        if (n < 5 && figure.overtones[std::size_t(n)].shown) {
            auto* title = new QCPTextElement(canvas, QString::fromLatin1(kTitles[n]),
                                             QFont(font().family(), 10, QFont::Bold));
            cell->addElement(0, 0, title);
            cell->addElement(1, 0, rect);
            draw_panel(canvas, rect, figure.overtones[n],
                       QColor(QString::fromStdString(Constants::plot_color_multi[n])));
        } else {
            cell->addElement(0, 0, rect);
            for (QCPAxis* axis : rect->axes())
                axis->setVisible(false);
        }
        panels[n] = rect;
    }
    grid->setRowSpacing(4);
    grid->setColumnSpacing(8);
    canvas->replot();

    toolbar = new NavigationToolbar(canvas, this);
    addToolBar(toolbar);
}

namespace plot_sweep_spline {

SweepFigureWindow* script(QWidget* parent) {
    const auto figure = sweep_spline::compute();
    if (!figure) {
        console(printable_text(figure.error()));
        // The box starts without text, so that the reason is set only once the format is plain.
        // show() does not block: script() returns while the box is still open, and the box frees
        // itself when closed.
        auto* box =
            new QMessageBox(QMessageBox::Warning, QString::fromStdString(Constants::app_title),
                            QString(), QMessageBox::Ok, parent);
        box->setTextFormat(Qt::PlainText); // the reason quotes the sweep file's text
        box->setText(QString::fromStdString(figure.error()));
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
        return nullptr;
    }
    for (const std::string& line : figure->console)
        std::cout << line << '\n';
    std::cout.flush();
    // The window has no parent and deletes itself on closing, so the returned pointer is valid
    // only until then.
    auto* window = new SweepFigureWindow(*figure);
    window->show();
    return window;
}

} // namespace plot_sweep_spline
