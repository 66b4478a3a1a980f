/*
 * Holds the table through which analysis settings are turned into text and back. Each row pairs a
 * key with a writer and a reader, and the default test is built on the writer alone.
 */
#include "analysis/analysisSettings.h"

namespace analysis {

namespace {

// Everything but none is spelled "lorentzian", so a further model needs its own branch here and a
// place in the reader's list below.
const char* model_name(FitModel model) {
    return model == FitModel::none ? "none" : "lorentzian";
}

} // namespace

// Compares spellings instead of values, so it works for a field of any type.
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
        {"resonance_fit",
         [](const Settings& s) { return std::string(model_name(s.resonance_fit)); },
         [](const std::string& text, Settings& s) {
             // Looks the text up through model_name, which keeps the spelling in one place.
             for (const FitModel model : {FitModel::lorentzian, FitModel::none})
                 if (text == model_name(model)) {
                     s.resonance_fit = model;
                     return true;
                 }
             return false;
         }},
    };
    return fields;
}

} // namespace analysis
