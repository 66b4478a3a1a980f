#pragma once

#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QSpinBox>
#include <QString>
#include <QWidget>

// Makers for the main window's widget tree: every widget gets its object name as it is made,
// and every text goes through the translator in the window's one context.
namespace named_widgets {

inline QString tr(const char* text) {
    return QCoreApplication::translate("MainWindow", text);
}

template <typename W> W* make(QWidget* parent, const char* name) {
    auto* widget = new W(parent);
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// Most widgets of the left column take the width they need and never grow in height.
template <typename W> W* make_compact(QWidget* parent, const char* name) {
    auto* widget = make<W>(parent, name);
    widget->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    return widget;
}

inline QFrame* make_rule(QWidget* parent, const char* name) {
    auto* rule = make<QFrame>(parent, name);
    rule->setFrameShape(QFrame::HLine);
    rule->setFrameShadow(QFrame::Sunken);
    return rule;
}

inline QComboBox* make_combo(QWidget* parent, const char* name, bool editable) {
    auto* box = make_compact<QComboBox>(parent, name);
    box->setEditable(editable);
    return box;
}

inline QSpinBox* make_spin(QWidget* parent, const char* name, int minimum, int maximum, int value) {
    auto* box = make_compact<QSpinBox>(parent, name);
    box->setMinimum(minimum);
    box->setMaximum(maximum);
    box->setSingleStep(1);
    box->setValue(value);
    return box;
}

} // namespace named_widgets
