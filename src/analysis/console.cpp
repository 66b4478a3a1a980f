/*
 * Prints one line to standard output and flushes it at once.
 */
#include "analysis/console.h"

#include <cstdio>

namespace analysis {

void console_line(const std::string& text) {
    std::fputc(' ', stdout);
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

} // namespace analysis
