/*
 * Puts the descriptor calls of Windows and POSIX under one set of names and builds whole-file
 * replacement on them. replace_whole makes a temporary neighbour with create_beside and fills it
 * through write_all, then passes it to put_in_place, or to discard if the writing failed. Both of
 * these close the descriptor, so a caller uses one of them, once.
 */
#include "common/systemFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#ifdef _WIN32
#include <io.h>
#else
#include <unistd.h>
#endif

namespace system_file {

namespace {

#ifdef _WIN32
long long write_some(int fd, const char* data, std::size_t size) {
    // _write returns an int, so one call is capped at 1 GiB and write_all loops for the rest.
    return ::_write(fd, data, unsigned(std::min<std::size_t>(size, 1u << 30)));
}
int sync(int fd) {
    return ::_commit(fd);
}
#else
long long write_some(int fd, const char* data, std::size_t size) {
    return ::write(fd, data, size);
}
int sync(int fd) {
    return ::fsync(fd);
}
#endif

} // namespace

#ifdef _WIN32
int open_for_append(const std::string& path) {
    return ::_open(path.c_str(), _O_WRONLY | _O_APPEND | _O_CREAT | _O_BINARY,
                   _S_IREAD | _S_IWRITE);
}
long long file_size(int fd) {
    // The seek also moves the position, but _O_APPEND makes writes go to the end anyway.
    return ::_lseeki64(fd, 0, SEEK_END);
}
bool cut(int fd, long long size) {
    return ::_chsize_s(fd, size) == 0;
}
int close_file(int fd) {
    return ::_close(fd);
}
#else
int open_for_append(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
}
long long file_size(int fd) {
    struct stat s {};
    return ::fstat(fd, &s) == 0 ? (long long)s.st_size : -1;
}
bool cut(int fd, long long size) {
    return ::ftruncate(fd, off_t(size)) == 0;
}
int close_file(int fd) {
    return ::close(fd);
}
#endif

int write_all(int fd, std::string_view text) {
    std::size_t done = 0;
    // A write may take part of the data: if 4 of 10 bytes go out, the next call offers the
    // remaining 6.
    while (done < text.size()) {
        const long long n = write_some(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            // The signal came before a byte was written, so the same piece is tried again.
            if (errno == EINTR)
                continue;
            return errno;
        }
        // A write that takes nothing sets no errno and could repeat forever, so it is reported as
        // a full disk.
        if (n == 0)
            return ENOSPC;
        done += std::size_t(n);
    }
    return 0;
}

std::string reason(int error) {
#ifdef ELOOP
    // O_NOFOLLOW's refusal; a path whose folders loop says the same, and is no file either.
    if (error == ELOOP)
        return "it is a symbolic link, and no file is written through a link";
#endif
    return std::strerror(error);
}

#ifdef _WIN32
int create_beside(const std::string& path, std::string& temp) {
    temp = path + ".new";
    // A leftover from an earlier try would make _O_EXCL fail.
    std::remove(temp.c_str());
    return ::_open(temp.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
}
#else
int create_beside(const std::string& path, std::string& temp) {
    std::vector<char> name(path.begin(), path.end());
    for (char c : std::string(".XXXXXX"))
        name.push_back(c);
    // The loop over the std::string leaves out its terminator, which mkstemp needs.
    name.push_back('\0');
    // mkstemp creates with O_EXCL under a name of its own choosing.
    const int fd = ::mkstemp(name.data());
    temp = name.data();
    // mkstemp makes the file for its owner alone; the file it replaces was the user's usual.
    if (fd >= 0) {
        // The mask can be read just by setting it, hence the two calls; a mask of 022 gives mode
        // 0644.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(fd, 0666 & ~mask);
    }
    return fd;
}
#endif

int put_in_place(int fd, const std::string& temp, const std::string& path) {
    // The sync comes before the rename, so the final name does not point at content still waiting
    // to reach the disk. The close runs even after a failed sync, and the first error is the one
    // kept.
    int why = sync(fd) != 0 ? errno : 0;
    if (close_file(fd) != 0 && why == 0)
        why = errno;
    if (why == 0 && std::rename(temp.c_str(), path.c_str()) != 0) {
#ifdef _WIN32
        // Windows renames over no file: the old one goes first.
        std::remove(path.c_str());
        if (std::rename(temp.c_str(), path.c_str()) != 0)
#endif
            why = errno;
    }
    if (why != 0)
        std::remove(temp.c_str());
    return why;
}

void discard(int fd, const std::string& temp) {
    close_file(fd);
    std::remove(temp.c_str());
}

int replace_whole(const std::string& path, const std::string& content) {
    std::string temp;
    const int fd = create_beside(path, temp);
    if (fd < 0)
        return errno;
    // The reason is held in a variable because the calls in discard may change errno.
    if (const int why = write_all(fd, content); why != 0) {
        discard(fd, temp);
        return why;
    }
    return put_in_place(fd, temp, path);
}

} // namespace system_file
