#pragma once

#include <memory>
#include <optional>
#include <string>

#include "archive/sweepArchive.h"
#include "base/result.h"

namespace archive {

// Streams the sweeps of an archive back in the order they were appended, one at a time. A
// record the writer did not finish (a crash while appending) or whose readings fail their
// checksum, or that holds what the instrument does not make (an overtone, a window, a reading
// outside its limits), ends the stream: it and anything after it are skipped and described by
// damage(). A file whose settings or datasets have shapes the sweeps cannot have is refused.
class ArchiveReader {
public:
    // Fails with the reason when the file cannot be opened or is no archive.
    static Result<std::unique_ptr<ArchiveReader>> open(const std::string& path);
    ~ArchiveReader();
    ArchiveReader(const ArchiveReader&) = delete;
    ArchiveReader& operator=(const ArchiveReader&) = delete;

    const RunSettings& settings() const { return _settings; }
    // Records the file says are complete; the stream may end earlier at a damaged one.
    std::size_t records() const { return _records; }
    // The next record; nothing at the end of the stream.
    std::optional<SweepRecord> next();
    // What was skipped, in words; nothing while every row read so far was whole.
    const std::optional<std::string>& damage() const { return _damage; }

private:
    struct ReadHandles;
    ArchiveReader(std::string path, std::unique_ptr<ReadHandles> files, RunSettings settings);
    void skip_from(std::size_t row, const std::string& why);
    // The number written last in the row's append; kUnfinished when it is not there.
    std::int64_t record_number(std::size_t row) const;

    std::string _path;
    std::unique_ptr<ReadHandles> _files;
    RunSettings _settings;
    std::size_t _records = 0;
    std::size_t _rows = 0; // rows in the largest dataset, finished or not
    std::size_t _next = 0;
    std::optional<std::string> _damage;
};

} // namespace archive
