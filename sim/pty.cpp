#include "pty.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace fs = std::filesystem;

PtyDevice::~PtyDevice() {
    remove_link();
    close();
}

Status PtyDevice::open() {
    _master = posix_openpt(O_RDWR | O_NOCTTY);
    if (_master < 0 || grantpt(_master) != 0 || unlockpt(_master) != 0)
        return Status::failure(std::string("cannot open a pseudo-terminal: ") +
                               std::strerror(errno));
    const char* name = ptsname(_master);
    if (!name)
        return Status::failure(std::string("ptsname: ") + std::strerror(errno));
    _path = name;
    // Raw on the slave side: no echo of the host's commands back into the master, no line
    // editing, no CR/LF translation. The settings stay across the host's opens and closes.
    termios tio{};
    if (tcgetattr(_master, &tio) != 0)
        return Status::failure(std::string("tcgetattr: ") + std::strerror(errno));
    cfmakeraw(&tio);
    cfsetispeed(&tio, B115200);
    cfsetospeed(&tio, B115200);
    if (tcsetattr(_master, TCSANOW, &tio) != 0)
        return Status::failure(std::string("tcsetattr: ") + std::strerror(errno));
    fcntl(_master, F_SETFL, fcntl(_master, F_GETFL) | O_NONBLOCK);
    return Status::success();
}

void PtyDevice::close() {
    if (_master >= 0)
        ::close(_master);
    _master = -1;
}

Status PtyDevice::place_link(const std::string& link_path) {
    std::error_code ec;
    const fs::path link(link_path);
    if (link.has_parent_path())
        fs::create_directories(link.parent_path(), ec);
    const auto status = fs::symlink_status(link, ec);
    if (fs::exists(status)) {
        if (!fs::is_symlink(status))
            return Status::failure(link_path + " exists and is not a symbolic link");
        fs::remove(link, ec);
    }
    fs::create_symlink(_path, link, ec);
    if (ec)
        return Status::failure("cannot link " + link_path + ": " + ec.message());
    _link = link_path;
    return Status::success();
}

void PtyDevice::remove_link() {
    if (_link.empty())
        return;
    std::error_code ec;
    // Only our own link: another simulator may have taken the name over since.
    if (fs::is_symlink(_link, ec) && fs::read_symlink(_link, ec) == fs::path(_path))
        fs::remove(_link, ec);
    _link.clear();
}

bool PtyDevice::read_available(std::string& input) {
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(_master, buf, sizeof buf);
        if (n > 0) {
            input.append(buf, size_t(n));
            continue;
        }
        // EIO: no slave open any more; EAGAIN: nothing left.
        return n < 0 && (errno == EAGAIN || errno == EIO || errno == EINTR);
    }
}

PtyDevice::Wait PtyDevice::wait(int timeout_ms, std::string& input) {
    pollfd p{_master, POLLIN, 0};
    const int rc = ::poll(&p, 1, timeout_ms);
    if (rc < 0)
        return errno == EINTR ? Wait::idle : Wait::error;
    if (rc == 0)
        return Wait::idle;
    // A host that writes and closes at once leaves both flags: take its bytes first.
    if (p.revents & POLLIN)
        read_available(input);
    if (p.revents & POLLHUP)
        return Wait::host_closed;
    if (p.revents & (POLLERR | POLLNVAL))
        return Wait::error;
    return Wait::data;
}

PtyDevice::Write PtyDevice::write(const std::string& bytes, double duration, std::string& input,
                                  const std::function<bool()>& stop) {
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    size_t done = 0;
    while (done < bytes.size()) {
        if (stop())
            return Write::stopped;
        size_t allowed = bytes.size();
        if (duration > 0.0) {
            const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
            allowed = std::min(bytes.size(), size_t(bytes.size() * (elapsed / duration)));
        }
        if (allowed > done) {
            const ssize_t n = ::write(_master, bytes.data() + done, allowed - done);
            if (n > 0) {
                done += size_t(n);
                continue;
            }
            if (n < 0 && errno != EAGAIN && errno != EINTR)
                return errno == EIO ? Write::host_closed : Write::error;
        }
        pollfd p{_master, short(POLLIN | (allowed > done ? POLLOUT : 0)), 0};
        const int rc = ::poll(&p, 1, allowed > done ? 50 : 2);
        if (rc < 0 && errno != EINTR)
            return Write::error;
        if (rc > 0 && (p.revents & POLLIN))
            read_available(input);
        if (rc > 0 && (p.revents & POLLHUP))
            return Write::host_closed;
    }
    return Write::done;
}

PtyDevice::Write PtyDevice::flood(const std::string& chunk, std::string& input, std::size_t pending,
                                  const std::function<bool()>& stop) {
    while (input.size() <= pending) {
        const Write written = write(chunk, 0.0, input, stop);
        if (written != Write::done)
            return written;
    }
    return Write::done;
}

void PtyDevice::discard() {
    tcflush(_master, TCIOFLUSH);
    // While no slave is open the line discipline keeps its read buffer (a few kilobytes of
    // an abandoned reply) for the next opener; a flush through a slave descriptor of our
    // own drops it. If the host has already reopened the port exclusively, the open fails
    // and there is nothing older than its own session left to drop anyway.
    const int slave = ::open(_path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (slave >= 0) {
        tcflush(slave, TCIFLUSH);
        ::close(slave);
    }
}
