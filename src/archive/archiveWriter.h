#pragma once

#include <memory>
#include <string>

#include "archive/sweepArchive.h"
#include "base/result.h"

namespace archive {

// Appends one sweep after another to a new archive file. Every append ends with the
// record's own number and a flush, so after a crash the file holds every record appended
// before, and at most one unfinished record that the reader skips.
class ArchiveWriter {
public:
    // Creates the file (never replacing one) with the run's settings; fails with the reason.
    static Result<std::unique_ptr<ArchiveWriter>> create(const std::string& path,
                                                         const RunSettings& settings);
    ~ArchiveWriter();
    ArchiveWriter(const ArchiveWriter&) = delete;
    ArchiveWriter& operator=(const ArchiveWriter&) = delete;

    // The sweep's readings must number `settings.points` each.
    Status append(const SweepRecord& record);
    std::size_t records() const { return _records; }
    const std::string& path() const { return _path; }

private:
    struct WriteHandles;
    ArchiveWriter(std::string path, std::unique_ptr<WriteHandles> files, std::size_t points);

    std::string _path;
    std::unique_ptr<WriteHandles> _files;
    std::size_t _points;
    std::size_t _records = 0;
};

} // namespace archive
