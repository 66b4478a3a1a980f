/*
 * Builds the checkbox and turns its tick into a peak method, read afresh on each call, so a caller
 * notices a change only by asking again.
 */
#include "ui/peakPositionOption.h"

PeakPositionOption::PeakPositionOption(QWidget* parent)
    : RememberedChoice(tr("Continuous peak position"), kKey, parent) {
    setObjectName(QStringLiteral("checkBox_ContinuousPeak"));
    setToolTip(tr("Take the resonance frequency at the fitted curve's maximum between its "
                  "points instead of at its highest point"));
}

analysis::PeakMethod PeakPositionOption::method() const {
    return isChecked() ? analysis::PeakMethod::continuous : analysis::PeakMethod::grid;
}
