#pragma once

#include <QWidget>

#include <utility>
#include <vector>

// Controls held disabled while a timed sequence (Stop, a TEC reset, a calibration's end) goes
// through its steps. Whatever enables or disables a held control meanwhile is kept and applied
// on release, so the sequence's end leaves each control as the window last asked for it.
class HeldControls {
public:
    // Disables `widgets`, remembering each one's own state; ignored while controls are held.
    void hold(const std::vector<QWidget*>& widgets);
    // Gives every held control the state it was last asked for.
    void release();
    bool held() const { return !_held.empty(); }
    // Enables or disables `widget` now, or on release while it is held.
    void set_enabled(QWidget* widget, bool enabled);

private:
    std::vector<std::pair<QWidget*, bool>> _held;
};
