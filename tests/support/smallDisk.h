#pragma once

#include <QTemporaryDir>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <sys/statvfs.h>

// A small file system of its own (a tmpfs) mounted for one test, so a disk that fills, turns
// read-only or comes back is a real one. Mounting needs root (CI has it); elsewhere `mounted()`
// is false and `why_not()` says why, for GTEST_SKIP.
class SmallDisk {
public:
    explicit SmallDisk(long kilobytes) {
        const std::string options = "size=" + std::to_string(kilobytes) + "k";
        if (!_dir.isValid()) {
            _why_not = "no temporary folder for the mount point";
            return;
        }
        if (::mount("velmora-test", path().c_str(), "tmpfs", 0, options.c_str()) != 0) {
            _why_not = std::string("cannot mount a small tmpfs here (") + std::strerror(errno) +
                       "); run as root to test a full disk";
            return;
        }
        _mounted = true;
    }
    ~SmallDisk() {
        if (_mounted)
            ::umount2(path().c_str(), MNT_DETACH);
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return _mounted; }
    const std::string& why_not() const { return _why_not; }
    std::string path() const { return _dir.path().toStdString(); }

    // Fills the disk with a file of its own until no more than `leave` bytes are free.
    void fill(long leave = 0) {
        std::ofstream filler(path() + "/.filler", std::ios::binary | std::ios::app);
        const std::vector<char> block(4096, 'x');
        while (free_bytes() > leave + long(block.size()) &&
               filler.write(block.data(), long(block.size())))
            filler.flush();
        while (free_bytes() > leave && filler.put('x'))
            filler.flush();
    }
    // Takes the filler away again.
    void free_up() { std::remove((path() + "/.filler").c_str()); }
    // Remounts the disk read-only or writable again; false when the system refuses.
    bool set_read_only(bool read_only) {
        const unsigned long flags = MS_REMOUNT | (read_only ? MS_RDONLY : 0);
        return ::mount("velmora-test", path().c_str(), "tmpfs", flags, nullptr) == 0;
    }
    // Makes the folder `relative` read-only for every file opened after it, as a disk turned
    // read-only would: a read-only view of the folder is mounted over it. Files open already
    // (a run's log and lock) keep writing, which is why the whole disk cannot be remounted.
    bool bind_read_only(const std::string& relative) {
        const std::string folder = path() + "/" + relative;
        if (::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        if (::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
            0)
            return true;
        ::umount2(folder.c_str(), MNT_DETACH);
        return false;
    }
    // Takes the read-only view away: the folder is writable again.
    void unbind(const std::string& relative) {
        ::umount2((path() + "/" + relative).c_str(), MNT_DETACH);
    }
    long free_bytes() const {
        struct statvfs s {};
        if (::statvfs(path().c_str(), &s) != 0)
            return 0;
        return long(s.f_bavail) * long(s.f_frsize);
    }

private:
    QTemporaryDir _dir;
    bool _mounted = false;
    std::string _why_not;
};
