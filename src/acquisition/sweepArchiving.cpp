/*
 * Writes the raw sweeps of a run into an archive file beside the measurement, without ever ending
 * the run over an archive failure. start gathers the settings through archive_settings, creates
 * the file and hands the open writer to a new object; keep then turns each sweep into one record.
 * Readings are stored as converter counts, which reading_counts recovers from the converted
 * values. The open writer is the shared state: stop drops it, and from then on keep returns at
 * once.
 */
#include "acquisition/sweepArchiving.h"

#include <QDateTime>
#include <QFileInfo>

#include <cmath>
#include <filesystem>

#include "acquisition/acquisitionProcess.h"
#include "acquisition/describeRun.h"
#include "acquisition/overtoneSweep.h"
#include "analysis/polyfit.h"
#include "archive/archiveWriter.h"
#include "base/console.h"
#include "base/localClock.h"
#include "base/switcher.h"
#include "common/logger.h"
#include "device/replyDecoder.h"

namespace {

// Drops the folders and the last extension only, so "runs/a.b.h5" gives "a.b".
std::string run_name_of(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

} // namespace

Result<archive::RunSettings> archive_settings(const run::Description& run, const std::string& path,
                                              const InstrumentStore& store) {
    using Made = Result<archive::RunSettings>;
    archive::RunSettings s;
    s.run = run;
    // describe_run is given the copy in s, as the caller's description is const.
    if (const Status described = describe_run(s.run, store); !described)
        return Made::failure(described.error());
    const auto calibration = store.load_calibration();
    if (!calibration)
        return Made::failure(calibration.error());

    s.run_name = run_name_of(path);
    s.program_version = Constants::app_version;
    const QDateTime now = QDateTime::currentDateTime();
    // A plain local time prints no UTC offset in ISO form. Converting it to a fixed offset makes
    // toString end with one, such as +02:00, so the start time stays unambiguous elsewhere.
    s.start_time =
        now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs).toStdString();
    // An exception from the fit becomes a failed Result here, so start can warn and go on instead
    // of letting it reach the run.
    try {
        s.baseline_coefficients =
            analysis::baseline_coeffs(calibration->frequency, calibration->magnitude);
    } catch (const std::exception& e) {
        return Made::failure("the baseline of the calibration cannot be fitted: " +
                             std::string(e.what()));
    }
    s.threshold_db = Constants::THRESHOLD_DB;
    s.sg_order = Constants::SG_order;
    s.warm_up_results = Constants::environment;
    s.averaging_results = Constants::environment;
    s.averaging_sg_window = Constants::SG_window_environment;
    s.averaging_sg_order = Constants::SG_order_environment;
    s.points = Constants::argument_default_samples;
    return s;
}

std::unique_ptr<SweepArchiving> SweepArchiving::start(const run::Description& run,
                                                      const std::string& path,
                                                      const InstrumentStore& store,
                                                      LinkClock& clock) {
    // Each failure in start leaves through this lambda, so the caller gets a null pointer and the
    // reason stands both on the console and in the log.
    const auto fail = [](const std::string& why) {
        const std::string text = "the raw sweeps are not archived: " + why;
        console("Warning: " + text);
        Logger::w("", text);
        return nullptr;
    };
    const auto settings = archive_settings(run, path, store);
    if (!settings)
        return fail(settings.error());
    // The error_code overload keeps a file system error from throwing. The code itself is not
    // looked at, as the result of create below decides whether there is an archive.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    auto writer = archive::ArchiveWriter::create(path, *settings);
    if (!writer)
        return fail(writer.error());
    // The constructor is private, which std::make_unique could not reach.
    return std::unique_ptr<SweepArchiving>(new SweepArchiving(std::move(writer.value()), clock));
}

// The parameter is moved from first, so the path has to be read through the member _writer; that
// works because _writer is declared before _disk. _start is the zero point of the records' time_s.
SweepArchiving::SweepArchiving(std::unique_ptr<archive::ArchiveWriter> writer, LinkClock& clock)
    : _writer(std::move(writer)), _clock(clock), _start(clock.now()),
      _disk(QFileInfo(QString::fromStdString(_writer->path())).absolutePath()) {}

// Defined here because the header only forward-declares ArchiveWriter, and unique_ptr needs the
// complete type to delete it.
SweepArchiving::~SweepArchiving() = default;

void SweepArchiving::keep(const OvertoneSweep& s, const SweepReadResult& result, double stamp,
                          bool analysed, bool resumed) {
    // Empty once stop has run, so the archive cannot come back within the run.
    if (!_writer)
        return;
    // The archive is the run's biggest writer: it gives way first, while the disk still has
    // room for the measurement's rows.
    _disk.refresh();
    // When Qt cannot tell the state of the disk, the check is passed over and the append itself
    // shows whether there is room. The shift by 20 turns bytes into the MB of the message: 4194304
    // becomes 4.
    if (_disk.isValid() && _disk.bytesAvailable() < kReserveBytes)
        return stop("less than " + std::to_string(kReserveBytes >> 20) +
                    " MB is left on its disk, kept for the measurement's rows");
    archive::SweepRecord r;
    // Turns the index into the odd harmonic number: 0, 1, 2 become 1, 3, 5.
    r.overtone = 2 * s.overtone + 1;
    r.cycle = s.counter;
    r.time_s = _clock.now() - _start;
    r.unix_time_s = local_clock::wall_seconds();
    r.stamp_us = std::int64_t(stamp);
    r.start_hz = s.plan.start;
    r.step_hz = s.plan.step;
    r.stop_hz = s.plan.stop;
    r.temperature_c = result.status_line.temperature;
    r.controller_status = result.status_line.control_status;
    r.error_register = result.status_line.error_register;
    r.analysed = analysed;
    r.resumed = resumed;
    // Both columns must convert before either is stored. A failure here costs this one sweep and
    // leaves the writer open, whereas a failed append below ends the archive.
    auto magnitude = reading_counts(result.magnitude, reply_decoder::magnitude_db);
    auto phase = reading_counts(result.phase, reply_decoder::phase_deg);
    if (!magnitude || !phase)
        return report(Status::failure("sweep " + std::to_string(_writer->records()) +
                                      " has readings that are no converter counts"));
    r.magnitude = std::move(*magnitude);
    r.phase = std::move(*phase);
    if (const Status appended = _writer->append(r); !appended)
        stop(appended.error());
}

void SweepArchiving::report(const Status& status) {
    _warning.report(status, "; the run goes on without it");
}

void SweepArchiving::stop(const std::string& why) {
    // The text has to be built before the reset below, since it asks the writer for its record
    // count.
    const std::string text = "The raw-sweep archive stops: " + why +
                             ". The measurement goes on "
                             "without it; the " +
                             std::to_string(_writer->records()) +
                             " sweeps archived so far stay readable";
    console("Warning: " + text);
    Logger::w("", text);
    _writer.reset();
}

// For a conversion of 0.5 per count starting at -10, the reading 5 gives (5 + 10) / 0.5 = 30, and
// converting 30 gives 5 again, so it is accepted. A reading of 5.1 also rounds to 30 but does not
// come back as 5.1, so the whole column is refused. Empty input gives an empty vector, not
// nullopt.
std::optional<std::vector<std::uint16_t>> reading_counts(const std::vector<double>& readings,
                                                         double (*convert)(double)) {
    // The conversion is a straight line, so the nearest count is found from two of its points
    // and then checked to give the very same reading.
    const double zero = convert(0);
    // Dividing by a power of two adds no rounding of its own to the slope.
    const double per_count = (convert(4096) - zero) / 4096;
    std::vector<std::uint16_t> counts(readings.size());
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const double count = std::round((readings[i] - zero) / per_count);
        // The range test is written as a negation so that NaN fails it too, and it comes before
        // the cast, which is undefined for values outside 16 bits. The comparison is exact on
        // purpose: a reading is stored only if its count reproduces it bit for bit in value.
        if (!(count >= 0 && count <= 65535) || convert(count) != readings[i])
            return std::nullopt;
        counts[i] = std::uint16_t(count);
    }
    return counts;
}
