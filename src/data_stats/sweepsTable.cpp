/*
 * Reads a per-sweep results file into one series per overtone, each a set of parallel vectors
 * where index k is the same sweep throughout. The load is strict: a header that differs, a wrong
 * field count or an unreadable number fails the whole file with a message naming the problem.
 * Blank lines and an unfinished last line are passed over instead, so a file can be read while it
 * is still growing. The path helpers just forward to sweeps_file_name, which also supplies the
 * header text.
 */
#include "data_stats/sweepsTable.h"

#include <cmath>
#include <fstream>
#include <limits>
#include <map>
#include <string_view>

#include "base/numberText.h"
#include "base/sweepsFileName.h"
#include "data_stats/csvFields.h"

namespace sweeps_table {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Where the header puts the fields the reader treats apart.
constexpr std::size_t kColumns = 13, kClock = 1, kOvertone = 2, kFitOk = 9;

// Steps past c commas to reach the name. For the last column find returns npos, and substr cuts
// the oversized length at the end of the header.
std::string column_name(std::size_t c) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < c; ++i)
        start = header().find(',', start) + 1;
    return header().substr(start, header().find(',', start) - start);
}

using csv_fields::split;

} // namespace

const std::string& header() {
    static const std::string h = sweeps_file_name::kHeader;
    return h;
}

// The pointer refers into overtones, so it lasts only until that vector is changed or destroyed;
// null means the run has no such overtone.
const OvertoneSeries* Table::overtone(int n) const {
    for (const OvertoneSeries& s : overtones)
        if (s.n == n)
            return &s;
    return nullptr;
}

std::string path_beside(const std::string& csv_path) {
    return sweeps_file_name::path_beside(csv_path);
}

bool is_sweeps_file(const std::string& path) {
    return sweeps_file_name::is_sweeps_file(path);
}

std::string csv_path_of(const std::string& sweeps_path) {
    return sweeps_file_name::csv_path_of(sweeps_path);
}

Result<Table> load(const std::string& path) {
    // Binary mode leaves line ends untranslated on each platform, which is why a trailing carriage
    // return is stripped by hand below.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Result<Table>::failure("The file " + path + " cannot be opened.");
    const auto fail = [&](const std::string& why) {
        return Result<Table>::failure("The file " + path + " " + why);
    };
    std::string line;
    // Reaching the end of the file while reading this line means it had no line end, so a
    // half-written header is refused here.
    if (!std::getline(in, line) || in.eof())
        return fail("is empty or has no complete header.");
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    if (line != header())
        return fail("does not start with the header of a per-sweep results file: " + header());
    std::map<int, OvertoneSeries> by_n;
    std::vector<std::string_view> fields;
    double v[kColumns];
    for (std::size_t number = 2; std::getline(in, line); ++number) {
        if (in.eof())
            break; // no line end yet: a row still being appended
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        split(line, fields);
        if (fields.size() != kColumns)
            return fail("has " + std::to_string(fields.size()) + " fields in line " +
                        std::to_string(number) + " where its header names " +
                        std::to_string(kColumns) + ".");
        for (std::size_t c = 0; c < kColumns; ++c) {
            // The clock time is text, so v[kClock] stays unset and must not be read.
            if (c == kClock)
                continue;
            // An empty field is a missing value, not an error, and becomes NaN.
            const auto value = fields[c].empty() ? kNaN : number_text::parse(fields[c]);
            if (!value)
                return fail("has \"" + std::string(fields[c]) + "\" in line " +
                            std::to_string(number) + ", column " + column_name(c) +
                            ", which is not a number.");
            v[c] = *value;
        }
        const double n = v[kOvertone];
        // Written as a negated list so that NaN from an empty field is refused as well as 3.5 or
        // 11; the conversions to int below rely on that.
        if (!(n == 1 || n == 3 || n == 5 || n == 7 || n == 9))
            return fail("names overtone \"" + std::string(fields[kOvertone]) + "\" in line " +
                        std::to_string(number) + "; the overtones are 1, 3, 5, 7 and 9.");
        OvertoneSeries& s = by_n[int(n)];
        s.n = int(n);
        s.clock_time.emplace_back(fields[kClock]);
        // A failed fit has no values, whatever a writer left in its fields.
        const bool ok = v[kFitOk] == 1;
        // Multiplying by 1 keeps a value and by NaN blanks it, so a failed sweep still adds an
        // entry to each vector and the indices stay aligned. Time, temperature and the threshold
        // columns are kept as read.
        const double fitted = ok ? 1.0 : kNaN;
        s.time_s.push_back(v[0]);
        s.f_hz.push_back(v[3] * fitted);
        s.f_sd_hz.push_back(v[4] * fitted);
        s.gamma_hz.push_back(v[5] * fitted);
        s.gamma_sd_hz.push_back(v[6] * fitted);
        s.d_ppm.push_back(v[7] * fitted);
        s.temperature_c.push_back(v[8]);
        s.fit_ok.push_back(ok ? 1 : 0);
        s.chi2_dof.push_back(v[10]);
        s.threshold_f_hz.push_back(v[11]);
        s.threshold_width_hz.push_back(v[12]);
    }
    // The loop also ends on a read error, which must not pass for a normal end of file with fewer
    // sweeps.
    if (in.bad())
        return fail("cannot be read.");
    Table table;
    // The map is ordered by n, so overtones come out ascending whatever their order in the file:
    // 9, 3, 5 becomes 3, 5, 9. A file with just a header gives an empty table, not an error.
    for (auto& [n, s] : by_n)
        table.overtones.push_back(std::move(s));
    return table;
}

} // namespace sweeps_table
