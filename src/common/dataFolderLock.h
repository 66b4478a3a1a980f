#pragma once

#include <string>

#include "base/result.h"

// One run at a time in a data folder: two runs sharing "Velmora" and "logged_data" would
// replace each other's peak, tracking and control files. The lock is a file in the folder's
// "Velmora" that names the process holding it, held by the operating system's file lock: a
// process that ends in any way (killed, crashed) leaves nothing to take over, and a live run's
// lock never goes stale however long it runs, nor is a reused process number mistaken for it.
class DataFolderLock {
public:
    DataFolderLock();
    ~DataFolderLock(); // releases
    DataFolderLock(const DataFolderLock&) = delete;
    DataFolderLock& operator=(const DataFolderLock&) = delete;

    // Holds the lock of `folder` ("" and "." the working directory); already held, nothing
    // changes. Refused while another process holds it, naming that process; `advice` says
    // how the user picks another folder ("--data-folder").
    Status take(const std::string& folder, const std::string& advice = {});
    // Gives the lock back; nothing when none is held.
    void release();
    bool held() const;

    // The lock file of `folder`.
    static std::string path_of(const std::string& folder);

private:
    int _fd = -1;        // the locked file, while held
    std::string _folder; // absolute, while held
};
