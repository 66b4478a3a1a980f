/*
 * Reads comma-separated text into named columns and turns them into frequency and dissipation
 * shifts. RowParser takes the header line first, decides there which field feeds which column,
 * then appends one row per line. Text in memory goes through it in one call, a file in pieces,
 * with the unfinished line carried over to the next piece. A line counts once its line break has
 * arrived. Failures come back as messages that name the file, and the first one ends the reading.
 */
#include "data_view/multiscanCsv.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sstream>

namespace multiscan_csv {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Returns a view into the same text. The carriage return is cut at the end, so lines ending in CR
// LF read like those ending in LF.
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
    // from_chars does not accept a leading plus sign, so "+1.5" is read as "1.5".
    if (field.front() == '+')
        field.remove_prefix(1);
    const char* end = field.data() + field.size();
    const auto res = std::from_chars(field.data(), end, out);
    // "12abc" stops at the "a" and is refused. A lone "+" leaves nothing to read, gets past this
    // test and is refused by its error code below.
    if (res.ptr != end)
        return false;
    // from_chars leaves `out` untouched here. strtod supplies the limit instead: 1e999 becomes
    // infinity, 1e-999 becomes 0. It needs a terminated string, hence the copy.
    if (res.ec == std::errc::result_out_of_range)
        out = std::strtod(std::string(field).c_str(), nullptr);
    else if (res.ec != std::errc())
        return false;
    return true;
}

// Moves the column out, so each name can be asked for once. A name that is absent gives a column
// of NaN with the same number of rows.
std::vector<double> column_of(Columns& columns, const std::string& name) {
    for (std::size_t c = 0; c < columns.names.size(); ++c)
        if (columns.names[c] == name)
            return std::move(columns.values[c]);
    return std::vector<double>(columns.rows, kNaN);
}

// Subtracts the first value that is not NaN, then scales: {NaN, 5, 7} with scale 1 becomes {NaN,
// 0, 2}. A column of nothing but NaN stays so.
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
    // The order matters: wanted() below picks its columns by their position here.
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
    // The name is kept by reference, so the caller's string must outlive the parser.
    RowParser(LayoutChoice choose, const std::string& name)
        : _choose(std::move(choose)), _name(name) {}

    // Whatever line comes first is the header, even a blank one, which counts as a single field
    // with an empty name.
    Status header(std::string_view line) {
        std::size_t start = 0;
        while (true) {
            const std::size_t comma = line.find(',', start);
            // Without a further comma the length is larger than what is left, and substr cuts it
            // to the rest of the line.
            _header.emplace_back(trim(line.substr(start, comma - start)));
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
        // The choice waits until the names are known, so one reader can serve several layouts.
        _layout = _choose(_header);
        // Which numeric (>= 0) or text (<= -2) column each header field feeds, -1 for the
        // fields nobody reads.
        _target.assign(_header.size(), -1);
        // Each wanted name claims the first header field of that name still free, so a field feeds
        // at most one column. When a header repeats a name wanted once, the later field stays
        // unread.
        const auto place = [&](const std::vector<std::string>& names, auto code) {
            for (std::size_t w = 0; w < names.size(); ++w) {
                bool found = false;
                for (std::size_t h = 0; h < _header.size() && !found; ++h)
                    if (_header[h] == names[w] && _target[h] == -1) {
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
        // Text column 0 is coded -2 and column 1 is coded -3, which keeps -1 free for unread
        // fields.
        if (Status s = place(_layout.text, [](int w) { return -2 - w; }); !s)
            return s;
        // These names must be present, but their fields are not claimed, so their contents are not
        // checked.
        for (const std::string& must : _layout.named)
            if (std::find(_header.begin(), _header.end(), must) == _header.end())
                return missing_column(must);
        _out.names = _layout.numeric;
        _out.values.resize(_layout.numeric.size());
        _out.text_names = _layout.text;
        _out.texts.resize(_layout.text.size());
        _row.resize(_layout.numeric.size());
        _row_text.resize(_layout.text.size());
        return Status::success();
    }

    void reserve(std::size_t rows) {
        for (auto& column : _out.values)
            column.reserve(rows);
        for (auto& column : _out.texts)
            column.reserve(rows);
    }

    Status row(std::string_view line) {
        ++_line_number;
        if (trim(line).empty())
            return Status::success();
        // A line with fewer fields than the header leaves its last columns missing. Without this
        // reset they would repeat the row before.
        std::fill(_row.begin(), _row.end(), kNaN);
        for (std::string& text : _row_text)
            text.clear();
        std::size_t field = 0, start = 0;
        while (true) {
            const std::size_t comma = line.find(',', start);
            // Must come before _target is indexed. A trailing comma opens one more field: "1,2,"
            // fails under a header of two names.
            if (field >= _target.size()) {
                std::ostringstream why;
                why << "The file " << _name << " has more fields in line " << _line_number
                    << " than its header names.";
                return Status::failure(why.str());
            }
            const std::string_view value = line.substr(start, comma - start);
            if (const int t = _target[field]; t >= 0) {
                if (!read_number(value, _row[std::size_t(t)])) {
                    std::ostringstream why;
                    why << "The file " << _name << " has \"" << trim(value) << "\" in line "
                        << _line_number << ", column \"" << _header[field]
                        << "\", which is not a number.";
                    return Status::failure(why.str());
                }
            } else if (t <= -2) {
                // Undoes the header's code: -3 gives text column 1.
                _row_text[std::size_t(-2 - t)] = trim(value);
            }
            ++field;
            if (comma == std::string_view::npos)
                break;
            start = comma + 1;
        }
        // Appended after the whole line has been read, so a bad field cannot leave columns of
        // different lengths.
        for (std::size_t c = 0; c < _row.size(); ++c)
            _out.values[c].push_back(_row[c]);
        for (std::size_t c = 0; c < _row_text.size(); ++c)
            _out.texts[c].push_back(_row_text[c]);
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
            // The header's names double as the state: while there are none, the next line is taken
            // as the header.
            const Status fed = _header.empty() ? header(line) : row(line);
            if (!fed)
                return Result<std::size_t>::failure(fed.error());
            // The first row's length predicts the row count: 1,600,000 bytes at 160 per line
            // reserve 10,016 rows. Blank lines after that row come here too, and the floor of 16
            // keeps them from dividing by zero.
            if (_out.rows == 1 && _estimate)
                reserve(_estimate / std::max<std::size_t>(line.size(), 16) + 16);
            pos = end + 1;
        }
        // The start of the unfinished line: "a\nb\nc" gives 4, and the caller must offer "c"
        // again.
        return pos;
    }

    bool has_header() const { return !_header.empty(); }
    void expect_bytes(std::size_t bytes) { _estimate = bytes; }
    // Moves the result out, so call it once, after the last line.
    Columns take() { return std::move(_out); }

private:
    Status missing_column(const std::string& column) const {
        return Status::failure("The file " + _name + " has no column \"" + column +
                               "\": it is not " + _layout.kind + ".");
    }

    LayoutChoice _choose;
    const std::string& _name;
    Layout _layout;
    std::vector<std::string> _header;
    std::vector<int> _target;
    std::vector<double> _row;
    std::vector<std::string> _row_text;
    Columns _out;
    std::size_t _line_number = 1;
    std::size_t _estimate = 0;
};

LayoutChoice always(Layout layout) {
    return [layout = std::move(layout)](const std::vector<std::string>&) { return layout; };
}

} // namespace

Result<Columns> parse_columns(std::string_view text, const Layout& layout,
                              const std::string& name) {
    RowParser parser(always(layout), name);
    parser.expect_bytes(text.size());
    // A last line without a line break is left out here too, so a lone header without one is
    // reported as missing.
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

// Taken by value, so its columns can be moved out instead of copied. Time keeps its own zero.
Series shifts(Columns columns) {
    Series s;
    s.time_relative = column_of(columns, "Relative_time");
    for (int n = 0; n < 5; ++n) {
        s.f[n] = shifted(column_of(columns, "Frequency_" + std::to_string(n)), 1.0);
        // Dissipation is scaled to millionths: a rise of 0.000002 becomes 2.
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
        // Positions 4 to 13 are the ten overtone columns; with position 2 put in front, eleven are
        // read as numbers.
        w.numeric.assign(all.begin() + 4, all.end());
        w.numeric.insert(w.numeric.begin(), all[2]);
        w.named = {all[0], all[1], all[3]};
        return w;
    }();
    return w;
}

Result<Series> series_of(Result<Columns> columns, const std::string& name) {
    if (!columns)
        return Result<Series>::failure(columns.error());
    // load_columns accepts a file with a header and no rows; a series needs at least one.
    if (columns->rows == 0)
        return Result<Series>::failure("The file " + name + " holds no complete data row yet.");
    return shifts(std::move(columns.value()));
}

} // namespace

Result<Series> from_text(std::string_view text, const std::string& name) {
    if (text.empty())
        return Result<Series>::failure("The file " + name + " is empty.");
    return series_of(parse_columns(text, wanted(), name), name);
}

Result<Columns> load_columns(const std::string& path, const LayoutChoice& choose) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return Result<Columns>::failure("The file " + path + " cannot be opened.");
    // Closes the file on every return below.
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> closer(file, &std::fclose);
    RowParser parser(choose, path);
    // The size is no more than a hint for reserving memory. A stream that cannot seek is read
    // without it.
    if (std::fseek(file, 0, SEEK_END) == 0) {
        if (const long size = std::ftell(file); size > 0)
            parser.expect_bytes(std::size_t(size));
        std::rewind(file);
    }
    // Pieces of a few megabytes: a long file never sits in memory as a whole.
    std::string buffer;
    std::size_t kept = 0, total = 0;
    constexpr std::size_t kPiece = std::size_t(4) << 20;
    while (true) {
        // The unfinished line sits at the front and the new piece is read in behind it.
        buffer.resize(kept + kPiece);
        const std::size_t got = std::fread(buffer.data() + kept, 1, kPiece, file);
        total += got;
        // Cut to what was really read, or the zero bytes of the resize would be parsed as text.
        buffer.resize(kept + got);
        const auto used = parser.lines(buffer);
        if (!used)
            return Result<Columns>::failure(used.error());
        // What the parser used goes and the rest moves to the front. A line longer than a piece
        // uses nothing, so the buffer grows until its end arrives.
        buffer.erase(0, *used);
        kept = buffer.size();
        if (got < kPiece)
            break;
    }
    // The text after the last line break is a row still being written.
    if (std::ferror(file))
        return Result<Columns>::failure("The file " + path + " cannot be read.");
    // Tested after the read error, so a file that fails at once is not called empty.
    if (total == 0)
        return Result<Columns>::failure("The file " + path + " is empty.");
    if (!parser.has_header())
        return Result<Columns>::failure("The file " + path + " has no header row.");
    return parser.take();
}

Result<Series> load(const std::string& path) {
    return series_of(load_columns(path, always(wanted())), path);
}

} // namespace multiscan_csv
