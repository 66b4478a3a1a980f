/*
 * Writes a file's new content beside it and then swaps it in, either in one call or piece by
 * piece, turning errno values into a Status.
 */
#include "common/atomicFile.h"

#include <cerrno>
#include <utility>

#include "common/systemFile.h"

namespace atomic_file {

namespace {

Status cannot_write(const std::string& path, int why) {
    return Status::failure("Cannot write the file " + path + ": " + system_file::reason(why));
}

} // namespace

Status replace(const std::string& path, const std::string& content) {
    if (const int why = system_file::replace_whole(path, content); why != 0)
        return cannot_write(path, why);
    return Status::success();
}

Replacement::Replacement(std::string path) : _path(std::move(path)) {
    _fd = system_file::create_beside(_path, _temp);
    // errno has to be saved at once, before another call can overwrite it.
    if (_fd < 0)
        _why = errno;
}

Replacement::~Replacement() {
    if (_fd >= 0)
        system_file::discard(_fd, _temp);
}

bool Replacement::write(std::string_view piece) {
    // After a failure further pieces are skipped, which keeps the first reason for commit().
    if (_why == 0 && !piece.empty())
        _why = system_file::write_all(_fd, piece);
    return _why == 0;
}

Status Replacement::commit() {
    if (_why == 0 && _fd >= 0) {
        _why = system_file::put_in_place(_fd, _temp, _path);
        // Given up whether or not the step succeeded, so the destructor discards nothing and a
        // second commit() fails with EBADF.
        _fd = -1;
        if (_why == 0)
            return Status::success();
    }
    return cannot_write(_path, _why != 0 ? _why : EBADF);
}

} // namespace atomic_file
