#pragma once

#include <string>
#include <string_view>

// Text from outside (a file's field, a server's reason, an instrument's answer) made safe to
// print on a terminal: control bytes could move the cursor, retitle the window or clear the
// screen. Tabs and line ends become blanks, every other C0 or C1 control and DEL becomes '?'.
// Valid UTF-8 beyond that is kept as it is.
std::string printable_text(std::string_view text);
