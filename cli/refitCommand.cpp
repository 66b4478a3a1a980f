#include "options.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <thread>

#include <unistd.h>

#include "archive/archiveReader.h"
#include "base/numberText.h"
#include "base/printableText.h"
#include "common/rowFile.h"
#include "control/worker.h"
#include "crashGuard.h"
#include "peakOption.h"
#include "refitRun.h"
#include "runFileGuard.h"
#include "run_files/runMetadata.h"
#include "run_files/sweepsFile.h"

namespace cli {

namespace {

// A bar redrawn in place on a terminal; elsewhere a plain line every tenth of the way.
class Progress {
public:
    explicit Progress(std::size_t total) : _total(total), _tty(isatty(STDERR_FILENO)) {
        _clock.start();
    }
    void update(std::size_t done) {
        if (_tty) {
            if (done != _total && _clock.elapsed() - _drawn_ms < 100)
                return;
            _drawn_ms = _clock.elapsed();
            constexpr int width = 40;
            const int filled = _total ? int(width * done / _total) : width;
            std::fprintf(stderr, "\r[%s%s] %zu/%zu sweeps, %.1f/s",
                         std::string(filled, '#').c_str(), std::string(width - filled, ' ').c_str(),
                         done, _total, rate(done));
            if (done == _total)
                std::fputc('\n', stderr);
            return;
        }
        const std::size_t tenth = _total ? 10 * done / _total : 10;
        if (tenth != _tenth || done == _total) {
            _tenth = tenth;
            std::fprintf(stderr, "refit: %zu/%zu sweeps\n", done, _total);
        }
    }
    double seconds() const { return _clock.elapsed() / 1000.0; }
    double rate(std::size_t done) const { return seconds() > 0 ? done / seconds() : 0; }

private:
    std::size_t _total;
    bool _tty;
    QElapsedTimer _clock;
    qint64 _drawn_ms = -1000;
    std::size_t _tenth = 0;
};

// Moves the finished file `made` over `target` in one step (both in one folder, so the
// target is the old file or the new one, never neither).
Status replace_with(const QString& made, const QString& target) {
    if (::rename(QFile::encodeName(made).constData(), QFile::encodeName(target).constData()) != 0)
        return Status::failure("cannot move the rows to " + target.toStdString() + ": " +
                               std::strerror(errno));
    return Status::success();
}

std::optional<double> number(const QString& text) {
    return number_text::parse(text.toStdString());
}

// The run's metadata file, as a live run's, for the rows the refit wrote.
run_metadata::Record metadata(const RefitRun& refit, const std::string& data_file,
                              const std::string& archive_file, const std::string& sweeps_file,
                              const std::string& stop_time) {
    const archive::RunSettings& s = refit.settings();
    run_metadata::Record r;
    r.run = s.run;
    r.data_file = data_file;
    r.archive_file = archive_file;
    r.sweeps_file = sweeps_file;
    r.threshold_db = s.threshold_db;
    r.start_time = s.start_time;
    r.stop_time = stop_time;
    r.results_received = refit.worker().rows().results_received();
    r.rows_written = refit.worker().rows().rows_written();
    return r;
}

// A number option's `take`: the value, or `why` when it is none or fails `usable`.
std::function<Status(const QStringList&)>
take_number(std::optional<double>& into, bool (*usable)(double), const std::string& why) {
    return [&into, usable, why](const QStringList& values) {
        into = number(values[0]);
        return into && usable(*into) ? Status::success() : Status::failure(why);
    };
}

// Threads analysing at once: each holds a few sweeps' analyses, so the bound keeps a refit's
// memory to a few hundred MB whatever the machine.
constexpr int kMaxJobs = 64;

int refit_archive(const QStringList& args) {
    QString archive_path, out;
    RefitSettings settings;
    settings.jobs = int(std::clamp(std::thread::hardware_concurrency(), 1u, unsigned(kMaxJobs)));
    Syntax syntax(kRefit);
    syntax.positionals = {
        {"ARCHIVE", "a run's raw-sweep archive (.h5)", &archive_path, "the archive is required"}};
    syntax.options = {
        {"-o", {"CSV"}, "the rows' file; default: RUN.refit.csv beside the archive", keep(out)},
        {"--threshold",
         {"DB"},
         "dB below the peak for the cut-off frequencies; default: the run's own",
         take_number(
             settings.threshold_db, [](double v) { return v > 0; },
             "--threshold must be a positive number of dB")},
        {"--spline-factor",
         {"S"},
         "one smoothing factor for every overtone; default: the run's own",
         take_number(
             settings.spline_factor, [](double v) { return v >= 0; },
             "--spline-factor must be a number of 0 or more")},
        peak_option(settings.peak_method),
        {"--jobs",
         {"N"},
         "sweeps analysed at the same time; default: one per processor",
         [&settings](const QStringList& values) {
             bool ok = false;
             settings.jobs = values[0].toInt(&ok);
             return ok && settings.jobs >= 1 && settings.jobs <= kMaxJobs
                        ? Status::success()
                        : Status::failure("--jobs must be a whole number from 1 to " +
                                          std::to_string(kMaxJobs));
         }},
    };
    if (const auto exit = accept(syntax, args))
        return *exit;

    auto opened = archive::ArchiveReader::open(archive_path.toStdString());
    if (!opened)
        return fail(kRefit, opened.error());
    archive::ArchiveReader& reader = *opened.value();
    const archive::RunSettings& run = reader.settings();
    for (const auto& [key, text] : run.unknown_analysis)
        if (key == "peak_position" && !settings.peak_method)
            return fail(kRefit, "the archive's peak position \"" + printable_text(text) +
                                    "\" is no known method; choose one with --peak");

    // Beside the archive unless told otherwise, and never over a file of the run: the archive
    // read, the live CSV and what lies beside it, however the path names them. The names come
    // from the archive's own file name: the run_name inside is the file's say, a label only.
    const QFileInfo archive_file(archive_path);
    const QDir folder = archive_file.absoluteDir();
    const QString run_stem = archive_file.completeBaseName();
    const QString live = folder.filePath(run_stem + ".csv");
    if (out.isEmpty())
        out = folder.filePath(run_stem + ".refit.csv");
    const QFileInfo out_file(out);
    auto run_files = run_file_guard::files_of_run(live);
    run_files.push_back({archive_path, "the raw-sweep archive read"});
    const QString out_sweeps = QString::fromStdString(sweeps_file::path_beside(out.toStdString()));
    const QString out_metadata = QString::fromStdString(run_metadata::path_for(out.toStdString()));
    for (const QString& output : {out, out_sweeps, out_metadata})
        if (const auto refused = run_file_guard::refusal(output, run_files))
            return fail(kRefit, *refused);

    // The rows are made in a folder of their own beside the output and moved there at the end,
    // so the output appears whole or not at all.
    QDir().mkpath(out_file.absolutePath());
    QTemporaryDir work(out_file.absolutePath() + "/.refit-XXXXXX");
    if (!work.isValid())
        return fail(kRefit,
                    "cannot make a working folder in " + out_file.absolutePath().toStdString());
    crash_guard::leaves(work.path().toStdString());
    RefitRun refit(run, settings, work.path().toStdString(), "refit");

    Progress progress(reader.records());
    refit.run(reader, [&progress](std::size_t done) { progress.update(done); });
    if (reader.damage())
        std::cerr << "velmora-cli refit: warning: " << *reader.damage() << std::endl;

    // The rows replace the output only when every one of them was written; otherwise the old
    // files stay as they were.
    const QString made =
        QDir(work.path()).filePath(QString::fromStdString(refit.worker().rows().name()) + ".csv");
    const RowFile* rows = refit.worker().rows().file();
    const RowFile* fits = refit.worker().sweep_fits().file();
    for (const RowFile* file : {rows, fits})
        if (file && file->lost() > 0)
            return fail(kRefit,
                        "cannot write the rows (" + file->failure() + "); " + out.toStdString() +
                            " is left as it was",
                        1);
    if (!rows || rows->written() == 0)
        return fail(
            kRefit,
            "the archive's sweeps gave no rows; " + out.toStdString() + " is left as it was", 1);
    const QString made_sweeps =
        QString::fromStdString(sweeps_file::path_beside(made.toStdString()));
    const bool fitted = QFile::exists(made_sweeps);
    if (const Status moved = replace_with(made, out); !moved)
        return fail(kRefit, moved.error(), 1);
    // The per-sweep results go beside the rows under the rows' name.
    const QString sweeps = out_sweeps;
    if (fitted) {
        if (const Status moved = replace_with(made_sweeps, sweeps); !moved)
            return fail(kRefit, moved.error(), 1);
    } else {
        QFile::remove(sweeps);
    }
    // The run's stop as far as the archive knows it: its last sweep.
    std::string stop_time;
    if (const auto last = refit.last_sweep_unix_time()) {
        const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(*last * 1000));
        stop_time =
            when.toOffsetFromUtc(when.offsetFromUtc()).toString(Qt::ISODateWithMs).toStdString();
    }
    const std::string metadata_path = run_metadata::path_for(out.toStdString());
    if (const Status written = run_metadata::write(
            metadata_path,
            metadata(refit, out_file.fileName().toStdString(),
                     archive_file.fileName().toStdString(),
                     fitted ? QFileInfo(sweeps).fileName().toStdString() : "", stop_time));
        !written)
        return fail(kRefit, written.error(), 1);

    std::printf("velmora-cli refit: %zu sweeps analysed in %.1f s (%.1f sweeps/s, --jobs %d), %ld "
                "rows written to %s\n",
                refit.sweeps(), progress.seconds(), progress.rate(refit.sweeps()), settings.jobs,
                refit.worker().rows().rows_written(), out.toStdString().c_str());
    if (fitted) {
        const SweepFitRows& fits = refit.worker().sweep_fits();
        std::printf("velmora-cli refit: %ld sweeps fitted, %ld fits failed; per-sweep results in "
                    "%s\n",
                    fits.fitted(), fits.failed(), sweeps.toStdString().c_str());
    }
    return reader.damage() ? 1 : 0;
}

// Whatever goes wrong inside ends here with its reason, and the working folder, owned inside,
// is removed on the way out; a crash in the HDF5 library ends in its own process.
int refit(const QStringList& args) {
    const auto guarded = [&args] {
        try {
            return refit_archive(args);
        } catch (const std::exception& e) {
            return fail(kRefit, "the refit stopped: " + printable_text(e.what()), 1);
        }
    };
    return crash_guard::run(guarded, [](const std::string& signal) {
        return fail(kRefit,
                    "the refit ended by " + signal +
                        ", most likely inside the HDF5 library on a damaged or crafted archive; "
                        "its working folder is removed and earlier outputs are as they were",
                    2);
    });
}

} // namespace

const Subcommand kRefit{
    "refit",
    "analyse a run's raw-sweep archive again, with its own or changed settings, into a CSV", refit};

} // namespace cli
