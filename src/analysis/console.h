#pragma once

#include <string>

namespace analysis {

// One console line of the analysis: the module's tag is empty, so the line starts with one
// blank. Written to standard output and flushed, since the acquisition child's output is
// forwarded to the terminal as it comes.
void console_line(const std::string& text);

} // namespace analysis
