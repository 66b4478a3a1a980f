#pragma once

#include <QLabel>
#include <QString>

// Text and style sheets are set only when they change: a new style sheet re-polishes the
// widget, which costs more than the whole curve update of a tick.
inline void set_if_changed(QLabel* label, const QString& text) {
    if (label->text() != text)
        label->setText(text);
}

inline void style_if_changed(QWidget* widget, const QString& sheet) {
    if (widget->styleSheet() != sheet)
        widget->setStyleSheet(sheet);
}
