#pragma once

#include "analysis/peakPosition.h"
#include "ui/rememberedChoice.h"

// The window's "Continuous peak position" choice: the resonance at the smoothing spline's own
// maximum instead of its best evaluation point. Off until the user ticks it, and remembered
// between sessions.
class PeakPositionOption : public RememberedChoice {
    Q_OBJECT
public:
    static constexpr const char* kKey = "run/continuous_peak_position";
    explicit PeakPositionOption(QWidget* parent = nullptr);

    analysis::PeakMethod method() const;
};
