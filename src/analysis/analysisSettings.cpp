#include "analysis/analysisSettings.h"

namespace analysis {

bool SettingField::is_default(const Settings& settings) const {
    return text(settings) == text(Settings{});
}

const std::vector<SettingField>& setting_fields() {
    static const std::vector<SettingField> fields = {
        {"peak_position",
         [](const Settings& s) { return std::string(peak_method_name(s.peak_method)); },
         [](const std::string& text, Settings& s) {
             const auto method = peak_method_from_text(text);
             if (method)
                 s.peak_method = *method;
             return method.has_value();
         }},
    };
    return fields;
}

} // namespace analysis
