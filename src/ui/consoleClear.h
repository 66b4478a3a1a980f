#pragma once

// Clears the terminal behind the descriptor `fd` (1: standard output) without starting a
// shell: the terminal's own clear sequence, or the console's calls on Windows. Output that
// goes to a file or a pipe is left alone, so it keeps its history.
void clear_console(int fd = 1);
