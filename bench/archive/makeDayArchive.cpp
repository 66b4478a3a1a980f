// Writes a long archive from a short one: the short run's whole cycles over and over, each
// reading moved by a random -1, 0 or +1 count so no two sweeps are the same, and the sweeps
// re-timed two seconds apart as the instrument takes them. The analysis settings are the
// short run's.
//
//   make_day_archive SHORT.h5 OUT.h5 [SWEEPS]     (SWEEPS: 43200, a day of sweeps)

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "archive/archiveReader.h"
#include "archive/archiveWriter.h"

namespace {

constexpr double kSecondsPerSweep = 2.0;

std::uint16_t dithered(std::uint16_t counts, int step) {
    const int moved = int(counts) + step;
    return std::uint16_t(moved < 0 ? 0 : moved > 4095 ? 4095 : moved);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: make_day_archive SHORT.h5 OUT.h5 [SWEEPS]\n");
        return 2;
    }
    const long sweeps = argc == 4 ? std::strtol(argv[3], nullptr, 10) : 43200;
    auto reader = archive::ArchiveReader::open(argv[1]);
    if (!reader) {
        std::fprintf(stderr, "make_day_archive: %s\n", reader.error().c_str());
        return 2;
    }
    const archive::RunSettings settings = (*reader)->settings();
    std::vector<archive::SweepRecord> source;
    while (auto record = (*reader)->next())
        source.push_back(std::move(*record));
    // Whole cycles only, so the overtones keep their order across the joins.
    const std::size_t per_cycle = settings.run.multiscan() ? settings.run.sweeps.size() : 1;
    std::size_t first = 0;
    while (first < source.size() && source[first].overtone != 1)
        ++first;
    const std::size_t whole = (source.size() - first) / per_cycle * per_cycle;
    if (whole == 0) {
        std::fprintf(stderr, "make_day_archive: %s holds no whole cycle\n", argv[1]);
        return 2;
    }
    auto writer = archive::ArchiveWriter::create(argv[2], settings);
    if (!writer) {
        std::fprintf(stderr, "make_day_archive: %s\n", writer.error().c_str());
        return 2;
    }
    std::mt19937 random(20261215);
    std::uniform_int_distribution<int> step(-1, 1);
    const archive::SweepRecord& start = source[first];
    for (long i = 0; i < sweeps; ++i) {
        archive::SweepRecord record = source[first + std::size_t(i) % whole];
        record.cycle = int(std::size_t(i) / per_cycle);
        record.time_s = start.time_s + double(i) * kSecondsPerSweep;
        record.unix_time_s = start.unix_time_s + double(i) * kSecondsPerSweep;
        record.stamp_us = start.stamp_us + std::int64_t(i) * std::int64_t(kSecondsPerSweep * 1e6);
        record.resumed = false;
        for (auto& m : record.magnitude)
            m = dithered(m, step(random));
        for (auto& p : record.phase)
            p = dithered(p, step(random));
        if (auto appended = (*writer)->append(record); !appended) {
            std::fprintf(stderr, "make_day_archive: %s\n", appended.error().c_str());
            return 1;
        }
    }
    std::printf("make_day_archive: %ld sweeps from %zu of %s\n", sweeps, whole, argv[1]);
    return 0;
}
