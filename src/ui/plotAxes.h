#pragma once

#include <QString>
#include <QVector>

#include <qcustomplot.h>

// Time axis: a tick value is a local-epoch time stamp in microseconds and is labelled with
// its time of day, "%H:%M:%S". One value that is not a time blanks every label of that
// redraw, so a broken range never shows half a scale.
class DateAxis : public QCPAxisTicker {
public:
    static QVector<QString> labels(const QVector<double>& ticks);

protected:
    QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale& locale,
                                       QChar formatChar, int precision) override;
};

// Frequency axis: whole hertz in plain digits (truncated toward zero), never an exponent,
// so 10 MHz peaks stay readable to the last digit.
class NonScientificAxis : public QCPAxisTicker {
public:
    static QString label(double tick);
    static QVector<QString> labels(const QVector<double>& ticks);

protected:
    QVector<QString> createLabelVector(const QVector<double>& ticks, const QLocale& locale,
                                       QChar formatChar, int precision) override;
};
