#include "data_stats/sweepsTable.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "base/numberText.h"
#include "data_stats/multiscanCsv.h"

namespace sweeps_table {

namespace {

constexpr const char* kSuffix = ".sweeps.csv";
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The numeric columns in the order of the header; clock_time is named but not read.
const std::vector<std::string>& numeric_columns() {
    static const std::vector<std::string> names = {
        "time_s", "overtone",      "f_hz",   "f_sd_hz",  "gamma_hz",       "gamma_sd_hz",
        "d_ppm",  "temperature_c", "fit_ok", "chi2_dof", "threshold_f_hz", "threshold_width_hz"};
    return names;
}

bool ends_with(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

} // namespace

const std::string& header() {
    static const std::string h = "time_s,clock_time,overtone,f_hz,f_sd_hz,gamma_hz,gamma_sd_hz,"
                                 "d_ppm,temperature_c,fit_ok,chi2_dof,threshold_f_hz,"
                                 "threshold_width_hz";
    return h;
}

const OvertoneSeries* Table::overtone(int n) const {
    for (const OvertoneSeries& s : overtones)
        if (s.n == n)
            return &s;
    return nullptr;
}

std::string path_beside(const std::string& csv_path) {
    const std::string stem =
        ends_with(csv_path, ".csv") ? csv_path.substr(0, csv_path.size() - 4) : csv_path;
    return stem + kSuffix;
}

bool is_sweeps_file(const std::string& path) {
    return ends_with(path, kSuffix);
}

Result<Table> load(const std::string& path) {
    bool same_header = false;
    const auto choose = [&](const std::vector<std::string>& names) {
        std::string joined;
        for (std::size_t i = 0; i < names.size(); ++i)
            joined += (i ? "," : "") + names[i];
        same_header = joined == header();
        multiscan_csv::Layout layout;
        layout.numeric = numeric_columns();
        layout.named = {"clock_time"};
        layout.kind = "a per-sweep results file";
        return layout;
    };
    auto columns = multiscan_csv::load_columns(path, choose);
    if (!columns)
        return Result<Table>::failure(columns.error());
    if (!same_header)
        return Result<Table>::failure("The file " + path +
                                      " does not start with the header of a per-sweep results "
                                      "file: " +
                                      header());
    const auto& v = columns->values;
    std::map<int, OvertoneSeries> by_n;
    for (std::size_t r = 0; r < columns->rows; ++r) {
        const double n = v[1][r];
        if (!(n == 1 || n == 3 || n == 5 || n == 7 || n == 9))
            return Result<Table>::failure(
                "The file " + path + " names overtone " +
                (std::isnan(n) ? std::string("(none)") : number_text::shortest(n)) +
                " in data row " + std::to_string(r + 1) + "; the overtones are 1, 3, 5, 7 and 9.");
        OvertoneSeries& s = by_n[int(n)];
        s.n = int(n);
        s.time_s.push_back(v[0][r]);
        s.f_hz.push_back(v[2][r]);
        s.f_sd_hz.push_back(v[3][r]);
        s.gamma_hz.push_back(v[4][r]);
        s.gamma_sd_hz.push_back(v[5][r]);
        s.d_ppm.push_back(v[6][r]);
        s.temperature_c.push_back(v[7][r]);
        // A failed fit has no values, whatever a writer left in its fields.
        const bool ok = v[8][r] == 1;
        s.fit_ok.push_back(ok ? 1 : 0);
        if (!ok)
            for (auto* fitted : {&s.f_hz, &s.f_sd_hz, &s.gamma_hz, &s.gamma_sd_hz, &s.d_ppm})
                fitted->back() = kNaN;
        s.chi2_dof.push_back(v[9][r]);
        s.threshold_f_hz.push_back(v[10][r]);
        s.threshold_width_hz.push_back(v[11][r]);
    }
    Table table;
    for (auto& [n, s] : by_n)
        table.overtones.push_back(std::move(s));
    return table;
}

} // namespace sweeps_table
