#pragma once

#include <QCheckBox>

// A check box of the window whose choice is remembered between sessions, under `key` in the
// window's settings, like the window's other settings; `off` until the user ticks it.
class RememberedChoice : public QCheckBox {
    Q_OBJECT
public:
    RememberedChoice(const QString& text, const char* key, QWidget* parent = nullptr);
};
