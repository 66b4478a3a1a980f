#include "common/rowFile.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <utility>

#include "common/systemFile.h"

using namespace system_file;

namespace {

// "Cannot write to PATH: " and the system's reason ("No space left on device").
Status cannot_write(const std::string& path, int error) {
    return Status::failure("Cannot write to " + path + ": " + system_file::reason(error));
}

} // namespace

RowFile::RowFile(std::string path, std::string header, double kept_seconds)
    : _path(std::move(path)), _header(std::move(header)), _kept_seconds(kept_seconds) {}

Status RowFile::append(std::string row, double time) {
    _kept_bytes += row.size();
    _kept.push_back({std::move(row), time});
    const Status written = write_kept();
    if (!written)
        bound();
    return written;
}

Status RowFile::flush() {
    if (_kept.empty())
        return Status::success();
    return write_kept();
}

Status RowFile::write_kept() {
    Status written = write_all_kept();
    _failure = written.error();
    return written;
}

Status RowFile::write_all_kept() {
    const QString name = QString::fromStdString(_path);
    // A folder the run made once and that is gone now is not made again: it may be an
    // unmounted stick's mount point on the system disk.
    if (!_created && !QFileInfo(name).absoluteDir().exists())
        QDir().mkpath(QFileInfo(name).absolutePath());
    const int fd = open_for_append(_path);
    if (fd < 0)
        return cannot_write(_path, errno);
    _created = true;
    // A half row that could not be cut off last time goes first.
    if (_cut_at && file_size(fd) > *_cut_at && !cut(fd, *_cut_at)) {
        const int why = errno;
        close_file(fd);
        return cannot_write(_path, why);
    }
    _cut_at.reset();
    // Everything kept goes in one write; what is not wholly written is cut off again, so the
    // file never ends in half a row.
    const long long before = file_size(fd);
    std::string text;
    if (before == 0)
        text = _header;
    for (const Row& r : _kept)
        text += r.text;
    const int why = write_all(fd, text);
    const bool closed = close_file(fd) == 0;
    if (why != 0 || !closed) {
        const int reason = why != 0 ? why : errno;
        const int again = open_for_append(_path);
        if (again < 0 || (file_size(again) != before && !cut(again, before)))
            _cut_at = before;
        if (again >= 0)
            close_file(again);
        return cannot_write(_path, reason);
    }
    _written += long(_kept.size());
    _kept.clear();
    _kept_bytes = 0;
    close_gap();
    return Status::success();
}

void RowFile::bound() {
    while (_kept.size() > 1 &&
           (_kept.back().time - _kept.front().time > _kept_seconds || _kept_bytes > kKeptBytes))
        drop_oldest();
}

void RowFile::drop_oldest() {
    const Row& oldest = _kept.front();
    if (!_open_gap) {
        _open_gap = Gap{oldest.time, oldest.time, 0};
    }
    _open_gap->to = oldest.time;
    ++_open_gap->rows;
    ++_lost;
    _kept_bytes -= oldest.text.size();
    _kept.pop_front();
}

void RowFile::abandon() {
    while (!_kept.empty())
        drop_oldest();
    close_gap();
}

void RowFile::close_gap() {
    if (_open_gap)
        _gaps.push_back(*_open_gap);
    _open_gap.reset();
}

std::vector<RowFile::Gap> RowFile::take_gaps() {
    return std::exchange(_gaps, {});
}
