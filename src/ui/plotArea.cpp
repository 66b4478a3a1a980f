/*
 * Adds a frame to the plot widget at paint time. The setters only schedule a repaint, which is
 * enough because the frame is not part of the replotted content.
 */
#include "ui/plotArea.h"

#include <QPainter>
#include <qdrawutil.h>

PlotArea::PlotArea(QWidget* parent) : QCustomPlot(parent) {}

void PlotArea::setFrameShape(QFrame::Shape shape) {
    _shape = shape;
    update();
}

void PlotArea::setFrameShadow(QFrame::Shadow shadow) {
    _shadow = shadow;
    update();
}

void PlotArea::setLineWidth(int width) {
    _lineWidth = width;
    update();
}

void PlotArea::paintEvent(QPaintEvent* event) {
    QCustomPlot::paintEvent(event);
    // Box is the only shape drawn; a width of zero or less also means no frame.
    if (_shape != QFrame::Box || _lineWidth <= 0)
        return;
    // The frame is painted over the plot's outer margin, which holds only background.
    QPainter painter(this);
    if (_shadow == QFrame::Plain)
        qDrawPlainRect(&painter, rect(), palette().color(QPalette::WindowText), _lineWidth);
    else
        qDrawShadeRect(&painter, rect(), palette(), _shadow == QFrame::Sunken, _lineWidth);
}
