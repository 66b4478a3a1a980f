#include "archive/archiveReader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

#include "archive/archiveLayout.h"
#include "archive/archiveSettings.h"
#include "archive/hdf5Objects.h"

namespace archive {

namespace {

// Why the library could not open `path`: the file is missing or unreadable (the system's
// reason), a writer holds it (the library locks an archive it writes, so a run still going
// keeps readers out), or it is no HDF5 file.
std::string why_not_opened(const std::string& path) {
#ifndef _WIN32
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "Cannot open " + path + ": " + std::strerror(errno);
    const bool held = ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    if (held)
        return "Cannot open " + path +
               " yet: a run is still writing it; it can be read once that run has stopped";
#endif
    return "Cannot open " + path + " as an HDF5 file";
}

} // namespace

struct ArchiveReader::ReadHandles {
    hdf5::Object file;
    std::vector<hdf5::Object> columns; // in for_each_column's order
    hdf5::Object magnitude;
    hdf5::Object phase;
    hdf5::Object record;

    std::vector<hid_t> datasets() const {
        std::vector<hid_t> all{magnitude.id(), phase.id(), record.id()};
        for (const hdf5::Object& c : columns)
            all.push_back(c.id());
        return all;
    }
};

Result<std::unique_ptr<ArchiveReader>> ArchiveReader::open(const std::string& path) {
    using Opened = Result<std::unique_ptr<ArchiveReader>>;
    hdf5::quiet_errors();
    auto files = std::make_unique<ReadHandles>();
    files->file = hdf5::Object(H5Fopen(path.c_str(), H5F_ACC_RDONLY, H5P_DEFAULT));
    if (!files->file.valid())
        return Opened::failure(why_not_opened(path));
    auto settings = settings::read(files->file.id());
    if (!settings)
        return Opened::failure("Cannot read " + path + ": " + settings.error());
    const hdf5::Object sweeps(H5Gopen2(files->file.id(), layout::kSweeps, H5P_DEFAULT));
    bool found = sweeps.valid();
    const auto open_dataset = [&](const char* name) {
        hdf5::Object d(found ? H5Dopen2(sweeps.id(), name, H5P_DEFAULT) : -1);
        found = found && d.valid();
        return d;
    };
    const SweepRecord shape;
    layout::for_each_column(shape, [&](const char* name, hid_t, const auto&) {
        files->columns.push_back(open_dataset(name));
    });
    files->magnitude = open_dataset(layout::kMagnitude);
    files->phase = open_dataset(layout::kPhase);
    files->record = open_dataset(layout::kRecord);
    if (!found)
        return Opened::failure("Cannot read " + path + ": a dataset of its sweeps is missing");
    return std::unique_ptr<ArchiveReader>(
        new ArchiveReader(path, std::move(files), std::move(settings.value())));
}

ArchiveReader::ArchiveReader(std::string path, std::unique_ptr<ReadHandles> files,
                             RunSettings settings)
    : _path(std::move(path)), _files(std::move(files)), _settings(std::move(settings)) {
    // Complete records: as many rows as the shortest dataset holds, less the unfinished rows
    // at the end of the record numbers (only the last append can have been cut short).
    std::size_t shortest = SIZE_MAX;
    for (hid_t d : _files->datasets()) {
        const std::size_t rows = std::size_t(hdf5::row_count(d).value_or(0));
        shortest = std::min(shortest, rows);
        _rows = std::max(_rows, rows);
    }
    _records = shortest;
    while (_records > 0) {
        std::int64_t number = layout::kUnfinished;
        if (hdf5::read_row(_files->record.id(), _records - 1, H5T_NATIVE_INT64, &number) &&
            number == std::int64_t(_records - 1))
            break;
        --_records;
    }
    if (_rows > _records)
        skip_from(_records, "its writer did not finish it");
}

ArchiveReader::~ArchiveReader() = default;

void ArchiveReader::skip_from(std::size_t row, const std::string& why) {
    const std::size_t skipped = std::max(_rows, row + 1) - row;
    _damage = "sweep " + std::to_string(row) + " of " + _path + " is damaged (" + why +
              "); it and " + std::to_string(skipped - 1) + " after it are skipped";
    _records = row;
}

std::optional<SweepRecord> ArchiveReader::next() {
    if (_next >= _records)
        return std::nullopt;
    const hsize_t row = _next;
    SweepRecord r;
    const std::size_t points = std::size_t(_settings.points);
    r.magnitude.resize(points);
    r.phase.resize(points);
    bool read = true;
    std::size_t i = 0;
    layout::for_each_column(r, [&](const char*, hid_t, auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        read = read &&
               hdf5::read_row(_files->columns[i].id(), row, layout::memory_type<Field>(), &field);
        ++i;
    });
    if (!read) {
        skip_from(row, "its values cannot be read");
        return std::nullopt;
    }
    if (!hdf5::read_row(_files->magnitude.id(), row, H5T_NATIVE_UINT16, r.magnitude.data()) ||
        !hdf5::read_row(_files->phase.id(), row, H5T_NATIVE_UINT16, r.phase.data())) {
        skip_from(row, "its readings fail their checksum");
        return std::nullopt;
    }
    ++_next;
    return r;
}

} // namespace archive
