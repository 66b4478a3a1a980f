/*
 * Spawns the simulator with its console redirected to a file, then learns everything about it by
 * polling that file and the child's wait status. start blocks until the device line is complete,
 * and only then is the device path set. The process id is positive exactly while a child is
 * unreaped; running is the one place that reaps it, stores the exit code and clears the id, and
 * both wait_for_exit and stop go through it. The destructor stops the child before deleting the
 * folder that holds its output.
 */
#include "simHarness.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// POSIX leaves this declaration to the program; it passes the test's own environment on to the
// child.
extern char** environ;

namespace sim_harness {

namespace {

using Clock = std::chrono::steady_clock;

void pause() {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

// Uses the shell's convention for signals, so a child ended by SIGKILL reads as 137 and cannot be
// mistaken for a small exit code.
int decode_status(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

// Matches do not overlap: "aa" is found twice in "aaaa". The needle must hold at least one
// character, as its length is what moves the search on.
size_t count_of(const std::string& text, const std::string& needle) {
    size_t n = 0;
    for (auto pos = text.find(needle); pos != std::string::npos;
         pos = text.find(needle, pos + needle.size()))
        ++n;
    return n;
}

} // namespace

std::string sim_binary() {
    const char* dir = std::getenv("VELMORA_BIN_DIR");
    return dir && *dir ? std::string(dir) + "/velmora-sim" : std::string("velmora-sim");
}

SimProcess::SimProcess() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/velmora-sim-XXXXXX";
    // mkdtemp writes the final name over the X's in place, so the pattern becomes the folder's
    // path. A constructor cannot return an error, so a failure is kept for start to report.
    if (mkdtemp(pattern.data()))
        _work_dir = pattern;
    else
        _prepared = Status::failure(std::string("mkdtemp: ") + std::strerror(errno));
    _output_file = _work_dir + "/sim-output.txt";
}

SimProcess::~SimProcess() {
    stop(SIGTERM, 10.0);
    if (!_work_dir.empty()) {
        std::error_code ec;
        // The error_code overload reports failure without throwing, which matters in a destructor.
        std::filesystem::remove_all(_work_dir, ec);
    }
}

std::string SimProcess::link_glob() const {
    return _link.empty() ? std::string() : _work_dir + "/dev/ttyACM*";
}

Status SimProcess::start(const std::vector<std::string>& args, const StartOptions& options) {
    if (!_prepared)
        return _prepared;
    if (_pid > 0)
        return Status::failure("already started");
    std::vector<std::string> argv{sim_binary()};
    if (options.verbose)
        argv.push_back("--verbose");
    if (options.link) {
        _link = _work_dir + "/dev/ttyACM0";
        argv.push_back("--link");
        argv.push_back(_link);
    }
    argv.insert(argv.end(), args.begin(), args.end());
    // These pointers refer to the strings in argv, so argv must not change from here until the
    // spawn. The list has to end with a null pointer.
    std::vector<char*> cargv;
    for (auto& a : argv)
        cargv.push_back(a.data());
    cargv.push_back(nullptr);

    // The console goes to a file, not a pipe, so a long verbose run never blocks on a
    // reader that is not reading.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // Truncating matters when the same object is started again: the earlier run's device line
    // would otherwise be taken for the new one.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, _output_file.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    // Actions run in the order they were added, so this must follow the open of stdout. Both
    // streams then share one open file and keep their order.
    posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
    // posix_spawn returns the error number instead of setting errno, hence strerror(rc) below.
    const int rc = posix_spawn(&_pid, argv[0].c_str(), &actions, nullptr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // The id is unspecified after a failed spawn; resetting it keeps running and stop from
        // acting on a stray process.
        _pid = -1;
        return Status::failure("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    _exit_code.reset();

    const std::string marker = "velmora-sim: /dev/";
    const auto deadline = Clock::now() + std::chrono::duration<double>(options.timeout);
    while (Clock::now() < deadline) {
        const std::string out = output();
        const auto pos = out.find(marker);
        // Without the newline the line may be only half written, and the path would be cut short.
        const auto eol = pos == std::string::npos ? pos : out.find('\n', pos);
        if (eol != std::string::npos) {
            // 13 is the length of "velmora-sim: ", so the "/dev/" part of the marker stays in the
            // path: "velmora-sim: /dev/pts/5" gives "/dev/pts/5".
            _device = out.substr(pos + 13, eol - pos - 13);
            return Status::success();
        }
        if (!running())
            return Status::failure("velmora-sim ended before naming its device:\n" + out);
        pause();
    }
    return Status::failure("velmora-sim did not name its device in time:\n" + output());
}

std::string SimProcess::output() const {
    std::ifstream in(_output_file, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool SimProcess::wait_for_output(const std::string& text, int count, double timeout) const {
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeout);
    // The output is checked before the deadline, so even a zero timeout gets one look.
    do {
        if (count_of(output(), text) >= size_t(count))
            return true;
        pause();
    } while (Clock::now() < deadline);
    return false;
}

bool SimProcess::running() {
    if (_pid <= 0)
        return false;
    int status = 0;
    // WNOHANG makes this a poll: 0 means the child is still alive, its id means it has ended and
    // is now reaped. The id is cleared at once because the system may reuse it.
    const pid_t r = waitpid(_pid, &status, WNOHANG);
    if (r == _pid) {
        _exit_code = decode_status(status);
        _pid = -1;
        return false;
    }
    return r == 0;
}

// Empty after a timeout, and also when no child was ever started, since there is no stored code
// then.
std::optional<int> SimProcess::wait_for_exit(double timeout) {
    const auto deadline = Clock::now() + std::chrono::duration<double>(timeout);
    while (running()) {
        if (Clock::now() >= deadline)
            return std::nullopt;
        pause();
    }
    return _exit_code;
}

int SimProcess::stop(int signal, double timeout) {
    // A child that has already ended is not signalled; its stored code is returned, so a second
    // stop gives the same answer as the first.
    if (!running())
        return _exit_code.value_or(-1);
    kill(_pid, signal);
    if (const auto code = wait_for_exit(timeout))
        return *code;
    // The second wait has the full timeout again, so stop can take twice the given time.
    kill(_pid, SIGKILL);
    return wait_for_exit(timeout).value_or(-1);
}

} // namespace sim_harness
