/*
 * Builds a window of three stacked plots under a Home button and a message line. show_series draws
 * one quantity per plot and stores the ranges that drawing chose; home puts those ranges back
 * after pans and zooms. show_failure empties the plots and shows the reason instead, until the
 * next show_series hides it.
 */
#include "data_view/modelPlotsWindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "data_view/plotCanvasWidget.h"

// The Qt::Window flag gives it a frame of its own although the parent still owns and deletes it.
ModelPlotsWindow::ModelPlotsWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("film_model_window"));
    setWindowTitle(tr("Film model"));
    auto* column = new QVBoxLayout(this);
    auto* top = new QHBoxLayout();
    home_btn = new QPushButton(tr("Home"), this);
    home_btn->setToolTip(tr("Show all the data again"));
    top->addWidget(home_btn);
    top->addWidget(new QLabel(tr("Drag a plot to pan it, turn the wheel over it to zoom; the "
                                 "time axes move together."),
                              this));
    top->addStretch();
    column->addLayout(top);
    message_label = new QLabel(this);
    message_label->setWordWrap(true);
    message_label->setTextFormat(Qt::PlainText); // reasons quote the file's text
    message_label->hide();
    column->addWidget(message_label);
    for (std::size_t p = 0; p < plots.size(); ++p) {
        PlotCanvasWidget* plot = new PlotCanvasWidget(this);
        plot->setObjectName(QStringLiteral("film_model_plot_%1").arg(p));
        plot->setMinimumSize(400, 150);
        plot->canvas->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
        // One left margin for all: their time axes line up whatever the width of the numbers.
        plot->axes->setAutoMargins(QCP::msTop | QCP::msRight | QCP::msBottom);
        // The zeros do not matter, since those three sides are computed automatically; the left 80
        // pixels hold because that side is not.
        plot->axes->setMargins(QMargins(80, 0, 0, 0));
        column->addWidget(plot, 1);
        plots[p] = plot;
    }
    // A pan or zoom of one time axis moves the others; setRange is silent when nothing changes,
    // so the echo stops there.
    for (PlotCanvasWidget* from : plots)
        for (PlotCanvasWidget* to : plots)
            if (from != to)
                connect(from->axes->axis(QCPAxis::atBottom),
                        QOverload<const QCPRange&>::of(&QCPAxis::rangeChanged),
                        to->axes->axis(QCPAxis::atBottom), [to](const QCPRange& range) {
                            to->axes->axis(QCPAxis::atBottom)->setRange(range);
                            // Changing a range does not repaint, so each moved plot must ask for
                            // it. Queuing merges the requests that one drag sets off.
                            to->canvas->replot(QCustomPlot::rpQueuedReplot);
                        });
    connect(home_btn, &QPushButton::clicked, this, &ModelPlotsWindow::home);
    resize(900, 720);
}

void ModelPlotsWindow::show_series(const model_run::Series& series,
                                   const model_plot::Frame& frame) {
    message_label->hide();
    for (std::size_t p = 0; p < plots.size(); ++p) {
        // A series with two quantities hides the third plot; quantities beyond the third are not
        // drawn here.
        plots[p]->setVisible(p < series.value.size());
        if (p >= series.value.size())
            continue;
        model_plot::draw(plots[p], series, p, frame);
        // Read straight after draw, while the range is still the fitted one and not the user's.
        _home_y[p] = plots[p]->axes->axis(QCPAxis::atLeft)->range();
    }
    // One range serves all the plots, as they are drawn against the same times.
    _home_x = plots[0]->axes->axis(QCPAxis::atBottom)->range();
}

void ModelPlotsWindow::show_failure(const QString& why) {
    message_label->setText(why);
    message_label->show();
    for (PlotCanvasWidget* plot : plots)
        model_plot::clear(plot);
}

void ModelPlotsWindow::home() {
    for (std::size_t p = 0; p < plots.size(); ++p) {
        plots[p]->axes->axis(QCPAxis::atLeft)->setRange(_home_y[p]);
        // The first pass already moves the linked time axes; the later ones find the range in
        // place.
        plots[p]->axes->axis(QCPAxis::atBottom)->setRange(_home_x);
        plots[p]->canvas->replot(QCustomPlot::rpQueuedReplot);
    }
}
