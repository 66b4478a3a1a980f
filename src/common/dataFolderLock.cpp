#include "common/dataFolderLock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/printableText.h"
#include "common/systemFile.h"

namespace {

// The folder as the user will recognise it in a message, and one text per folder however it
// was written.
std::string absolute(const std::string& folder) {
    const QFileInfo info(QString::fromStdString(folder.empty() ? "." : folder));
    const QString canonical = info.canonicalFilePath();
    return (canonical.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonical)
        .toStdString();
}

std::string program_name() {
    const QString name = QCoreApplication::applicationName();
    if (!name.isEmpty())
        return name.toStdString();
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe")))
        .fileName()
        .toStdString();
}

// A name the holder wrote, as a message may show it: any process can write the lock file, so
// its text is made printable and cut to what a program or host name needs.
std::string holder_name(const QString& written) {
    constexpr int kLongest = 64;
    const QString name = QString::fromStdString(printable_text(written.toStdString()));
    return (name.size() > kLongest ? name.left(kLongest) + QChar(0x2026) : name).toStdString();
}

// "velmora-cli (process 4242 on host pc1)", from the lines the holder wrote.
std::string holder_of(int fd) {
    char text[512] = {};
    const ssize_t got = ::pread(fd, text, sizeof text - 1, 0);
    const QStringList lines = QString::fromUtf8(text, got > 0 ? int(got) : 0).split('\n');
    bool number = false;
    const qlonglong pid = lines.isEmpty() ? 0 : lines[0].toLongLong(&number);
    if (lines.size() < 3 || !number || pid <= 0)
        return "another run";
    return (lines[1].isEmpty() ? std::string("another program") : holder_name(lines[1])) +
           " (process " + std::to_string(pid) + " on host " + holder_name(lines[2]) + ")";
}

// The lock file opened without following a link (a link would have a run truncate the file it
// points to) and only when it is a plain file of its own: -1 and errno otherwise.
int open_lock_file(const std::string& path) {
    const int fd =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0644);
    if (fd < 0)
        return -1;
    struct stat s {};
    // A file the holder has just removed has no name at all: the caller tries again.
    if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode) || s.st_nlink > 1) {
        const int why = S_ISREG(s.st_mode) ? EMLINK : EINVAL;
        ::close(fd);
        errno = why;
        return -1;
    }
    return fd;
}

std::string lock_file_reason(int error) {
    if (error == EMLINK)
        return "it has other names (hard links), and a lock file must be its own";
    if (error == EINVAL)
        return "it is not a plain file";
    return system_file::reason(error);
}

// The lock of a file this process opened; the file is kept open as long as it is held.
bool same_file(int fd, const std::string& path) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 && ::stat(path.c_str(), &named) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

} // namespace

DataFolderLock::DataFolderLock() = default;

DataFolderLock::~DataFolderLock() {
    release();
}

std::string DataFolderLock::path_of(const std::string& folder) {
    return absolute(folder) + "/Velmora/run.lock";
}

bool DataFolderLock::held() const {
    return _fd >= 0;
}

Status DataFolderLock::take(const std::string& folder, const std::string& advice) {
    const std::string where = absolute(folder);
    if (held() && where == _folder)
        return Status::success();
    release();
    const std::string path = path_of(folder);
    const std::filesystem::path dir = std::filesystem::path(path).parent_path();
    std::error_code made;
    std::filesystem::create_directories(dir, made);
    if (made)
        return Status::failure("Cannot make the folder " + dir.string() + ": " + made.message());

    // A holder that ends removes the file after another process opened it; that process then
    // holds a lock on a file no longer in the folder and tries again with the new one.
    for (int attempt = 0; attempt < 5; ++attempt) {
        // Not inherited by the acquisition children, so only this process ever holds it.
        const int fd = open_lock_file(path);
        if (fd < 0)
            return Status::failure("Cannot lock the data folder " + where + ": " + path + ": " +
                                   lock_file_reason(errno));
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            const int why = errno;
            const std::string holder = holder_of(fd);
            ::close(fd);
            if (why != EWOULDBLOCK)
                return Status::failure("Cannot lock the data folder " + where + ": " +
                                       std::strerror(why));
            return Status::failure("The data folder " + where + " is in use by " + holder +
                                   "; start this run in another folder" +
                                   (advice.empty() ? std::string() : " (" + advice + ")"));
        }
        if (!same_file(fd, path)) {
            ::close(fd);
            continue;
        }
        const std::string who = std::to_string(::getpid()) + "\n" + program_name() + "\n" +
                                QSysInfo::machineHostName().toStdString() + "\n";
        // The holder's lines are what a refused run names; a lock without them still holds.
        [[maybe_unused]] const bool named =
            ::ftruncate(fd, 0) == 0 && ::pwrite(fd, who.data(), who.size(), 0) > 0;
        _fd = fd;
        _folder = where;
        return Status::success();
    }
    return Status::failure("Cannot lock the data folder " + where + ": " + path +
                           " keeps being replaced");
}

void DataFolderLock::release() {
    if (_fd < 0)
        return;
    // Removed while still locked, so no other run ever locks a file about to go.
    ::unlink(path_of(_folder).c_str());
    ::close(_fd);
    _fd = -1;
    _folder.clear();
}
