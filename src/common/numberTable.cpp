/*
 * Reads text files of numbers into a NumberTable and formats columns of numbers back into text.
 * read loads the whole file and passes its bytes to parse, which splits lines and tokens by hand
 * and checks that the rows are equally long. exponent_rows builds the text in memory and
 * write_atomically puts such text in place of a file. Failures come back as a Result or Status,
 * and those of read and parse name the file.
 */
#include "common/numberTable.h"

#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <charconv>
#include <cmath>

#include "base/numberText.h"
#include "common/atomicFile.h"

// Copies every columns-th value, starting at c. The caller must keep c below columns, as at does
// not check it.
std::vector<double> NumberTable::column(std::size_t c) const {
    std::vector<double> out;
    out.reserve(rows());
    for (std::size_t r = 0; r < rows(); ++r)
        out.push_back(at(r, c));
    return out;
}

namespace number_table_text {

const std::string& line_break() {
#ifdef _WIN32
    static const std::string lb = "\r\n";
#else
    static const std::string lb = "\n";
#endif
    return lb;
}

Result<NumberTable> parse(std::string_view text, const std::string& name) {
    NumberTable table;
    std::size_t line_number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        // The last line may lack its line break; it then runs to the end of the text, and pos
        // moves past the end, which stops the loop.
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // Counts skipped lines too, so the number in an error text matches what an editor shows.
        ++line_number;

        // Cut off before the line is split, so words in a remark are not taken for malformed
        // numbers: "1 2 # old" holds two values.
        const std::size_t hash = line.find('#');
        if (hash != std::string_view::npos)
            line = line.substr(0, hash);

        std::size_t count = 0;
        std::size_t i = 0;
        while (i < line.size()) {
            // The carriage return counts as a blank, so files with Windows line breaks parse the
            // same on every system.
            while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r'))
                ++i;
            if (i >= line.size())
                break;
            std::size_t j = i;
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r')
                ++j;
            const std::string_view token = line.substr(i, j - i);
            const auto value = number_text::parse(token);
            if (!value)
                return Result<NumberTable>::failure(
                    "The file " + name + " is malformed: line " + std::to_string(line_number) +
                    " holds \"" + std::string(token) + "\", which is not a number");
            table.values.push_back(*value);
            ++count;
            i = j;
        }
        if (count == 0)
            continue;
        // Zero columns means that no row has been seen yet, so the first line with values sets the
        // width. After a row of three, a row of two is an error; this keeps the row arithmetic in
        // NumberTable::at valid.
        if (table.columns == 0) {
            table.columns = count;
        } else if (count != table.columns) {
            return Result<NumberTable>::failure(
                "The file " + name + " is malformed: line " + std::to_string(line_number) +
                " holds " + std::to_string(count) + " values where the lines before hold " +
                std::to_string(table.columns));
        }
    }
    // Text that is empty or holds only blanks and remarks ends here, so a successful table has at
    // least one value.
    if (table.values.empty())
        return Result<NumberTable>::failure("The file " + name + " holds no values");
    return table;
}

Result<NumberTable> read(const std::string& path) {
    QFile file(QString::fromStdString(path));
    // The other process replaces these files while they are read, by a rename over the old
    // name; some file systems (seen on virtual machines' disks) let a lookup miss the name
    // for a moment during that rename, so try again before calling the file missing.
    bool opened = file.open(QIODevice::ReadOnly);
    for (int attempt = 0; attempt < 20 && !opened && !QFileInfo::exists(file.fileName());
         ++attempt) {
        // The wait is bounded: a name that stays missing costs 20 sleeps of about a millisecond
        // before the error is returned.
        QThread::msleep(1);
        opened = file.open(QIODevice::ReadOnly);
    }
    if (!opened && !QFileInfo::exists(file.fileName()))
        return Result<NumberTable>::failure("The file " + path + " does not exist");
    if (!opened)
        return Result<NumberTable>::failure("Cannot read the file " + path + ": " +
                                            file.errorString().toStdString());
    const QByteArray bytes = file.readAll();
    // readAll gives back only bytes and cannot signal a failure itself, so the error state is
    // checked before a shortened content could be parsed as a complete file.
    if (file.error() != QFileDevice::NoError)
        return Result<NumberTable>::failure("Cannot read the file " + path + ": " +
                                            file.errorString().toStdString());
    return parse(std::string_view(bytes.constData(), std::size_t(bytes.size())), path);
}

std::string exponent_rows(const std::vector<const std::vector<double>*>& columns) {
    std::string out;
    if (columns.empty())
        return out;
    // The first column sets the number of rows. Every other column must be at least as long, since
    // its elements are read without a check.
    const std::size_t rows = columns.front()->size();
    // A value takes up to 25 characters with a two-digit exponent (sign, digit, point, 18
    // decimals, "e", sign, two digits), plus one for the separator. This is only a reservation;
    // longer text still fits.
    out.reserve(rows * columns.size() * 26);
    char buf[40];
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c)
                out += ' ';
            const double v = (*columns[c])[r];
            if (std::isfinite(v)) {
                // to_chars ignores the locale, so the decimal sign is always a point: 0.5 becomes
                // 5.000000000000000000e-01. These 19 significant digits are more than the 17 a
                // double needs to be read back unchanged. No terminating zero is written, hence
                // the append up to res.ptr.
                const auto res =
                    std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific, 18);
                out.append(buf, res.ptr);
            } else {
                out += number_text::exponent(v);
            }
        }
        out += line_break();
    }
    return out;
}

Status write_atomically(const std::string& path, const std::string& content) {
    return atomic_file::replace(path, content);
}

} // namespace number_table_text
