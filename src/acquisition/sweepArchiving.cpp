#include "acquisition/sweepArchiving.h"

#include <QDateTime>

#include <cmath>
#include <filesystem>

#include "acquisition/acquisitionProcess.h"
#include "acquisition/overtoneSweep.h"
#include "analysis/polyfit.h"
#include "archive/archiveWriter.h"
#include "base/localClock.h"
#include "base/switcher.h"
#include "common/logger.h"
#include "device/replyDecoder.h"

namespace {

archive::OvertoneSettings overtone_settings(const SweepPlan& plan) {
    return {plan.overtone,
            plan.name,
            plan.peak,
            plan.start,
            plan.stop,
            plan.step,
            int(plan.grid.size()),
            plan.sg_window,
            plan.spline_factor,
            plan.spline_points};
}

std::string run_name_of(const std::string& path) {
    return std::filesystem::path(path).stem().string();
}

} // namespace

Result<archive::RunSettings> archive_settings(const ArchiveRequest& request,
                                              const InstrumentStore& store) {
    using Made = Result<archive::RunSettings>;
    const auto peaks = store.load_peaks(PeakList::calibrated);
    if (!peaks)
        return Made::failure(peaks.error());
    const auto calibration = store.load_calibration();
    if (!calibration)
        return Made::failure(calibration.error());
    const int samples = Constants::argument_default_samples;
    const auto plans = store.plan_all(PeakList::calibrated, samples);
    if (!plans)
        return Made::failure(plans.error());

    archive::RunSettings s;
    const bool multiscan = request.source == SourceType::multiscan;
    s.source = multiscan ? "multiscan" : "single";
    s.run_name = run_name_of(request.path);
    s.program_version = Constants::app_version;
    s.firmware_version = request.firmware_version;
    s.port = request.port;
    const QDateTime now = QDateTime::currentDateTime();
    s.start_time =
        now.toOffsetFromUtc(now.offsetFromUtc()).toString(Qt::ISODateWithMs).toStdString();
    s.sampling_time = request.sampling_time;
    s.crystal_overtones = int(std::min<std::size_t>(peaks->size(), 5));
    s.nominal_frequency_hz = nominal_frequency_hz(crystal_type(*peaks));
    s.calibrated_peaks_hz = *peaks;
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
    s.points = samples;
    s.peak_position = analysis::peak_method_name(request.peak_method);
    const int selected = select_overtone(request.speed, store).index;
    for (const SweepPlan& plan : *plans) {
        if (!multiscan && plan.overtone != selected)
            continue;
        s.overtones.push_back(overtone_settings(plan));
        if (!multiscan)
            s.overtone_name = plan.name;
    }
    return s;
}

std::unique_ptr<SweepArchiving> SweepArchiving::start(const ArchiveRequest& request,
                                                      const InstrumentStore& store,
                                                      LinkClock& clock) {
    const auto fail = [](const std::string& why) {
        const std::string text = "the raw sweeps are not archived: " + why;
        console("Warning: " + text);
        Logger::w("", text);
        return nullptr;
    };
    const auto settings = archive_settings(request, store);
    if (!settings)
        return fail(settings.error());
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(request.path).parent_path(), ignored);
    auto writer = archive::ArchiveWriter::create(request.path, *settings);
    if (!writer)
        return fail(writer.error());
    return std::unique_ptr<SweepArchiving>(new SweepArchiving(std::move(writer.value()), clock));
}

SweepArchiving::SweepArchiving(std::unique_ptr<archive::ArchiveWriter> writer, LinkClock& clock)
    : _writer(std::move(writer)), _clock(clock), _start(clock.now()) {}

SweepArchiving::~SweepArchiving() = default;

void SweepArchiving::keep(const OvertoneSweep& s, const SweepReadResult& result, double stamp,
                          bool analysed, bool resumed) {
    archive::SweepRecord r;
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
    auto magnitude = reading_counts(result.magnitude, reply_decoder::magnitude_db);
    auto phase = reading_counts(result.phase, reply_decoder::phase_deg);
    if (!magnitude || !phase)
        return report(Status::failure("sweep " + std::to_string(_writer->records()) +
                                      " has readings that are no converter counts"));
    r.magnitude = std::move(*magnitude);
    r.phase = std::move(*phase);
    report(_writer->append(r));
}

void SweepArchiving::report(const Status& status) {
    _warning.report(status, "; the run goes on without it");
}

std::optional<std::vector<std::uint16_t>> reading_counts(const std::vector<double>& readings,
                                                         double (*convert)(double)) {
    // The conversion is a straight line, so the nearest count is found from two of its points
    // and then checked to give the very same reading.
    const double zero = convert(0);
    const double per_count = (convert(4096) - zero) / 4096;
    std::vector<std::uint16_t> counts(readings.size());
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const double count = std::round((readings[i] - zero) / per_count);
        if (!(count >= 0 && count <= 65535) || convert(count) != readings[i])
            return std::nullopt;
        counts[i] = std::uint16_t(count);
    }
    return counts;
}
