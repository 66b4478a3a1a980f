#pragma once

#include <string>

#include "base/result.h"
#include "films/filmModel.h"

namespace films {

// A medium as users name it: "air", "water" or its ρη in kg² m⁻⁴ s⁻¹ (a number, 0 or more).
Result<Medium> parse_medium(const std::string& text);

} // namespace films
