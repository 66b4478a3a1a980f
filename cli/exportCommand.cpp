/*
 * Converts a measurement CSV, or the per-sweep results file of one, into a layout that other
 * analysis tools read. The arguments are parsed first and the output names checked against the
 * run's files, and only then is data loaded, reduced to reference means and written. Per-sweep
 * results are exported when they are given or lie beside the CSV, otherwise the measurement table
 * itself. The main output goes through a file that is committed at the end, and a run with events
 * gets a second file for them afterwards.
 */
#include "options.h"

#include <QDir>
#include <QFileInfo>

#include <functional>
#include <iostream>
#include <streambuf>
#include <string>
#include <string_view>

#include "base/printableText.h"
#include "common/atomicFile.h"
#include "common/numberTable.h"
#include "common/systemFile.h"
#include "data_stats/measurementExport.h"
#include "data_stats/measurementTable.h"
#include "data_stats/shiftReport.h"
#include "data_stats/sweepsExport.h"
#include "data_stats/sweepsTable.h"
#include "decimalInterval.h"
#include "runFileGuard.h"
#include "run_files/runEvents.h"

namespace cli {

namespace {

// A stream into a new file that replaces the output whole once it is complete, so a long
// export is written as it is made, appears whole or not at all, and a link planted at the
// output is replaced, never written through.
class ReplacementBuffer : public std::streambuf {
public:
    // The file is held by reference and must outlive the buffer, whose destructor still writes to
    // it.
    explicit ReplacementBuffer(atomic_file::Replacement& file) : _file(file) {
        // The whole array is the put area, so characters gather here until 65536 bytes are waiting
        // or the stream is flushed.
        setp(_buf, _buf + sizeof _buf);
    }
    // Writes what is still pending when the buffer goes away. The result is dropped here, as a
    // destructor has no way to return it.
    ~ReplacementBuffer() override { sync(); }

protected:
    // The stream calls this when the put area is full: it is emptied first, then the character
    // that found no room is stored at its start. A call with eof asks only for the emptying, and
    // not_eof turns that eof into a value the stream does not read as a failure.
    int overflow(int c) override {
        if (sync() != 0)
            return traits_type::eof();
        if (c != traits_type::eof()) {
            *pptr() = char(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    // Hands the pending bytes to the file in one write and reopens the whole array. On failure the
    // put area is left as it was and -1 makes a flush mark the stream bad.
    int sync() override {
        const std::size_t size = std::size_t(pptr() - pbase());
        if (size > 0 && !_file.write(std::string_view(pbase(), size)))
            return -1;
        setp(_buf, _buf + sizeof _buf);
        return 0;
    }

private:
    atomic_file::Replacement& _file;
    // 64 KiB inside the object itself, so it sits on the stack of save while an export runs.
    char _buf[1 << 16];
};

// Runs the given writer on a stream over the new file and turns the outcome into a Status. The
// inner block ends before the commit, because the buffer's destructor may still have bytes to
// write.
Status save(const QString& out, const std::function<void(std::ostream&)>& write) {
    atomic_file::Replacement file(out.toStdString());
    {
        // Declared before the stream so that it is destroyed after it, as the stream keeps a
        // pointer to it.
        ReplacementBuffer buffer(file);
        std::ostream stream(&buffer);
        write(stream);
        stream.flush();
    }
    // A write that failed is kept by the file and told by its commit, which then keeps the
    // old output.
    if (!file.commit())
        return Status::failure("cannot write " + out.toStdString() + ": " +
                               system_file::reason(file.error()));
    return Status::success();
}

// A measurement file in a layout other analysis tools open, with shifts against the mean of
// a reference interval (by default the first minute).
int export_file(const QStringList& args) {
    QString path, out;
    // Empty until --format is taken. That option has an absent text, so accept refuses a command
    // line without it, and *format can be read once accept lets the command go on.
    std::optional<measurement_export::Format> format;
    shift_report::Interval reference{0, 60};
    const std::string format_names = "--format is rheoqcm, qsense or tidy";
    const std::string reference_needs =
        "--reference needs START and STOP in seconds, START not after STOP";
    // The syntax points into the locals above, and accept fills them while it parses.
    Syntax syntax(kExport);
    syntax.positionals = {{"FILE.csv",
                           "a measurement file, or the per-sweep results file (.sweeps.csv) of "
                           "one; the fitted values of every sweep are exported where the run "
                           "has them",
                           &path, "a CSV file is required"}};
    syntax.options = {
        {"--format",
         {"rheoqcm|qsense|tidy"},
         "the layout: RheoQCM, QSense-style tools or tidy rows",
         [&](const QStringList& values) {
             format = measurement_export::format_named(values[0].toStdString());
             return format ? Status::success() : Status::failure(format_names);
         },
         format_names,
         "--format is required"},
        {"-o",
         {"OUT"},
         "the output file; default: beside the measurement file",
         keep(out),
         "-o needs the output file"},
        {"--reference",
         {"START", "STOP"},
         "the interval in seconds whose means the shifts are taken against; default: 0 to 60",
         [&](const QStringList& values) {
             // A pair that gives no interval is refused with the same text that is shown when a
             // value is missing.
             const auto interval = decimal_interval(values[0], values[1]);
             if (!interval)
                 return Status::failure(reference_needs);
             reference = *interval;
             return Status::success();
         },
         reference_needs},
    };
    if (const auto exit = accept(syntax, args))
        return *exit;

    const QFileInfo input(path);
    // completeBaseName drops just the last suffix: a.b.csv becomes a.b followed by the layout's
    // own suffix, in the folder of the input.
    if (out.isEmpty())
        out =
            input.dir().filePath(input.completeBaseName() +
                                 QString::fromStdString(measurement_export::file_suffix(*format)));
    const std::string file = path.toStdString();
    const bool given_sweeps = sweeps_table::is_sweeps_file(file);
    // Never over a file of the run, the one read included, however the paths name them.
    const QString run_csv =
        given_sweeps ? QString::fromStdString(sweeps_table::csv_path_of(file)) : path;
    auto run_files = run_file_guard::files_of_run(run_csv);
    // Added by its own path, so the check covers the file read whatever files_of_run lists.
    run_files.push_back({path, "the file read"});
    // The events file is named after the output, so its name can be checked now, before the main
    // file is written, even if the run turns out to have no events.
    const QString events_out =
        QString::fromStdString(run_metadata::events_path_for(out.toStdString()));
    for (const QString& output : {out, events_out})
        if (const auto refused = run_file_guard::refusal(output, run_files))
            return fail(kExport, "the output would overwrite a file of the run: " + *refused);
    const std::string sweeps_path = given_sweeps ? file : sweeps_table::path_beside(file);
    const std::string choose_another = " Choose another with --reference START STOP.";
    Status saved = Status::success();
    // A per-sweep file found beside the CSV is binding: if it cannot be loaded the command fails,
    // with no return to the CSV's own columns.
    if (given_sweeps || QFileInfo::exists(QString::fromStdString(sweeps_path))) {
        const auto sweeps = sweeps_table::load(sweeps_path);
        if (!sweeps)
            return fail(kExport, sweeps.error());
        // Worked out before save is called, so an interval without usable means ends the command
        // before the output is begun.
        const auto means = sweeps_export::reference_means(*sweeps, reference);
        if (!means)
            return fail(kExport, means.error() + choose_another);
        // The lambda borrows the loaded data by reference, which holds because save runs it before
        // returning.
        saved = save(out, [&](std::ostream& stream) {
            sweeps_export::write(stream, *format, *sweeps, *means);
        });
    } else {
        const auto table = measurement_table::load(file);
        if (!table)
            return fail(kExport, table.error());
        const auto means = shift_report::reference_means(*table, reference, "reference");
        if (!means)
            return fail(kExport, means.error() + choose_another);
        saved = save(out, [&](std::ostream& stream) {
            measurement_export::write(stream, *format, *table, *means);
        });
        // Told only after a successful save, and on stderr, so that stdout carries nothing but the
        // paths written.
        if (saved)
            std::cerr << "velmora-cli export: " << printable_text(file)
                      << " has no per-sweep results file beside it, so Γ and D are taken from "
                         "the threshold chain's 0.3-dB width W (Γ = W/2, D = W/f), which is a "
                         "fraction of the resonance's full width that changes with the load.\n";
    }
    if (!saved)
        return fail(kExport, saved.error());
    // Printed before the events are dealt with, so the path of a finished export is known even if
    // the events file then fails.
    std::cout << out.toStdString() << std::endl;
    // None of the formats has a place for the run's markers: they go to a file beside it.
    const std::string csv = given_sweeps ? sweeps_table::csv_path_of(file) : file;
    const auto events = run_metadata::read_notes(csv).events;
    if (events.empty())
        return 0;
    // This inner status covers the events file alone. If it fails the command reports an error
    // while the main output stays in place.
    if (const Status saved = number_table_text::write_atomically(events_out.toStdString(),
                                                                 run_metadata::events_csv(events));
        !saved)
        return fail(kExport, saved.error());
    std::cout << events_out.toStdString() << std::endl;
    return 0;
}

} // namespace

const Subcommand kExport{"export",
                         "write a measurement CSV file for RheoQCM, QSense-style tools or as tidy "
                         "rows",
                         export_file};

} // namespace cli
