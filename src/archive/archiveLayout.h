#pragma once

#include <hdf5.h>

#include "archive/sweepArchive.h"

// Names and types inside the archive file, shared by its writer and its reader.
namespace archive::layout {

inline constexpr const char* kFormat = "velmora raw-sweep archive";
inline constexpr std::int64_t kFormatVersion = 1;
inline constexpr const char* kSweeps = "sweeps";       // one row per sweep in every dataset
inline constexpr const char* kOvertones = "overtones"; // one group per overtone, named "1", "3"…
inline constexpr const char* kMagnitude = "magnitude"; // rows of 12-bit counts
inline constexpr const char* kPhase = "phase";
// The record's own number, written after every other part of it: a row whose number is not
// there (the fill value -1) is a record the writer did not finish.
inline constexpr const char* kRecord = "record";
inline constexpr std::int64_t kUnfinished = -1;
inline constexpr hsize_t kChunkRows = 512; // of the one-value-per-row datasets

// Calls visit(name, file type, field) for every one-value column of a record, in the order
// they are written; `Record` is SweepRecord or const SweepRecord.
template <class Record, class Visit> void for_each_column(Record& r, Visit&& visit) {
    visit("overtone", H5T_STD_U8LE, r.overtone);
    visit("cycle", H5T_STD_I32LE, r.cycle);
    visit("time_s", H5T_IEEE_F64LE, r.time_s);
    visit("unix_time_s", H5T_IEEE_F64LE, r.unix_time_s);
    visit("stamp_us", H5T_STD_I64LE, r.stamp_us);
    visit("start_hz", H5T_IEEE_F64LE, r.start_hz);
    visit("step_hz", H5T_IEEE_F64LE, r.step_hz);
    visit("stop_hz", H5T_IEEE_F64LE, r.stop_hz);
    visit("temperature_c", H5T_IEEE_F64LE, r.temperature_c);
    visit("controller_status", H5T_IEEE_F64LE, r.controller_status);
    visit("error_register", H5T_STD_I64LE, r.error_register);
    visit("analysed", H5T_STD_U8LE, r.analysed);
    visit("resumed", H5T_STD_U8LE, r.resumed);
}

// The memory type of a record field.
template <class T> hid_t memory_type() {
    if constexpr (std::is_same_v<std::remove_const_t<T>, double>)
        return H5T_NATIVE_DOUBLE;
    else if constexpr (std::is_same_v<std::remove_const_t<T>, std::int64_t>)
        return H5T_NATIVE_INT64;
    else if constexpr (std::is_same_v<std::remove_const_t<T>, bool>)
        return H5T_NATIVE_HBOOL;
    else
        return H5T_NATIVE_INT;
}

} // namespace archive::layout
