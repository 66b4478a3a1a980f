#pragma once

#include <QFrame>

#include <qcustomplot.h>

// A plot area of the main window: a QCustomPlot that draws a frame around itself the way
// a QFrame does (QCustomPlot is a plain QWidget and has none of its own).
class PlotArea : public QCustomPlot {
    Q_OBJECT
public:
    explicit PlotArea(QWidget* parent = nullptr);

    QFrame::Shape frameShape() const { return _shape; }
    QFrame::Shadow frameShadow() const { return _shadow; }
    int lineWidth() const { return _lineWidth; }
    void setFrameShape(QFrame::Shape shape);
    void setFrameShadow(QFrame::Shadow shadow);
    void setLineWidth(int width);
    // The size a scroll-area-like view asks for, so the plot areas of a column share
    // its height instead of collapsing to QCustomPlot's small default.
    QSize sizeHint() const override { return QSize(256, 192); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFrame::Shape _shape = QFrame::NoFrame;
    QFrame::Shadow _shadow = QFrame::Sunken;
    int _lineWidth = 1;
};
