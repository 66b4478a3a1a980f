/*
 * Parses comma-separated measurement files into columns of doubles, plus a clock column when the
 * layout asks for one, either whole or from where an earlier read stopped. read_new_columns reads
 * the file in pieces and feeds them to a RowParser, which maps the header fields to columns once
 * and then splits each complete line. A ReadMark carries the header, the byte offset and the line
 * count from one read to the next. For the shift series, each overtone column is then reduced to
 * its differences from its first number.
 */
#include "data_stats/multiscanCsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>

#include <sys/stat.h>

#include "data_stats/hugePages.h"

namespace multiscan_csv {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A carriage return is removed only at the back, where a line with CRLF ends leaves it.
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
    // from_chars does not accept a leading plus sign.
    if (field.front() == '+')
        field.remove_prefix(1);
    const char* end = field.data() + field.size();
    const auto res = std::from_chars(field.data(), end, out);
    // Text such as "12abc" stops the conversion early and is refused here, before the error code
    // is looked at.
    if (res.ptr != end)
        return false;
    // On a range error from_chars leaves `out` as it was. strtod supplies a value instead:
    // infinity for 1e999, zero for 1e-999.
    if (res.ec == std::errc::result_out_of_range)
        out = std::strtod(std::string(field).c_str(), nullptr);
    else if (res.ec != std::errc())
        return false;
    return true;
}

// The plain decimals the logging code writes ("-12.5", "1.0007e-05"), read from `p` up to
// the first character that is not part of one. Mantissas below 2^53 with powers of ten up
// to 22 are exact doubles, so one multiplication or division rounds exactly as from_chars
// does (Clinger's fast path); anything else returns nullptr for the general reader.
const char* read_plain_number(const char* p, const char* end, double& out) {
    static const double powers[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                    1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                    1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const bool negative = p < end && *p == '-';
    p += negative;
    std::uint64_t mantissa = 0;
    int digits = 0, exponent = 0;
    // As an unsigned number, a character below '0' wraps to a huge value, so one comparison tests
    // both ends of the digit range.
    for (; p < end && unsigned(*p - '0') < 10; ++p, ++digits)
        mantissa = mantissa * 10 + std::uint64_t(*p - '0');
    // Each decimal lowers the exponent by one: "-12.5" gives mantissa 125 and exponent -1, so 125
    // / 10, negated at the end.
    if (p < end && *p == '.')
        for (++p; p < end && unsigned(*p - '0') < 10; ++p, ++digits, --exponent)
            mantissa = mantissa * 10 + std::uint64_t(*p - '0');
    // Nineteen digits stay below 10^19 and fit in 64 bits; with more, the mantissa may have
    // wrapped, so it is discarded. Leading zeros count as digits too.
    if (digits == 0 || digits > 19)
        return nullptr;
    if (p < end && (*p == 'e' || *p == 'E')) {
        ++p;
        const bool down = p < end && *p == '-';
        p += (p < end && (*p == '-' || *p == '+'));
        int power = 0, power_digits = 0;
        // Stopping at the fourth digit keeps `power` small however long the exponent is; such a
        // number goes to the general reader.
        for (; p < end && unsigned(*p - '0') < 10 && power_digits < 4; ++p, ++power_digits)
            power = power * 10 + (*p - '0');
        if (power_digits == 0 || power_digits == 4)
            return nullptr;
        // "1.0007e-05" has mantissa 10007 and exponent -4 from its decimals; the written power
        // makes that -9, so the value is 10007 / 1e9.
        exponent += down ? -power : power;
    }
    if (mantissa > (std::uint64_t(1) << 53) || exponent < -22 || exponent > 22)
        return nullptr;
    double value = double(mantissa);
    value = exponent < 0 ? value / powers[-exponent] : value * powers[exponent];
    out = negative ? -value : value;
    return p;
}

// Moves the column out, so a second request for the same name would get an empty vector. A name
// that is not there gives NaN for each row, which keeps the lengths equal.
std::vector<double> column_of(Columns& columns, const std::string& name) {
    for (std::size_t c = 0; c < columns.names.size(); ++c)
        if (columns.names[c] == name)
            return std::move(columns.values[c]);
    return std::vector<double>(columns.rows, kNaN);
}

// The first number is the reference, and NaN passes through the subtraction: NaN, 100, 103 with
// scale 1 becomes NaN, 0, 3. A column without any number stays all NaN.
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

namespace {

// Rows fed one line at a time, so a file can be read in pieces of any size.
class RowParser {
public:
    RowParser(LayoutChoice choose, const std::string& name)
        : _choose(std::move(choose)), _name(name) {}

    // Prepares what row() relies on: the map from header field to column, the output columns and
    // the row buffer. Even an empty line yields one empty name, so a non-empty _header marks the
    // header as read.
    Status header(std::string_view line) {
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = line.find(',', start);
            // After the last comma the length is npos - start, which substr cuts at the line's
            // end.
            _header.emplace_back(trim(line.substr(start, comma - start)));
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
        _layout = _choose(_header);
        // Which numeric column (>= 0) or which part of the clock (kDate, kTime) each header
        // field feeds, kUnread for the fields nobody reads.
        _target.assign(_header.size(), kUnread);
        // A field already taken is passed over, so a name listed twice needs two header fields,
        // and no field feeds two columns.
        const auto place = [&](const std::vector<std::string>& names, auto code) {
            for (std::size_t w = 0; w < names.size(); ++w) {
                bool found = false;
                for (std::size_t h = 0; h < _header.size() && !found; ++h)
                    if (_header[h] == names[w] && _target[h] == kUnread) {
                        _target[h] = code(int(w));
                        found = true;
                    }
                if (!found)
                    return missing_column(names[w]);
            }
            return Status::success();
        };
        if (Status s = place(_layout.numeric, [](int w) { return w; }); !s)
            return s;
        if (Status s = place(_layout.clock, [](int w) { return w == 0 ? kDate : kTime; }); !s)
            return s;
        // These columns must exist but get no target, so their contents are never looked at.
        for (const std::string& must : _layout.named)
            if (std::find(_header.begin(), _header.end(), must) == _header.end())
                return missing_column(must);
        _out.names = _layout.numeric;
        _out.values.resize(_layout.numeric.size());
        _row.resize(_layout.numeric.size());
        return Status::success();
    }

    void reserve(std::size_t rows) {
        for (auto& column : _out.values) {
            column.reserve(rows);
            prefer_huge_pages(column);
        }
        if (!_layout.clock.empty())
            _out.clock.reserve(rows);
    }

    // Numbers are collected in _row and reach the columns only once the whole line has been read.
    // A refused line therefore leaves the columns equally long.
    Status row(std::string_view line) {
        ++_line_number;
        if (trim(line).empty())
            return Status::success();
        // A line with fewer fields than the header is accepted, and its absent columns stay NaN.
        std::fill(_row.begin(), _row.end(), kNaN);
        std::string_view date, time;
        std::size_t field = 0, start = 0;
        while (true) {
            if (field < _target.size() && _target[field] >= 0) {
                // A number that ends at its comma or at the line's end needs no search.
                const char* begin = line.data() + start;
                const char* end = line.data() + line.size();
                if (end > begin && end[-1] == '\r')
                    --end;
                double value = 0;
                const char* stop = read_plain_number(begin, end, value);
                // The quick result counts only if the number fills its field. An empty field, or
                // one like "12 " with a blank before the comma, falls through to the general path
                // with `start` unchanged.
                if (stop && (stop == end || *stop == ',')) {
                    _row[std::size_t(_target[field])] = value;
                    ++field;
                    if (stop == end)
                        break;
                    start = std::size_t(stop - line.data()) + 1;
                    continue;
                }
            }
            // After a comma at the line's end, start equals line.size(): find gives npos and
            // substr an empty field. That is a missing value if the header names such a column,
            // and one field too many if it does not.
            const std::size_t comma = line.find(',', start);
            if (field >= _target.size()) {
                std::ostringstream why;
                why << "The file " << _name << " has more fields in line " << _line_number
                    << " than its header names.";
                return Status::failure(why.str());
            }
            const std::string_view value = line.substr(start, comma - start);
            // Only fields with a numeric target are checked; text in an unread column is stepped
            // over.
            if (const int t = _target[field]; t >= 0) {
                if (!read_number(value, _row[std::size_t(t)])) {
                    std::ostringstream why;
                    why << "The file " << _name << " has \"" << trim(value) << "\" in line "
                        << _line_number << ", column \"" << _header[field]
                        << "\", which is not a number.";
                    return Status::failure(why.str());
                }
            } else if (t == kDate) {
                date = trim(value);
            } else if (t == kTime) {
                time = trim(value);
            }
            ++field;
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
        for (std::size_t c = 0; c < _row.size(); ++c)
            _out.values[c].push_back(_row[c]);
        // Pushed for each row, even with an empty date or time, so that the clock has as many
        // entries as the columns.
        if (!_layout.clock.empty())
            _out.clock.push(date, time);
        ++_out.rows;
        return Status::success();
    }

    // Feeds every complete line of `text` (the header first) and returns how many bytes
    // it used; the rest is a line still incomplete.
    Result<std::size_t> lines(std::string_view text) {
        std::size_t pos = 0;
        while (pos < text.size()) {
            const std::size_t end = text.find('\n', pos);
            if (end == std::string_view::npos)
                break;
            const std::string_view line = text.substr(pos, end - pos);
            const bool first = _header.empty();
            const Status fed = first ? header(line) : row(line);
            if (!fed)
                return Result<std::size_t>::failure(fed.error());
            // Kept with its line break, so that resume can feed it back as a complete line and
            // same_header can compare it byte for byte.
            if (first)
                _header_text.assign(text.data() + pos, end + 1 - pos);
            // Waits for the first row because its length gives the estimate: 1000000 expected
            // bytes and a row of 100 bytes reserve 10016 rows. Taking at least 16 bytes per row
            // limits the request after a very short line, and clearing _estimate makes this happen
            // once.
            if (_out.rows == 1 && _estimate) {
                // Later rows are as long or longer (the relative time grows digits); room
                // reserved but never filled costs address space, not memory.
                reserve(_estimate / std::max<std::size_t>(line.size(), 16) + 16);
                _estimate = 0;
            }
            pos = end + 1;
        }
        return pos;
    }

    // Takes up where an earlier read of the same file stopped.
    Status resume(const ReadMark& mark) {
        // Replaying the saved header rebuilds the field map and adds no row. The line count is set
        // afterwards so that messages go on with the file's own numbering.
        const auto used = lines(mark.header);
        if (!used)
            return Status::failure(used.error());
        _line_number = mark.lines;
        return Status::success();
    }

    bool has_header() const { return !_header.empty(); }
    const std::string& header_text() const { return _header_text; }
    std::size_t line_number() const { return _line_number; }
    // Has to be called before the first row is fed, as the space is reserved right after that row;
    // 0 reserves nothing.
    void expect_bytes(std::size_t bytes) { _estimate = bytes; }
    Columns take() { return std::move(_out); }

private:
    // Negative, so that they cannot be mistaken for column indices.
    static constexpr int kUnread = -1, kDate = -2, kTime = -3;

    Status missing_column(const std::string& column) const {
        return Status::failure("The file " + _name + " has no column \"" + column +
                               "\": it is not " + _layout.kind + ".");
    }

    LayoutChoice _choose;
    // A reference, not a copy: the string must outlive the parser, as the path or name parameter
    // of the calling function does.
    const std::string& _name;
    Layout _layout;
    std::vector<std::string> _header;
    std::string _header_text;
    std::vector<int> _target;
    std::vector<double> _row;
    Columns _out;
    std::size_t _line_number = 1;
    std::size_t _estimate = 0;
};

LayoutChoice always(Layout layout) {
    return [layout = std::move(layout)](const std::vector<std::string>&) { return layout; };
}

} // namespace

// Text after the last line break is not parsed and raises no error, so a header without a line
// break counts as no header row.
Result<Columns> parse_columns(std::string_view text, const Layout& layout,
                              const std::string& name) {
    RowParser parser(always(layout), name);
    parser.expect_bytes(text.size());
    const auto used = parser.lines(text);
    if (!used)
        return Result<Columns>::failure(used.error());
    if (!parser.has_header())
        return Result<Columns>::failure("The file " + name + " has no header row.");
    return parser.take();
}

Result<Columns> parse_columns(std::string_view text, const std::vector<std::string>& wanted,
                              const std::string& name, const std::vector<std::string>& named) {
    Layout layout;
    layout.numeric = wanted;
    layout.named = named;
    return parse_columns(text, layout, name);
}

// Takes the columns by value so that their storage can be moved into the result. An overtone
// absent from the file becomes a column of NaN.
FileShifts shifts(Columns columns) {
    FileShifts s;
    s.time_relative = column_of(columns, "Relative_time");
    for (int n = 0; n < 5; ++n) {
        s.f[n] = shifted(column_of(columns, "Frequency_" + std::to_string(n)), 1.0);
        s.d[n] = shifted(column_of(columns, "Dissipation_" + std::to_string(n)), 1000000.0);
    }
    return s;
}

namespace {

// Relative time and the ten overtone columns are read; Date, Time and Temperature must be
// named but are not read.
const Layout& wanted() {
    static const Layout w = [] {
        const auto& all = required_columns();
        Layout w;
        // Entries 4 to 13 are the ten overtone columns; putting entry 2 in front makes eleven
        // numeric columns, with relative time first.
        w.numeric.assign(all.begin() + 4, all.end());
        w.numeric.insert(w.numeric.begin(), all[2]);
        w.named = {all[0], all[1], all[3]};
        return w;
    }();
    return w;
}

Result<FileShifts> series_of(Result<Columns> columns, const std::string& name) {
    if (!columns)
        return Result<FileShifts>::failure(columns.error());
    // Refusing a file that has only a header means a successful result holds at least one row.
    if (columns->rows == 0)
        return Result<FileShifts>::failure("The file " + name + " holds no complete data row yet.");
    return shifts(std::move(columns.value()));
}

} // namespace

Result<FileShifts> from_text(std::string_view text, const std::string& name) {
    if (text.empty())
        return Result<FileShifts>::failure("The file " + name + " is empty.");
    return series_of(parse_columns(text, wanted(), name), name);
}

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// If fstat fails the size is 0. A first read then merely lacks its estimate, while an append takes
// the file to be shorter than before and fails.
std::uint64_t file_size(std::FILE* file) {
    struct stat info {};
    return ::fstat(::fileno(file), &info) == 0 ? std::uint64_t(info.st_size) : 0;
}

// Whether the file still starts with the header read before.
bool same_header(std::FILE* file, const std::string& header) {
    // Reads from the current position, so it has to run before the seek to the new rows.
    std::string start(header.size(), '\0');
    return std::fread(start.data(), 1, start.size(), file) == start.size() && start == header;
}

} // namespace

// A mark with 0 bytes asks for the whole file, any other for what was added since. The mark
// changes only after the last possible failure, so a caller can try again with the same one.
Result<Columns> read_new_columns(const std::string& path, const LayoutChoice& choose,
                                 ReadMark& mark) {
    const File file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        return Result<Columns>::failure("The file " + path + " cannot be opened.");
    const std::uint64_t size = file_size(file.get());
    RowParser parser(choose, path);
    if (mark.bytes > 0) {
        if (size < mark.bytes)
            return Result<Columns>::failure("The file " + path +
                                            " is shorter than when it was read: it was "
                                            "replaced, not appended to.");
        if (!same_header(file.get(), mark.header))
            return Result<Columns>::failure("The file " + path +
                                            " has another header than when it was read: it "
                                            "was replaced, not appended to.");
        if (std::fseek(file.get(), long(mark.bytes), SEEK_SET) != 0)
            return Result<Columns>::failure("The file " + path + " cannot be read.");
        if (Status resumed = parser.resume(mark); !resumed)
            return Result<Columns>::failure(resumed.error());
    }
    const std::size_t expected = std::size_t(size - std::min(size, mark.bytes));
    parser.expect_bytes(expected);
    // Pieces of a few megabytes: a long file never sits in memory as a whole, and a few new
    // rows need no more than their own size.
    constexpr std::size_t kPiece = std::size_t(4) << 20;
    // An append of 300 bytes gets a buffer of 4396, a long file one full piece. Bytes written
    // after the size was taken are still read, because the loop runs until fread returns nothing.
    std::vector<char> buffer(std::min(kPiece, expected + 4096));
    std::size_t kept = 0;
    std::uint64_t total = 0, used_total = 0;
    while (true) {
        if (kept == buffer.size())
            buffer.resize(buffer.size() * 2); // a line longer than a piece
        const std::size_t got =
            std::fread(buffer.data() + kept, 1, buffer.size() - kept, file.get());
        total += got;
        const std::size_t filled = kept + got;
        const auto used = parser.lines(std::string_view(buffer.data(), filled));
        if (!used)
            return Result<Columns>::failure(used.error());
        used_total += *used;
        // The incomplete line moves to the front and the next fread continues it. Source and
        // target may overlap, hence memmove.
        kept = filled - *used;
        std::memmove(buffer.data(), buffer.data() + *used, kept);
        if (got == 0)
            break;
    }
    // The text after the last line break is a row still being written.
    if (std::ferror(file.get()))
        return Result<Columns>::failure("The file " + path + " cannot be read.");
    if (mark.bytes == 0) {
        if (total == 0)
            return Result<Columns>::failure("The file " + path + " is empty.");
        if (!parser.has_header())
            return Result<Columns>::failure("The file " + path + " has no header row.");
        mark.header = parser.header_text();
    }
    // Only complete lines count: if 1000 bytes were read and the last 40 have no line break, the
    // mark moves on by 960 and the next read gets that row from its start.
    mark.bytes += used_total;
    mark.lines = parser.line_number();
    return parser.take();
}

// The mark is dropped on return, so a result from here cannot be continued by an append.
Result<Columns> load_columns(const std::string& path, const LayoutChoice& choose) {
    ReadMark whole;
    return read_new_columns(path, choose, whole);
}

Result<FileShifts> load(const std::string& path) {
    return series_of(load_columns(path, always(wanted())), path);
}

} // namespace multiscan_csv
