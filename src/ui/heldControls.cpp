/*
 * Parks the enabled state of a set of widgets while they are disabled and gives it back on
 * release.
 */
#include "ui/heldControls.h"

void HeldControls::hold(const std::vector<QWidget*>& widgets) {
    if (held())
        return;
    for (QWidget* w : widgets) {
        // The widget's own flag is read, since isEnabled() is also false under a disabled parent.
        _held.emplace_back(w, !w->testAttribute(Qt::WA_ForceDisabled));
        w->setEnabled(false);
    }
}

void HeldControls::release() {
    // Emptied first, so a set_enabled() call made during the loop acts at once.
    const auto held = std::exchange(_held, {});
    for (const auto& [w, enabled] : held)
        w->setEnabled(enabled);
}

void HeldControls::set_enabled(QWidget* widget, bool enabled) {
    for (auto& [w, state] : _held)
        if (w == widget) {
            state = enabled;
            return;
        }
    widget->setEnabled(enabled);
}
