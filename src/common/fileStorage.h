#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

// Writers of the files that outlive a run; no state.
class FileStorage {
public:
    // Replaces "<path>/<filename>.txt" with one line per point holding frequency,
    // magnitude and phase in exponent form; creates the folder when missing.
    static Status TXT_sweeps_save(const std::string& filename, const std::string& path,
                                  const std::vector<double>& data_save1,
                                  const std::vector<double>& data_save2,
                                  const std::vector<double>& data_save3);
    static Status TXT_sweeps_save(long long filename, const std::string& path,
                                  const std::vector<double>& data_save1,
                                  const std::vector<double>& data_save2,
                                  const std::vector<double>& data_save3);

    // Appends one row to "<path>/<filename>.csv" of a single measurement; a new file gets
    // its header first and the console and the log say where the data goes. The row's date
    // and time are `local`'s, or the local time now.
    static Status CSVsave(const std::string& filename, const std::string& path,
                          double relative_time, double temperature, double frequency,
                          double dissipation, const std::optional<std::tm>& local = {});
    // The same for a multiscan row of five overtones, of which the crystal has `overtones`
    // (the row's shape: csv_rows::multi_row).
    static Status CSVsave_Multi(const std::string& filename, const std::string& path,
                                double relative_time, double temperature,
                                const std::array<double, 5>& frequencies,
                                const std::array<double, 5>& dissipations,
                                std::size_t overtones = 5,
                                const std::optional<std::tm>& local = {});

    // Tells on the console and in the log that a run's rows go to the new file `full_path`.
    static void tell_storing_in(const std::string& full_path);

private:
    static Status append_row(const std::string& full_path, const std::string& header,
                             const std::string& row);
};
