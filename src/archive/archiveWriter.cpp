/*
 * Creates an archive file and appends sweeps to it, one row per sweep in every dataset. create()
 * writes the settings, makes the empty datasets and flushes them before it hands out a writer.
 * append() then stores a record's values and readings, and its number only after those are
 * flushed. _records is both the count of finished sweeps and the next row to write.
 */
#include "archive/archiveWriter.h"

#include <cerrno>
#include <cstring>

#include <vector>

#include "archive/archiveLayout.h"
#include "archive/archiveSettings.h"
#include "archive/hdf5Objects.h"

namespace archive {

// The file is declared first and so destroyed last, after the group and datasets inside it.
struct ArchiveWriter::WriteHandles {
    hdf5::Object file;
    hdf5::Object sweeps;
    std::vector<hdf5::Object> columns; // in for_each_column's order
    hdf5::Object magnitude;
    hdf5::Object phase;
    hdf5::Object record;
};

Result<std::unique_ptr<ArchiveWriter>> ArchiveWriter::create(const std::string& path,
                                                             const RunSettings& settings) {
    using Created = Result<std::unique_ptr<ArchiveWriter>>;
    hdf5::quiet_errors();
    // Refused before the file is made. Converted to the unsigned row width, a negative count would
    // become huge, and a width of 0 means one value per row.
    if (settings.points <= 0)
        return Created::failure("Cannot create " + path + ": a sweep must have readings");
    auto files = std::make_unique<WriteHandles>();
    // H5F_ACC_EXCL makes creation fail when the file exists, so an earlier archive is not
    // overwritten.
    files->file = hdf5::Object(H5Fcreate(path.c_str(), H5F_ACC_EXCL, H5P_DEFAULT, H5P_DEFAULT));
    if (!files->file.valid())
        return Created::failure("Cannot create " + path +
                                ": the file exists or its folder is not writable");
    const auto fail = [&path] {
        return Created::failure("Cannot write the archive's layout into " + path);
    };
    if (!settings::write(files->file.id(), settings))
        return fail();
    files->sweeps = hdf5::Object(
        H5Gcreate2(files->file.id(), layout::kSweeps, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT));
    if (!files->sweeps.valid())
        return fail();
    const hid_t sweeps = files->sweeps.id();
    bool made = true;
    // Only the names and types of its columns matter here; its values are not written.
    const SweepRecord shape;
    layout::for_each_column(shape, [&](const char* name, hid_t type, const auto&) {
        files->columns.push_back(hdf5::create_rows(sweeps, name, type, 0, layout::kChunkRows));
        made = made && files->columns.back().valid();
    });
    // One sweep's readings per chunk, compressed and written once, each with its checksum: a
    // damaged sweep is found and never read as numbers.
    const hsize_t width = hsize_t(settings.points);
    files->magnitude = hdf5::create_rows(sweeps, layout::kMagnitude, H5T_STD_U16LE, width, 1, true);
    files->phase = hdf5::create_rows(sweeps, layout::kPhase, H5T_STD_U16LE, width, 1, true);
    // The fill value must be no valid row number. With a fill of 0, an unfinished row 0 would look
    // complete.
    files->record = hdf5::create_rows(sweeps, layout::kRecord, H5T_STD_I64LE, 0, layout::kChunkRows,
                                      false, layout::kUnfinished);
    if (!made || !files->magnitude.valid() || !files->phase.valid() || !files->record.valid() ||
        H5Fflush(files->file.id(), H5F_SCOPE_LOCAL) < 0)
        return fail();
    return std::unique_ptr<ArchiveWriter>(
        new ArchiveWriter(path, std::move(files), std::size_t(settings.points)));
}

ArchiveWriter::ArchiveWriter(std::string path, std::unique_ptr<WriteHandles> files,
                             std::size_t points)
    : _path(std::move(path)), _files(std::move(files)), _points(points) {}

// Defined here, where WriteHandles is a complete type, as destroying the unique_ptr to it
// requires.
ArchiveWriter::~ArchiveWriter() = default;

Status ArchiveWriter::append(const SweepRecord& r) {
    // write_row is given a pointer without a length, so a shorter vector would be read past its
    // end.
    if (r.magnitude.size() != _points || r.phase.size() != _points)
        return Status::failure("Cannot archive a sweep of " + std::to_string(r.magnitude.size()) +
                               " readings in " + _path + ", whose sweeps have " +
                               std::to_string(_points));
    // On failure _records does not advance, so the next append writes to this same row again.
    const hsize_t row = _records;
    bool written = true;
    errno = 0; // the system's reason, if the library's writing fails for one
    std::size_t i = 0;
    // The visiting order matches the one create() filled `columns` in, which is what pairs
    // columns[i] with its field. After a failure the remaining fields are visited but not written.
    layout::for_each_column(r, [&](const char*, hid_t, const auto& field) {
        using Field = std::remove_reference_t<decltype(field)>;
        written = written && hdf5::write_row(_files->columns[i].id(), row,
                                             layout::memory_type<Field>(), &field);
        ++i;
    });
    written = written &&
              hdf5::write_row(_files->magnitude.id(), row, H5T_NATIVE_UINT16, r.magnitude.data()) &&
              hdf5::write_row(_files->phase.id(), row, H5T_NATIVE_UINT16, r.phase.data());
    // The number goes last, in a flush of its own: the library flushes its datasets in an
    // order of its own, and only this way a number on disk means its data is there too.
    written = written && H5Fflush(_files->file.id(), H5F_SCOPE_LOCAL) >= 0;
    // Row 7 gets the number 7; a reader takes a row as finished only if the two agree.
    const std::int64_t number = std::int64_t(row);
    written = written && hdf5::write_row(_files->record.id(), row, H5T_NATIVE_INT64, &number) &&
              H5Fflush(_files->file.id(), H5F_SCOPE_LOCAL) >= 0;
    if (!written) {
        // Copied at once, since building the message may itself change errno.
        const int why = errno;
        return Status::failure("Cannot append sweep " + std::to_string(row) + " to " + _path +
                               (why ? std::string(": ") + std::strerror(why) : std::string()));
    }
    ++_records;
    return Status::success();
}

} // namespace archive
