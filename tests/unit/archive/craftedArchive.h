#pragma once

#include <cmath>
#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "archive/archiveWriter.h"
#include "archive/hdf5Objects.h"

// A small archive that refits to rows, and the same archive rewritten the ways a crafted file
// lies about its sizes, shapes and values: each case names what the refusal must name.
namespace crafted_archive {

using archive::hdf5::Object;

inline constexpr int kPoints = 401;
inline constexpr int kSweeps = 16;
inline constexpr double kStartHz = 4'999'800;

// A single measurement of a 5 MHz crystal's fundamental, one reading per hertz.
inline archive::RunSettings settings() {
    archive::RunSettings s;
    s.run.source = SourceType::serial;
    s.run_name = "2026-Mar-02_10-00-00_5MHz_QCM_fundamental";
    s.program_version = "0.1.5";
    s.run.firmware_version = "0.1.5";
    s.run.port = "/dev/ttyACM0";
    s.start_time = "2026-03-02T10:00:00.000+01:00";
    s.run.nominal_frequency_hz = 5e6;
    s.run.calibrated_peaks = {5e6, 15e6, 25e6};
    s.baseline_coefficients = {0.0};
    s.threshold_db = 3;
    s.sg_order = 3;
    s.warm_up_results = 10;
    s.averaging_results = 10;
    s.averaging_sg_window = 3;
    s.averaging_sg_order = 1;
    s.points = kPoints;
    SweepPlan o;
    o.overtone = 0;
    o.name = "fundamental";
    o.peak = 5e6;
    o.start = kStartHz;
    o.step = 1;
    o.stop = kStartHz + kPoints - 1;
    o.grid = sweep_grid(o.start, o.step, kPoints);
    o.sg_window = 51;
    o.spline_factor = 1;
    o.spline_points = kPoints;
    s.run.sweeps = {o};
    return s;
}

// The resonance, 50 Hz half width, moves down a hertz a sweep.
inline archive::SweepRecord sweep(int n) {
    archive::SweepRecord r;
    r.overtone = 1;
    r.cycle = n;
    r.time_s = 0.5 * n;
    r.unix_time_s = 1.7e9 + 0.5 * n;
    r.stamp_us = 1'700'000'000'000'000 + 500'000 * std::int64_t(n);
    r.start_hz = kStartHz;
    r.step_hz = 1;
    r.stop_hz = kStartHz + kPoints - 1;
    r.temperature_c = 25;
    r.controller_status = 1;
    r.analysed = true;
    const double centre = 5e6 - n;
    for (int i = 0; i < kPoints; ++i) {
        const double x = (kStartHz + i - centre) / 50;
        r.magnitude.push_back(std::uint16_t(std::lround(1000 + 2500 / (1 + x * x))));
        r.phase.push_back(2000);
    }
    return r;
}

inline bool write(const std::string& path) {
    auto writer = archive::ArchiveWriter::create(path, settings());
    if (!writer)
        return false;
    for (int n = 0; n < kSweeps; ++n)
        if (!writer.value()->append(sweep(n)))
            return false;
    return true;
}

// Opens `path` for writing and hands its root to `edit`; false when any step fails.
inline bool rewrite(const std::string& path, const std::function<bool(hid_t file)>& edit) {
    archive::hdf5::quiet_errors();
    const Object file(H5Fopen(path.c_str(), H5F_ACC_RDWR, H5P_DEFAULT));
    return file.valid() && edit(file.id());
}

inline bool set_integer(const std::string& path, const char* object, const char* name,
                        std::int64_t value) {
    return rewrite(path, [&](hid_t file) {
        const Object o(H5Oopen(file, object, H5P_DEFAULT));
        return o.valid() && archive::hdf5::write_attribute(o.id(), name, value);
    });
}

inline bool set_text(const std::string& path, const char* name, const std::string& value) {
    return rewrite(path,
                   [&](hid_t file) { return archive::hdf5::write_attribute(file, name, value); });
}

// The one value of a one-value-per-row dataset at `row`, as a double.
inline bool set_value(const std::string& path, const char* dataset, hsize_t row, double value) {
    return rewrite(path, [&](hid_t file) {
        const Object d(H5Dopen2(file, dataset, H5P_DEFAULT));
        return d.valid() && archive::hdf5::write_row(d.id(), row, H5T_NATIVE_DOUBLE, &value);
    });
}

// Replaces the dataset `name` under sweeps/ by one of `width` values a row (0: one value per
// row), every row holding what `row_values` gives.
inline bool replace_dataset(const std::string& path, const char* name, hsize_t width,
                            const std::function<std::vector<double>(hsize_t row)>& row_values) {
    return rewrite(path, [&](hid_t file) {
        const Object sweeps(H5Gopen2(file, "sweeps", H5P_DEFAULT));
        if (!sweeps.valid() || H5Ldelete(sweeps.id(), name, H5P_DEFAULT) < 0)
            return false;
        const Object d =
            archive::hdf5::create_rows(sweeps.id(), name, H5T_IEEE_F64LE, width, 1, false);
        bool ok = d.valid();
        for (hsize_t row = 0; ok && row < hsize_t(kSweeps); ++row)
            ok = archive::hdf5::write_row(d.id(), row, H5T_NATIVE_DOUBLE, row_values(row).data());
        return ok;
    });
}

// Sets the length of the free space in the file's first global heap collection (where the
// library keeps the text attributes) to 0: a collection the library walks for ever.
inline bool empty_heap_free_space(const std::string& path) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), {});
    const std::size_t at = bytes.find(std::string("GCOL\x01", 5));
    if (at == std::string::npos)
        return false;
    const auto number = [&](std::size_t from, int n) {
        std::uint64_t v = 0;
        for (int i = n - 1; i >= 0; --i)
            v = (v << 8) | static_cast<unsigned char>(bytes[from + std::size_t(i)]);
        return v;
    };
    const std::uint64_t size = number(at + 8, 8);
    for (std::uint64_t offset = 16; offset + 16 <= size;) {
        const std::size_t object = at + std::size_t(offset);
        const std::uint64_t length = number(object + 8, 8);
        if (number(object, 2) == 0) {
            file.seekp(std::streamoff(object + 8));
            file.write(std::string(8, '\0').data(), 8);
            return bool(file);
        }
        offset += 16 + ((length + 7) & ~std::uint64_t(7));
    }
    return false;
}

struct Case {
    const char* name;
    std::function<bool(const std::string& path)> craft;
    const char* named; // what the refusal names: the attribute or dataset at fault
};

// The archives a reader must refuse, whole or from their first sweep.
inline std::vector<Case> refused_cases() {
    const auto root_points = [](std::int64_t value) {
        return [value](const std::string& path) { return set_integer(path, "/", "points", value); };
    };
    return {
        {"points 10", root_points(10), "attribute points"},
        {"points 2^32+10", root_points((std::int64_t(1) << 32) + 10), "attribute points"},
        {"points -1", root_points(-1), "attribute points"},
        {"points 2e9", root_points(2'000'000'000), "attribute points"},
        {"overtones/1/points 1e9",
         [](const std::string& path) {
             return set_integer(path, "overtones/1", "points", 1'000'000'000);
         },
         "attribute points of overtone 1"},
        {"2-D sweeps/time_s",
         [](const std::string& path) {
             return replace_dataset(path, "time_s", 3, [](hsize_t row) {
                 return std::vector<double>(3, 0.5 * double(row));
             });
         },
         "sweeps/time_s"},
        {"magnitude rows 100 long",
         [](const std::string& path) {
             return replace_dataset(path, "magnitude", 100, [](hsize_t row) {
                 const auto counts = sweep(int(row)).magnitude;
                 return std::vector<double>(counts.begin() + 150, counts.begin() + 250);
             });
         },
         "sweeps/magnitude"},
        {"a record spanning 300 MHz",
         [](const std::string& path) {
             return set_value(path, "sweeps/stop_hz", 0, kStartHz + 300e6) &&
                    set_value(path, "sweeps/step_hz", 0, 300e6 / (kPoints - 1));
         },
         "sweeps/start_hz, step_hz and stop_hz"},
        {"a record of an overtone without settings",
         [](const std::string& path) { return set_value(path, "sweeps/overtone", 0, 3); },
         "sweeps/overtone"},
        {"a reading beyond 12 bits",
         [](const std::string& path) {
             return replace_dataset(path, "magnitude", kPoints, [](hsize_t row) {
                 const auto counts = sweep(int(row)).magnitude;
                 std::vector<double> values(counts.begin(), counts.end());
                 values[200] = 65535;
                 return values;
             });
         },
         "sweeps/magnitude"},
        {"a text heap the library would walk for ever", empty_heap_free_space,
         "text attributes' heap"},
    };
}

} // namespace crafted_archive
