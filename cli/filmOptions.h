#pragma once

#include <string>

#include "films/filmModel.h"
#include "films/filmSolve.h"
#include "options.h"

namespace cli {

// --solve N1:N2,N3 as the model and steps commands take it; `given` is set when it is.
Option solve_option(const std::string& help, films::Solve& into, bool* given = nullptr);

// --medium air|water|RHOETA: the medium and the name the user gave it.
Option medium_option(films::Medium& into, std::string& name);

} // namespace cli
