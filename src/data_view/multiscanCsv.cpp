#include "data_view/multiscanCsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>

namespace MultiscanCsv {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// An empty field is a missing value; anything else must read whole as a number.
bool read_number(std::string_view field, double& out) {
    field = trim(field);
    if (field.empty()) {
        out = kNaN;
        return true;
    }
    if (field.front() == '+')
        field.remove_prefix(1);
    const char* end = field.data() + field.size();
    const auto res = std::from_chars(field.data(), end, out);
    if (res.ptr != end)
        return false;
    if (res.ec == std::errc::result_out_of_range)
        out = std::strtod(std::string(field).c_str(), nullptr);
    else if (res.ec != std::errc())
        return false;
    return true;
}

Result<Columns> missing_column(const std::string& file, const std::string& column) {
    return Result<Columns>::failure("The file " + file + " has no column \"" + column +
                                    "\": it is not a multiscan measurement file.");
}

std::vector<double> column_of(const Columns& columns, const std::string& name) {
    for (std::size_t c = 0; c < columns.names.size(); ++c)
        if (columns.names[c] == name)
            return columns.values[c];
    return std::vector<double>(columns.rows, kNaN);
}

std::vector<double> shifted(std::vector<double> column, double scale) {
    double reference = kNaN;
    for (double v : column)
        if (!std::isnan(v)) {
            reference = v;
            break;
        }
    for (double& v : column)
        v = (v - reference) * scale;
    return column;
}

} // namespace

const std::array<std::string, 14>& required_columns() {
    static const std::array<std::string, 14> names = {
        "Date",          "Time",          "Relative_time", "Temperature",  "Frequency_0",
        "Dissipation_0", "Frequency_1",   "Dissipation_1", "Frequency_2",  "Dissipation_2",
        "Frequency_3",   "Dissipation_3", "Frequency_4",   "Dissipation_4"};
    return names;
}

Result<Columns> parse_columns(std::string_view text, const std::vector<std::string>& wanted,
                              const std::string& name, const std::vector<std::string>& named) {
    const std::size_t header_end = text.find('\n');
    if (header_end == std::string_view::npos)
        return Result<Columns>::failure("The file " + name + " has no header row.");

    // Which wanted column each header field feeds, -1 for the fields nobody reads.
    std::vector<int> target;
    std::vector<std::string> header;
    {
        std::string_view line = text.substr(0, header_end);
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = line.find(',', start);
            header.emplace_back(trim(line.substr(start, comma - start)));
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
    }
    target.assign(header.size(), -1);
    for (std::size_t w = 0; w < wanted.size(); ++w) {
        bool found = false;
        for (std::size_t h = 0; h < header.size() && !found; ++h)
            if (header[h] == wanted[w] && target[h] < 0) {
                target[h] = int(w);
                found = true;
            }
        if (!found)
            return missing_column(name, wanted[w]);
    }
    for (const std::string& must : named)
        if (std::find(header.begin(), header.end(), must) == header.end())
            return missing_column(name, must);

    Columns out;
    out.names = wanted;
    out.values.resize(wanted.size());
    const std::size_t estimate = std::size_t(std::count(text.begin(), text.end(), '\n'));
    for (auto& column : out.values)
        column.reserve(estimate);

    std::vector<double> row(wanted.size());
    std::size_t pos = header_end + 1;
    std::size_t line_number = 1;
    while (pos < text.size()) {
        const std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            break; // a row still being written
        ++line_number;
        const std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (trim(line).empty())
            continue;
        std::fill(row.begin(), row.end(), kNaN);
        std::size_t field = 0, start = 0;
        while (true) {
            const std::size_t comma = line.find(',', start);
            if (field >= target.size()) {
                std::ostringstream why;
                why << "The file " << name << " has more fields in line " << line_number
                    << " than its header names.";
                return Result<Columns>::failure(why.str());
            }
            if (const int t = target[field]; t >= 0) {
                const std::string_view value = line.substr(start, comma - start);
                if (!read_number(value, row[std::size_t(t)])) {
                    std::ostringstream why;
                    why << "The file " << name << " has \"" << trim(value) << "\" in line "
                        << line_number << ", column \"" << header[field]
                        << "\", which is not a number.";
                    return Result<Columns>::failure(why.str());
                }
            }
            ++field;
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
        for (std::size_t c = 0; c < row.size(); ++c)
            out.values[c].push_back(row[c]);
        ++out.rows;
    }
    return out;
}

Series shifts(const Columns& columns) {
    Series s;
    s.time_relative = column_of(columns, "Relative_time");
    for (int n = 0; n < 5; ++n) {
        s.f[n] = shifted(column_of(columns, "Frequency_" + std::to_string(n)), 1.0);
        s.d[n] = shifted(column_of(columns, "Dissipation_" + std::to_string(n)), 1000000.0);
    }
    return s;
}

Result<Series> from_text(std::string_view text, const std::string& name) {
    if (text.empty())
        return Result<Series>::failure("The file " + name + " is empty.");
    // Date, Time and Temperature must be named but are not read.
    const auto& all = required_columns();
    std::vector<std::string> numeric(all.begin() + 4, all.end());
    numeric.insert(numeric.begin(), all[2]);
    auto columns = parse_columns(text, numeric, name, {all[0], all[1], all[3]});
    if (!columns)
        return Result<Series>::failure(columns.error());
    if (columns->rows == 0)
        return Result<Series>::failure("The file " + name + " holds no complete data row yet.");
    return shifts(*columns);
}

Result<Series> load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return Result<Series>::failure("The file " + path + " cannot be opened.");
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0)
        return Result<Series>::failure("The file " + path + " cannot be read.");
    std::string text(std::size_t(size), '\0');
    in.seekg(0);
    in.read(text.data(), size);
    // A file still growing may give fewer bytes than its size said; take what came.
    text.resize(std::size_t(in.gcount()));
    if (in.bad())
        return Result<Series>::failure("The file " + path + " cannot be read.");
    return from_text(text, path);
}

} // namespace MultiscanCsv
