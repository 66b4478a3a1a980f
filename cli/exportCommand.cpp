#include "options.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

#include <iostream>
#include <streambuf>
#include <string>

#include "common/numberTable.h"
#include "data_stats/measurementExport.h"
#include "data_stats/measurementTable.h"
#include "data_stats/shiftReport.h"
#include "decimalInterval.h"
#include "run_files/runEvents.h"

namespace cli {

namespace {

// A stream into a QSaveFile, so a long export is written as it is made and appears whole or
// not at all.
class SaveFileBuffer : public std::streambuf {
public:
    explicit SaveFileBuffer(QSaveFile& file) : _file(file) { setp(_buf, _buf + sizeof _buf); }
    ~SaveFileBuffer() override { sync(); }

protected:
    int overflow(int c) override {
        if (sync() != 0)
            return traits_type::eof();
        if (c != traits_type::eof()) {
            *pptr() = char(c);
            pbump(1);
        }
        return traits_type::not_eof(c);
    }
    int sync() override {
        const qint64 size = pptr() - pbase();
        if (size > 0 && _file.write(pbase(), size) != size)
            return -1;
        setp(_buf, _buf + sizeof _buf);
        return 0;
    }

private:
    QSaveFile& _file;
    char _buf[1 << 16];
};

Status save(const QString& out, measurement_export::Format format,
            const measurement_table::Table& table,
            const std::vector<quantities::ResonanceValues>& reference) {
    QSaveFile file(out);
    const auto failure = [&] {
        return Status::failure("cannot write " + out.toStdString() + ": " +
                               file.errorString().toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        return failure();
    {
        SaveFileBuffer buffer(file);
        std::ostream stream(&buffer);
        measurement_export::write(stream, format, table, reference);
        stream.flush();
        if (!stream) {
            file.cancelWriting();
            return failure();
        }
    }
    if (!file.commit())
        return failure();
    return Status::success();
}

// A measurement file in a layout other analysis tools open, with shifts against the mean of
// a reference interval (by default the first minute).
int export_file(const QStringList& args) {
    QString path, out;
    std::optional<measurement_export::Format> format;
    shift_report::Interval reference{0, 60};
    const std::string format_names = "--format is rheoqcm, qsense or tidy";
    const std::string reference_needs =
        "--reference needs START and STOP in seconds, START not after STOP";
    Syntax syntax(kExport);
    syntax.positionals = {{"FILE.csv", "a measurement file", &path, "a CSV file is required"}};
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
    if (out.isEmpty())
        out =
            input.dir().filePath(input.completeBaseName() +
                                 QString::fromStdString(measurement_export::file_suffix(*format)));
    if (QFileInfo(out).absoluteFilePath() == input.absoluteFilePath() ||
        (input.exists() && QFileInfo(out).canonicalFilePath() == input.canonicalFilePath()))
        return fail(kExport,
                    "the output would overwrite the measurement file " + path.toStdString());

    const auto table = measurement_table::load(path.toStdString());
    if (!table)
        return fail(kExport, table.error());
    const auto means = shift_report::reference_means(*table, reference, "reference");
    if (!means)
        return fail(kExport, means.error() + " Choose another with --reference START STOP.");
    if (const Status saved = save(out, *format, *table, *means); !saved)
        return fail(kExport, saved.error());
    std::cout << out.toStdString() << std::endl;
    // None of the formats has a place for the run's markers: they go to a file beside it.
    const auto events = run_metadata::read_notes(path.toStdString()).events;
    if (events.empty())
        return 0;
    const std::string events_out = run_metadata::events_path_for(out.toStdString());
    if (const Status saved =
            number_table_text::write_atomically(events_out, run_metadata::events_csv(events));
        !saved)
        return fail(kExport, saved.error());
    std::cout << events_out << std::endl;
    return 0;
}

} // namespace

const Subcommand kExport{"export",
                         "write a measurement CSV file for RheoQCM, QSense-style tools or as tidy "
                         "rows",
                         export_file};

} // namespace cli
