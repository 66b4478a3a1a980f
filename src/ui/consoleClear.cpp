/*
 * Clears a terminal in place, with one implementation for Windows and one for other systems. Both
 * leave a descriptor that is no terminal untouched and flush pending output before clearing, as
 * text still buffered would otherwise appear on the cleared screen.
 */
#include "ui/consoleClear.h"

#include <cstdio>
#include <iostream>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <cerrno>
#include <unistd.h>
#endif

#ifdef _WIN32
void clear_console(int fd) {
    if (!_isatty(fd))
        return;
    std::cout.flush();
    std::fflush(stdout);
    const HANDLE console = HANDLE(_get_osfhandle(fd));
    CONSOLE_SCREEN_BUFFER_INFO screen;
    if (console == INVALID_HANDLE_VALUE || !GetConsoleScreenBufferInfo(console, &screen))
        return;
    // Covers the whole screen buffer, including lines scrolled out of view.
    const DWORD cells = DWORD(screen.dwSize.X) * DWORD(screen.dwSize.Y);
    const COORD home = {0, 0};
    DWORD done = 0;
    FillConsoleOutputCharacterA(console, ' ', cells, home, &done);
    FillConsoleOutputAttribute(console, screen.wAttributes, cells, home, &done);
    // Filling cells does not move the cursor, so it is sent home separately.
    SetConsoleCursorPosition(console, home);
}
#else
void clear_console(int fd) {
    if (!::isatty(fd))
        return;
    // What came before goes out first, to be cleared with the rest.
    std::cout.flush();
    std::fflush(stdout);
    // Cursor home, erase the screen, erase the scrolled-back lines: what `clear` sends.
    static const char kClear[] = "\x1b[H\x1b[2J\x1b[3J";
    std::size_t done = 0;
    // write() may accept only part of the sequence, so the loop resumes after the bytes already
    // sent. It retries when a signal interrupts and gives up on other errors. The array's
    // terminating zero is left out.
    while (done < sizeof kClear - 1) {
        const ssize_t n = ::write(fd, kClear + done, sizeof kClear - 1 - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        done += std::size_t(n);
    }
}
#endif
