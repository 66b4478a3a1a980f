/*
 * Turns the sweep fits of a run into rows of text and hands them to a file beside the measurement
 * CSV. Each row needs a time on the CSV's clock, so a fit that comes before that clock has its
 * origin waits in a queue. The queue empties when a later record finds the origin set, when it
 * grows past its limit, or at the run's end. All rows leave through one function, which opens the
 * file on its first use and reports trouble with it.
 */
#include "control/sweepFitRows.h"

#include <limits>
#include <variant>

#include "analysis/resonanceFit.h"
#include "common/fileManager.h"
#include "run_files/sweepsFile.h"

namespace {

// Stands in the time column of a row that is written without a time.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

} // namespace

SweepFitRows::SweepFitRows(const CsvRowWriter& rows, bool writes) : _rows(rows), _writes(writes) {}

std::optional<std::string> SweepFitRows::file_name() const {
    if (!_writes)
        return std::nullopt;
    return _rows.name() + sweeps_file::kSuffix;
}

// Must run after the CSV has taken the same message, because that message may be the one that
// gives the clock its origin.
void SweepFitRows::receive(const run::Message& message) {
    if (!_writes)
        return;
    const auto* fit = std::get_if<run::SweepFit>(&message);
    if (!fit) {
        // A record that is no fit still serves as a signal: once the present moment has a relative
        // time, the origin is known and the queue can go out.
        if (!_held.empty() && _rows.relative_time_at(_rows.stamp_now()))
            write_held();
        return;
    }
    // Told before the time is looked up, so the counts and warnings cover fits that are still
    // waiting.
    tell(*fit);
    if (!_rows.relative_time_at(fit->stamp)) {
        _held.push_back(*fit);
        // The limit is checked after the push: with 2000 rows held, the next fit makes 2001 and
        // the oldest leaves without a time.
        if (_held.size() > kHeldRows) {
            write(sweeps_file::row_text(_held.front(), kNaN), _held.front().stamp);
            _held.pop_front();
        }
        return;
    }
    // Held rows go first, so the file keeps the order in which the fits came.
    write_held();
    write(sweeps_file::row_text(*fit, *_rows.relative_time_at(fit->stamp)), fit->stamp);
}

void SweepFitRows::finish() {
    std::string text;
    for (const run::SweepFit& fit : _held)
        text += sweeps_file::row_text(fit, kNaN);
    // The newest stamp has to be read before the queue is cleared.
    const double newest = _held.empty() ? 0 : _held.back().stamp;
    _held.clear();
    if (!text.empty())
        write(text, newest);
    // Rows still kept from failed writes get one last flush; if that fails too, they are given up.
    if (_file && _file->kept() > 0 && !_file->flush())
        _file->abandon();
}

void SweepFitRows::write_held() {
    std::string text;
    for (const run::SweepFit& fit : _held)
        text += sweeps_file::row_text(fit, _rows.relative_time_at(fit.stamp).value_or(kNaN));
    const double newest = _held.empty() ? 0 : _held.back().stamp;
    _held.clear();
    if (!text.empty())
        write(text, newest);
}

void SweepFitRows::write(std::string rows, double stamp_us) {
    const std::string path = sweeps_file::path_beside(
        FileManager::create_full_path(_rows.name(), Constants::csv_extension, _rows.folder()));
    // The path is worked out anew at each write, so a changed CSV name or folder leads to a new
    // file with its own header.
    if (!_file || _file->path() != path)
        _file = std::make_unique<RowFile>(path, std::string(sweeps_file::kHeader) + '\n',
                                          _kept_seconds);
    // Stamps are in microseconds and the file takes seconds: 2500000 becomes 2.5.
    _file_warning.report(_file->append(std::move(rows), stamp_us / 1e6),
                         "; the measurement goes on, and the rows are kept and written when "
                         "writing works again");
}

void SweepFitRows::tell(const run::SweepFit& fit) {
    (fit.ok ? _fitted : _failed)++;
    const std::string overtone = std::to_string(fit.overtone);
    // Each overtone has its own warning state, made at its first fit, so trouble on one does not
    // silence another.
    auto warning = _fit_warnings.find(fit.overtone);
    if (warning == _fit_warnings.end())
        warning = _fit_warnings
                      .emplace(fit.overtone, WarnOnce("The resonance fit of overtone " + overtone +
                                                          " works again",
                                                      Logger::w))
                      .first;
    const auto why = analysis::failure_text(analysis::FitFailure(fit.failure));
    warning->second.report(
        fit.ok ? Status::success()
               : Status::failure("The resonance fit of overtone " + overtone + " failed: " + why),
        "; its rows say so until it works again");
}
