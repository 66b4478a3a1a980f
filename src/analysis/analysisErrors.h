#pragma once

#include <stdexcept>
#include <string>

// Typed failures of the analysis. The acquisition loop reports a ValueError with its own
// console line and any other failure with a general one, so the two kinds must stay apart.
namespace analysis {

struct ValueError : std::invalid_argument {
    explicit ValueError(const std::string& what) : std::invalid_argument(what) {}
};

struct TypeError : std::invalid_argument {
    explicit TypeError(const std::string& what) : std::invalid_argument(what) {}
};

} // namespace analysis
