/*
 * Runs work in a forked child, so that a crash there leaves the parent able to clean up and
 * answer. The child names its folders through a pipe, one per line; the parent passes interrupts
 * and terminations on while it waits, then reads the list and removes those folders if a signal
 * ended the child. On Windows the work runs in place.
 */
#include "crashGuard.h"

#include <QDir>

#include <cstdio>
#include <cstring>
#include <iostream>

#ifndef _WIN32
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace crash_guard {

#ifdef _WIN32

int run(const std::function<int()>& work, const std::function<int(const std::string&)>&) {
    return work();
}

void leaves(const std::string&) {}

#else

namespace {

// Set only in the child; at -1, as when the work runs in place, `leaves` does nothing.
int g_report = -1;          // the child's end of the pipe of folders
volatile pid_t g_child = 0; // whom the parent passes an interrupt or termination to

void pass_on(int signal) {
    // A pid of 0 would make kill signal the whole process group.
    if (g_child > 0)
        ::kill(g_child, signal);
}

std::string read_all(int fd) {
    std::string text;
    char buffer[4096];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(n));
    return text;
}

} // namespace

void leaves(const std::string& folder) {
    if (g_report < 0)
        return;
    // Written straight to the pipe, unbuffered, so the name survives a crash right after.
    const std::string line = folder + '\n';
    [[maybe_unused]] const ssize_t written = ::write(g_report, line.data(), line.size());
}

int run(const std::function<int()>& work,
        const std::function<int(const std::string& signal_name)>& crashed) {
    int pipe_fds[2];
    if (::pipe(pipe_fds) != 0)
        return work();
    // Text still buffered at the fork would be printed by both processes.
    std::fflush(nullptr);
    std::cout.flush();
    std::cerr.flush();
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(pipe_fds[0]);
        ::close(pipe_fds[1]);
        return work();
    }
    if (child == 0) {
        ::close(pipe_fds[0]);
        g_report = pipe_fds[1];
        const int status = work();
        // _exit flushes nothing, so it is done by hand.
        std::cout.flush();
        std::cerr.flush();
        std::fflush(nullptr);
        ::_exit(status);
    }
    ::close(pipe_fds[1]);
    g_child = child;
    struct sigaction passing {};
    passing.sa_handler = pass_on;
    sigemptyset(&passing.sa_mask);
    struct sigaction old_int {
    }, old_term{};
    ::sigaction(SIGINT, &passing, &old_int);
    ::sigaction(SIGTERM, &passing, &old_term);
    int status = 0;
    // A signal passed on interrupts the wait, which then starts again.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    ::sigaction(SIGINT, &old_int, nullptr);
    ::sigaction(SIGTERM, &old_term, nullptr);
    g_child = 0;
    const std::string folders = read_all(pipe_fds[0]);
    ::close(pipe_fds[0]);
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : SIGKILL;
    // What the child left half made goes, whatever ended it.
    std::size_t from = 0;
    for (std::size_t end; (end = folders.find('\n', from)) != std::string::npos; from = end + 1)
        QDir(QString::fromStdString(folders.substr(from, end - from))).removeRecursively();
    // The shell's convention: 130 for an interrupt, 143 for a termination.
    if (signal == SIGINT || signal == SIGTERM)
        return 128 + signal;
    const char* name = ::strsignal(signal);
    return crashed(name ? name : "signal " + std::to_string(signal));
}

#endif

} // namespace crash_guard
