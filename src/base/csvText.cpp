/*
 * Turns free text into one CSV field, with number_text::parse telling a signed number such as -5,
 * which stays bare, from text such as =A1 that gets the guarding quote.
 */
#include "base/csvText.h"

#include "base/numberText.h"

namespace {

bool starts_a_formula(std::string_view text) {
    if (text.empty() || std::string_view("=+-@\t\r").find(text.front()) == std::string_view::npos)
        return false;
    return !number_text::parse(text);
}

} // namespace

std::string csv_text_field(std::string_view text, char separator) {
    const bool formula = starts_a_formula(text);
    // The closing '\0' makes the array a C string, as find_first_of expects.
    const char specials[] = {separator, '"', '\r', '\n', '\0'};
    if (!formula && text.find_first_of(specials) == std::string_view::npos)
        return std::string(text);
    std::string quoted = formula ? "\"'" : "\"";
    for (const char c : text)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    return quoted + "\"";
}
