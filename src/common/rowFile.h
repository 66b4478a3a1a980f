#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

// A file of rows that grows by appending: a row goes in whole or not at all. A row that cannot
// be written (a full disk, a folder turned read-only or gone with its USB stick) is kept, with
// every row after it, and each next append or `flush` writes the kept rows first, in order,
// once writing works again. So a disk that is freed loses nothing. The kept rows are bounded
// by their span of time and their size; the oldest beyond it are dropped and told as a gap.
class RowFile {
public:
    static constexpr double kKeptSeconds = 3600;         // rows kept while writing fails
    static constexpr std::size_t kKeptBytes = 64u << 20; // and never more text than this

    // Rows that were dropped unwritten: the times of the first and last, on the caller's scale.
    struct Gap {
        double from = 0, to = 0;
        long rows = 0;
    };

    // `header` goes in first when the file is new or empty. The folder must exist by the first
    // append; a folder that disappears later is not made again (it may be a USB stick's mount
    // point), the rows wait for it. `kept_seconds`: the span of rows kept while writing fails.
    RowFile(std::string path, std::string header, double kept_seconds = kKeptSeconds);

    // Writes the kept rows and then `row` (its line end included), or keeps them; `time` is the
    // row's time for the bound and for gaps. The outcome is this attempt's, with the system's
    // reason on failure.
    Status append(std::string row, double time);
    // Writes the kept rows, if any.
    Status flush();

    const std::string& path() const { return _path; }
    long written() const { return _written; }
    std::size_t kept() const { return _kept.size(); }
    long lost() const { return _lost; }
    // Why the last write failed; empty when it worked.
    const std::string& failure() const { return _failure; }
    // The gaps closed since the last call, oldest first. A gap closes when writing works again
    // after it, or at `abandon`; while writing fails it may still grow.
    std::vector<Gap> take_gaps();
    // The run's end with rows still unwritten: they are lost, and end the last gap.
    void abandon();

private:
    struct Row {
        std::string text;
        double time;
    };
    Status write_kept();
    Status write_all_kept();
    void bound();
    void drop_oldest();
    void close_gap();

    std::string _path;
    std::string _header;
    std::string _failure;
    double _kept_seconds;
    std::deque<Row> _kept;
    std::size_t _kept_bytes = 0;
    long _written = 0;
    long _lost = 0;
    std::vector<Gap> _gaps;
    std::optional<Gap> _open_gap;
    std::optional<long long> _cut_at; // the file's whole rows end here; what follows is half a row
    bool _created = false; // the file was found or made once; its folder is not made again
};
