#pragma once

#include <QWidget>

#include <array>
#include <optional>
#include <vector>

#include "data_stats/fittedSeries.h"
#include "data_stats/viewSeries.h"

class QCheckBox;
class QComboBox;

// What the viewer shows: which overtones, the quantity of the frequency and of the
// dissipation panel, relative or clock time on the x axes, whether the temperature panel is
// shown and whether a growing file is followed. The choices are kept between sessions.
class ViewChoices : public QWidget {
    Q_OBJECT
public:
    explicit ViewChoices(QWidget* parent = nullptr);

    // Only the overtones of the loaded file can be chosen.
    void set_present(const std::vector<int>& overtones);
    bool shows(int n) const;
    void toggle(int n);
    // The fitted choices are offered while a loaded file has its per-sweep results beside it;
    // without them a fitted choice falls back to the same quantity from the stored columns.
    void set_fit_available(bool available);
    view_series::FrequencyQuantity frequency() const;
    view_series::DissipationQuantity dissipation() const;
    // The fitted quantity chosen for a panel, none for a stored column's.
    std::optional<fitted_series::Quantity> fitted_frequency() const;
    std::optional<fitted_series::Quantity> fitted_dissipation() const;
    bool clock_time() const;

    // By overtone index (n = 2 i + 1).
    std::array<QCheckBox*, 5> overtone_boxes{};
    QComboBox* frequency_box = nullptr;
    QComboBox* dissipation_box = nullptr;
    QComboBox* time_box = nullptr;
    QCheckBox* follow_box = nullptr;
    // The temperature panel, which a small screen may rather give to the other two.
    QCheckBox* temperature_box = nullptr;

signals:
    // An overtone was shown or hidden.
    void overtones_changed();
    // A panel's quantity or the time axis changed.
    void quantities_changed();
    void temperature_shown(bool shown);

private:
    void restore();
    void save() const;
};
