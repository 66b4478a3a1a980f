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

#include "archive/archiveChecks.h"
#include "archive/archiveLayout.h"
#include "archive/archiveSettings.h"
#include "archive/globalHeapCheck.h"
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

// Far above the writer's chunks: 512 values of a column, or one sweep's readings.
constexpr std::uint64_t kMostChunkBytes = 16u << 20;

// Why the dataset sweeps/`name` cannot be read as rows of `width` numbers (width 0: one number
// per row); nothing when it can. Rows are read into buffers of that size, so a dataset of
// another shape is refused before any row is read.
std::optional<std::string> shape_fault(hid_t dataset, const char* name, hsize_t width) {
    const std::string dataset_name = std::string("the dataset ") + layout::kSweeps + "/" + name;
    if (!hdf5::holds_numbers(dataset))
        return dataset_name + " holds no numbers";
    const auto extent = hdf5::extent(dataset);
    const std::size_t rank = width == 0 ? 1 : 2;
    if (!extent || extent->size() != rank)
        return dataset_name + " has " + std::to_string(extent ? extent->size() : 0) +
               " dimensions, where it has " + std::to_string(rank);
    if (width != 0 && (*extent)[1] != width)
        return dataset_name + " holds rows of " + std::to_string((*extent)[1]) +
               " readings, where the attribute points says " + std::to_string(width);
    // The library reads a chunk whole: a chunk far beyond what the writer makes would take
    // that much memory for one row.
    if (const auto bytes = hdf5::chunk_bytes(dataset); !bytes || *bytes > kMostChunkBytes)
        return dataset_name + " is stored in chunks larger than " +
               std::to_string(kMostChunkBytes >> 20) + " MB";
    return std::nullopt;
}

// One number of a one-value-per-row dataset. A flag goes through an int: a byte in the file
// that is neither 0 nor 1 is no bool.
template <class Field> bool read_value(hid_t dataset, hsize_t row, Field& field) {
    if constexpr (std::is_same_v<Field, bool>) {
        int value = 0;
        if (!hdf5::read_row(dataset, row, H5T_NATIVE_INT, &value, 1))
            return false;
        field = value != 0;
        return true;
    } else {
        return hdf5::read_row(dataset, row, layout::memory_type<Field>(), &field, 1);
    }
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
    if (const auto damaged = damaged_global_heap(path))
        return Opened::failure("Cannot read " + path + ": " + *damaged);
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
    std::optional<std::string> misshapen;
    const auto check = [&](const hdf5::Object& d, const char* name, hsize_t width) {
        if (d.valid() && !misshapen)
            misshapen = shape_fault(d.id(), name, width);
    };
    layout::for_each_column(shape, [&](const char* name, hid_t, const auto&) {
        files->columns.push_back(open_dataset(name));
        check(files->columns.back(), name, 0);
    });
    const hsize_t points = hsize_t(settings->points);
    files->magnitude = open_dataset(layout::kMagnitude);
    check(files->magnitude, layout::kMagnitude, points);
    files->phase = open_dataset(layout::kPhase);
    check(files->phase, layout::kPhase, points);
    files->record = open_dataset(layout::kRecord);
    check(files->record, layout::kRecord, 0);
    if (!found)
        return Opened::failure("Cannot read " + path + ": a dataset of its sweeps is missing");
    if (misshapen)
        return Opened::failure("Cannot read " + path + ": " + *misshapen);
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
    // Only the last append can have been cut short; next() checks every other row's number.
    _records = shortest;
    if (_records > 0 && record_number(_records - 1) != std::int64_t(_records - 1))
        --_records;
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

std::int64_t ArchiveReader::record_number(std::size_t row) const {
    std::int64_t number = layout::kUnfinished;
    if (!hdf5::read_row(_files->record.id(), row, H5T_NATIVE_INT64, &number, 1))
        return layout::kUnfinished;
    return number;
}

std::optional<SweepRecord> ArchiveReader::next() {
    if (_next >= _records)
        return std::nullopt;
    const hsize_t row = _next;
    if (record_number(row) != std::int64_t(row)) {
        skip_from(row, "its writer did not finish it");
        return std::nullopt;
    }
    SweepRecord r;
    const std::size_t points = std::size_t(_settings.points);
    r.magnitude.resize(points);
    r.phase.resize(points);
    bool read = true;
    std::size_t i = 0;
    layout::for_each_column(r, [&](const char*, hid_t, auto& field) {
        read = read && read_value(_files->columns[i].id(), row, field);
        ++i;
    });
    if (!read) {
        skip_from(row, "its values cannot be read");
        return std::nullopt;
    }
    if (!hdf5::read_row(_files->magnitude.id(), row, H5T_NATIVE_UINT16, r.magnitude.data(),
                        points) ||
        !hdf5::read_row(_files->phase.id(), row, H5T_NATIVE_UINT16, r.phase.data(), points)) {
        skip_from(row, "its readings fail their checksum");
        return std::nullopt;
    }
    if (const auto fault = checks::record_fault(r, _settings)) {
        skip_from(row, *fault);
        return std::nullopt;
    }
    ++_next;
    return r;
}

} // namespace archive
