#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace atomic_file {

// Replaces the file at `path` as a whole: the content goes to a new file beside it, which is
// renamed over the old one only once every byte is on the disk. A full disk, a read-only or a
// vanished folder leave the old file as it was, and the failure carries the system's reason:
// "Cannot write the file PATH: No space left on device". A link at `path` is replaced by the
// file, never written through.
Status replace(const std::string& path, const std::string& content);

// `replace` for a content made piece by piece, too large to hold whole: the pieces go to the
// new file as they come, and `commit` puts it in the place of `path`. Destroyed uncommitted,
// or after a failed write, the new file is removed and `path` stays as it was.
class Replacement {
public:
    explicit Replacement(std::string path);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // False once a piece could not be written (or the new file not made); `commit` says why.
    bool write(std::string_view piece);
    Status commit();
    // The system's reason of the failure (errno), 0 while there is none.
    int error() const { return _why; }

private:
    std::string _path;
    std::string _temp;
    int _fd = -1;
    int _why = 0; // the first failure's errno
};

} // namespace atomic_file
