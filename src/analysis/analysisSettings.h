#pragma once

#include <string>
#include <vector>

#include "analysis/peakPosition.h"

namespace analysis {

// Which resonance model every analysed sweep is fitted with, beside the threshold chain:
// the series branch beside a feed-through (lorentzian), or no fit at all (none).
enum class FitModel { lorentzian, none };

// The analysis choices of a run. A run, an archive or a file that does not name one of them
// has its default.
struct Settings {
    // How the resonance is read off each fitted sweep.
    PeakMethod peak_method = PeakMethod::grid;
    // The model each sweep's resonance is fitted with.
    FitModel resonance_fit = FitModel::lorentzian;
};

// One setting as the child's arguments, the metadata's "analysis" object and the archive's
// root attributes all name and spell it. Every writer and reader goes through the rows of
// setting_fields(), so a new setting is a field above and one row there.
struct SettingField {
    const char* key; // "peak_position"
    std::string (*text)(const Settings& settings);
    // Sets the field from its text; false, leaving it as it was, for no value of the setting.
    bool (*read)(const std::string& text, Settings& settings);

    // Whether `settings` holds this field's default.
    bool is_default(const Settings& settings) const;
};

const std::vector<SettingField>& setting_fields();

} // namespace analysis
