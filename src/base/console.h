#pragma once

#include <string>

// A console line of a module: its tag, a blank, the text. Tags are empty in nearly every
// module, so such lines begin with one blank. Each line is flushed at once, since the
// acquisition child's output is forwarded to the terminal as it comes.
void console(const std::string& text, const std::string& tag = "");
