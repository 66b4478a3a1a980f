#pragma once

#include <string>

// The per-sweep results file's name and header, which its writer and its reader share.
namespace sweeps_file_name {

inline constexpr const char* kHeader =
    "time_s,clock_time,overtone,f_hz,f_sd_hz,gamma_hz,gamma_sd_hz,d_ppm,temperature_c,fit_ok,"
    "chi2_dof,threshold_f_hz,threshold_width_hz";
inline constexpr const char* kSuffix = ".sweeps.csv";

inline bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// "<csv path without .csv>.sweeps.csv"; any other name gets ".sweeps.csv" appended.
inline std::string path_beside(const std::string& csv_path) {
    const std::string stem =
        ends_with(csv_path, ".csv") ? csv_path.substr(0, csv_path.size() - 4) : csv_path;
    return stem + kSuffix;
}

inline bool is_sweeps_file(const std::string& path) {
    return ends_with(path, kSuffix);
}

// The measurement CSV a per-sweep results file belongs to: path_beside turned back.
inline std::string csv_path_of(const std::string& sweeps_path) {
    if (!is_sweeps_file(sweeps_path))
        return sweeps_path;
    return sweeps_path.substr(0, sweeps_path.size() - std::string(kSuffix).size()) + ".csv";
}

} // namespace sweeps_file_name
