/*
 * Turns what the run's files report about themselves into what the user sees: rows given up become
 * markers, write failures and row counts go into the snapshot, and a filling disk becomes a
 * warning. follow_files drives it, and its order matters: the gaps are taken first, so their
 * markers are in the list when the metadata is written, and the metadata's own failure is looked
 * at after that. The two row files may each be absent, and the disk part runs only once the rows
 * have a stamp.
 */
#include "control/runController.h"

#include <QDateTime>

#include <cmath>
#include <cstdio>

#include "base/console.h"
#include "common/fileManager.h"
#include "common/logger.h"
#include "run_files/sweepsFile.h"

namespace {

std::string clock_of_day(const QDateTime& when) {
    return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toStdString();
}

} // namespace

// Rows that could not wait any longer become a marker each: "rows lost: from … to …", at the
// first lost row's time, so the gap is in the metadata, never a silent hole in the file.
void RunController::mark_gaps(RowFile& file, const char* what, bool stamps) {
    // Stamp, relative time and wall clock are read together here and serve as one anchor for every
    // gap: each lost row's clock time is reckoned back from it.
    const CsvRowWriter& rows = _worker->rows();
    const double now_stamp = rows.stamp_now();
    const auto now_relative = rows.relative_time_at(now_stamp);
    const QDateTime now = QDateTime::currentDateTime();
    // Taking the gaps hands each one over once, so a later call does not mark it again.
    for (const RowFile::Gap& gap : file.take_gaps()) {
        // The rows' file keeps the CSV's Relative_time, the per-sweep file the sweeps' stamps.
        const double from_s =
            stamps ? rows.relative_time_at(gap.from * 1e6).value_or(NAN) : gap.from;
        // Multiplying by 1e6 turns a gap's seconds into the microseconds relative_time_at works
        // in. A time it cannot place becomes NaN, which the code below tests for.
        const double to_s = stamps ? rows.relative_time_at(gap.to * 1e6).value_or(NAN) : gap.to;
        // With the run clock at 100 s now, a row lost at 40 s gives (40 - 100) * 1000 = -60000 ms,
        // a minute before now. Without a run clock or a finite time, the present moment stands in.
        const auto at = [&](double relative) {
            return now_relative && std::isfinite(relative)
                       ? now.addMSecs(qint64((relative - *now_relative) * 1000))
                       : now;
        };
        RunMarker m;
        m.time_s = from_s;
        // The same reckoning in microseconds for the plots' axis: 100 s now and 40 s then put the
        // marker 60e6 before now_stamp.
        m.stamp = now_relative && std::isfinite(from_s) ? now_stamp - (*now_relative - from_s) * 1e6
                                                        : now_stamp;
        const QDateTime from = at(from_s);
        // Qt's ISO text of a plain local time leaves the UTC offset out, so the time is first
        // converted to a fixed offset, which is then written with it.
        m.clock_time =
            from.toOffsetFromUtc(from.offsetFromUtc()).toString(Qt::ISODateWithMs).toStdString();
        m.label = std::string(what) + " lost: from " + clock_of_day(from) + " to " +
                  clock_of_day(at(to_s)) + " (" + std::to_string(gap.rows) +
                  (gap.rows == 1 ? " row)" : " rows)");
        console("Warning: " + m.label);
        Logger::e("", m.label);
        _snapshot.markers.push_back(std::move(m));
        // Only flagged here, unlike in mark(), so that several gaps in both files cost one
        // metadata write in follow_files.
        _metadata_dirty = true;
    }
}

void RunController::follow_files() {
    CsvRowWriter& rows = _worker->rows();
    RowFile* csv = rows.file();
    RowFile* fits = _worker->sweep_fits_file();
    if (csv)
        mark_gaps(*csv, "rows", false);
    if (fits)
        mark_gaps(*fits, "per-sweep results", true);

    // The CSV comes first in the loop, so its failure is the one reported when both files fail;
    // the waiting and lost rows are summed over both.
    std::string failure;
    long waiting = 0, lost = 0;
    for (const RowFile* f : {static_cast<const RowFile*>(csv), static_cast<const RowFile*>(fits)}) {
        if (!f)
            continue;
        if (failure.empty())
            failure = f->failure();
        waiting += long(f->kept());
        lost += f->lost();
    }
    if (_metadata_dirty)
        write_metadata();
    // A metadata failure shows only when neither row file has one of its own.
    if (failure.empty())
        failure = _metadata_failure;
    // A recovery is the step from a failure on the last call to none on this one, so it must be
    // counted before write_failure is overwritten below.
    if (failure.empty() && !_snapshot.write_failure.empty())
        ++_snapshot.write_recoveries;
    _snapshot.write_failure = failure;
    _snapshot.rows_waiting = waiting;
    _snapshot.rows_lost = lost;

    // The disk of the data folder: how long the run's writing can go on.
    if (rows.stamp().empty())
        return;
    const std::string name = rows.name();
    const std::string folder = rows.folder();
    const std::string csv_path =
        FileManager::create_full_path(name, Constants::csv_extension, folder);
    // The files this run is writing: the CSV, the per-sweep file beside it and, if the run has
    // one, the archive.
    std::vector<std::string> files = {csv_path, sweeps_file::path_beside(csv_path)};
    if (const auto archive = _worker->archive_name())
        files.push_back(FileManager::create_full_path(name, "h5", folder));
    // Console and log get a line only when the update returns true; an empty warning then means
    // that the space is back.
    if (_disk.update(folder, files, _clock.elapsed() / 1000.0)) {
        const std::string& warning = _disk.warning();
        const std::string text =
            warning.empty() ? "There is room for the run on the data folder's disk again" : warning;
        console((warning.empty() ? "" : "Warning: ") + text);
        (warning.empty() ? Logger::i : Logger::w)("", text);
    }
    // Set on each pass that gets this far, not only on a change, so the snapshot agrees with the
    // monitor's present warning.
    _snapshot.low_space = _disk.warning();
}
