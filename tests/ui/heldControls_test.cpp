#include <gtest/gtest.h>

#include <QPushButton>
#include <QWidget>

#include "ui/heldControls.h"

// A sequence's end gives each control the state last asked for, not the one it had at the
// hold; a second hold while one lasts would take the held states for the controls' own.
TEST(HeldControls, ReleaseAppliesWhatWasAskedMeanwhile) {
    QWidget parent;
    QPushButton enabled(&parent), disabled(&parent), enabled_later(&parent), unheld(&parent);
    disabled.setEnabled(false);
    enabled_later.setEnabled(false);

    HeldControls held;
    held.hold({&enabled, &disabled, &enabled_later});
    EXPECT_TRUE(held.held());
    for (QWidget* w : {&enabled, &disabled, &enabled_later})
        EXPECT_FALSE(w->isEnabled());

    held.hold({&enabled, &unheld}); // ignored while the first hold lasts
    EXPECT_TRUE(unheld.isEnabled());
    held.set_enabled(&enabled_later, true);
    EXPECT_FALSE(enabled_later.isEnabled()) << "kept for the release";
    held.set_enabled(&unheld, false);
    EXPECT_FALSE(unheld.isEnabled()) << "a control not held changes at once";

    held.release();
    EXPECT_FALSE(held.held());
    EXPECT_TRUE(enabled.isEnabled());
    EXPECT_FALSE(disabled.isEnabled());
    EXPECT_TRUE(enabled_later.isEnabled());
    held.set_enabled(&enabled, false);
    EXPECT_FALSE(enabled.isEnabled()) << "after the release, at once again";
}
