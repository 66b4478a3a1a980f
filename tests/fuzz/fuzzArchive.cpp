// The raw-sweep archive, read from disk exactly as refit reads it. Whatever the file holds,
// the reader refuses it or hands out records that fit the archive's own settings and the
// instrument's limits; it never reads past a buffer or sizes one from an unchecked number.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/archiveChecks.h"
#include "archive/archiveReader.h"
#include "base/sweepLimits.h"

namespace {

void require(bool condition) {
    if (!condition)
        std::abort();
}

std::string scratch_path() {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
    return std::string(dir) + "/velmora-fuzz-" + std::to_string(getpid()) + ".h5";
}

// Enough records to pass every kind of row; a file can claim billions.
constexpr int kMostRecords = 64;

} // namespace

// The HDF5 library of Debian 12 loses a few blocks when it gives up opening a damaged file,
// inside its own open; that is its leak, not the reader's. Its frames carry no frame
// pointers, so the fast unwinder sees only the library, and the library is what is named.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libhdf5_serial.so\n";
}

// The library's own memory faults while it decodes a damaged file are named in this file.
extern "C" const char* __asan_default_options() {
    return "suppressions=" VELMORA_HDF5_SUPPRESSIONS;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = scratch_path();
    FILE* f = std::fopen(path.c_str(), "wb");
    require(f != nullptr);
    if (size)
        require(std::fwrite(data, 1, size, f) == size);
    std::fclose(f);

    auto opened = archive::ArchiveReader::open(path);
    if (!opened)
        return 0;
    archive::ArchiveReader& reader = *opened.value();
    const archive::RunSettings& s = reader.settings();
    require(sweep_limits::points_fit(s.points));
    for (const SweepPlan& o : s.run.sweeps)
        require(o.grid.size() == std::size_t(s.points));
    for (int n = 0; n < kMostRecords; ++n) {
        const auto record = reader.next();
        if (!record)
            break;
        require(record->magnitude.size() == std::size_t(s.points));
        require(record->phase.size() == std::size_t(s.points));
        require(!archive::checks::record_fault(*record, s));
    }
    return 0;
}
