#include "subcommands.h"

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

namespace {

constexpr const char* kUsage =
    "usage: velmora-cli export FILE.csv --format rheoqcm|qsense|tidy [-o OUT] "
    "[--reference START STOP]";

int usage(const std::string& why) {
    std::cerr << kUsage << "\nvelmora-cli export: error: " << why << std::endl;
    return 2;
}

int fail(const std::string& why) {
    std::cerr << "velmora-cli export: " << why << std::endl;
    return 2;
}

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

} // namespace

namespace cli {

// A measurement file in a layout other analysis tools open, with shifts against the mean of
// a reference interval (by default the first minute).
int export_file(const QStringList& args) {
    QString path, out;
    std::optional<measurement_export::Format> format;
    shift_report::Interval reference{0, 60};
    for (int a = 0; a < args.size(); ++a) {
        const QString& arg = args[a];
        if (arg == "--format") {
            if (a + 1 >= args.size() ||
                !(format = measurement_export::format_named(args[a + 1].toStdString())))
                return usage("--format is rheoqcm, qsense or tidy");
            ++a;
        } else if (arg == "-o") {
            if (a + 1 >= args.size())
                return usage("-o needs the output file");
            out = args[++a];
        } else if (arg == "--reference") {
            const auto interval = decimal_interval(args, a + 1);
            if (!interval)
                return usage("--reference needs START and STOP in seconds, START not after STOP");
            reference = *interval;
            a += 2;
        } else if (!arg.startsWith("-") && path.isEmpty()) {
            path = arg;
        } else {
            return usage("unexpected argument '" + arg.toStdString() + "'");
        }
    }
    if (path.isEmpty())
        return usage("a CSV file is required");
    if (!format)
        return usage("--format is required");

    const QFileInfo input(path);
    if (out.isEmpty())
        out =
            input.dir().filePath(input.completeBaseName() +
                                 QString::fromStdString(measurement_export::file_suffix(*format)));
    if (QFileInfo(out).absoluteFilePath() == input.absoluteFilePath() ||
        (input.exists() && QFileInfo(out).canonicalFilePath() == input.canonicalFilePath()))
        return fail("the output would overwrite the measurement file " + path.toStdString());

    const auto table = measurement_table::load(path.toStdString());
    if (!table)
        return fail(table.error());
    const auto means = shift_report::reference_means(*table, reference, "reference");
    if (!means)
        return fail(means.error() + " Choose another with --reference START STOP.");
    if (const Status saved = save(out, *format, *table, *means); !saved)
        return fail(saved.error());
    std::cout << out.toStdString() << std::endl;
    // None of the formats has a place for the run's markers: they go to a file beside it.
    const auto events = run_metadata::read_notes(path.toStdString()).events;
    if (events.empty())
        return 0;
    const std::string events_out = run_metadata::events_path_for(out.toStdString());
    if (const Status saved =
            number_table_text::write_atomically(events_out, run_metadata::events_csv(events));
        !saved)
        return fail(saved.error());
    std::cout << events_out << std::endl;
    return 0;
}

} // namespace cli
