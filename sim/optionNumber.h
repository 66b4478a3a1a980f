#pragma once

#include <cmath>
#include <cstdlib>
#include <string>

namespace sim {

// A finite number that fills the whole option text; false for "", "1x" or "inf".
inline bool option_number(const std::string& text, double& out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtod(text.c_str(), &end);
    return end && *end == '\0' && std::isfinite(out);
}

} // namespace sim
