#include "control/csvRowWriter.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <variant>

#include "base/localClock.h"
#include "common/fileStorage.h"
#include "common/logger.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

double mean_of(const RingBuffer& buffer) {
    const auto all = buffer.get_all();
    if (all.empty())
        return NaN;
    return std::accumulate(all.begin(), all.end(), 0.0) / double(all.size());
}

} // namespace

CsvRowWriter::Clock CsvRowWriter::Clock::system() {
    // The same local-epoch clock as the acquisition child's result stamps, so the run clock
    // and the stamps it is compared with agree, daylight saving time included.
    return {local_clock::wall_seconds, [] { return double(local_clock::epoch_microseconds()); },
            [] { return local_clock::now().calendar; }};
}

CsvRowWriter::CsvRowWriter(SourceType source, std::optional<int> sampling_time, Clock clock)
    : _source(source), _sampling_time(sampling_time), _clock(std::move(clock)) {
    clear();
}

void CsvRowWriter::receive(const run::Message& message) {
    std::visit([this](const auto& m) { on(m); }, message);
}

void CsvRowWriter::clear() {
    _d1_store = _d2_store = _d3_store = 0;
    _F_store.fill(0);
    _D_store.fill(0);
    _time_store.fill(0);
    ring_buffer_len = _sampling_time ? *_sampling_time / Constants::SAMPLING_TIME_DEFAULT : 0;
    if (ring_buffer_len < 0)
        ring_buffer_len = 0;
    _F_store_buffer_averaging.fill(0);
    _D_store_buffer_averaging.fill(0);
    restart_averages();
}

void CsvRowWriter::restart_averages() {
    for (int i = 0; i < kOvertones; ++i) {
        _F_store_buffer[i] = RingBuffer(std::size_t(ring_buffer_len));
        _D_store_buffer[i] = RingBuffer(std::size_t(ring_buffer_len));
    }
}

std::string CsvRowWriter::name() const {
    return _source == SourceType::multiscan ? _stamp + "_multi_" : _stamp + "_" + _overtone_name;
}

void CsvRowWriter::on(const run::StampedValue& m) {
    switch (m.quantity) {
    case run::Quantity::frequency:
        _d1_store = m.value;
        break;
    case run::Quantity::dissipation:
        _d2_store = m.value;
        break;
    case run::Quantity::temperature:
        _d3_store = m.value;
        ++_results_received;
        start_run_clock(_d3_store);
        store_data();
        break;
    }
}

void CsvRowWriter::on(const run::MeasurementStatus& m) {
    _overtone = m.overtone;
}

void CsvRowWriter::on(const run::OvertoneValues& m) {
    const bool frequency = m.quantity == run::Quantity::frequency;
    for (std::size_t i = 0; i < std::size_t(kOvertones); ++i) {
        if (frequency) {
            _F_store[i] = m.values[i];
            _time_store[i] = m.stamps[i];
        } else {
            _D_store[i] = m.values[i];
        }
    }
}

void CsvRowWriter::on(const run::LinkState& m) {
    // No row's average spans the gap: the interval's results start afresh after it.
    if (!m.connected)
        restart_averages();
}

void CsvRowWriter::start_run_clock(double value) {
    if (!_flag || std::isnan(value))
        return;
    if (_source == SourceType::serial) {
        _timestart = _clock.wall_seconds();
    } else if (_source == SourceType::multiscan) {
        _timestart = std::trunc(_clock.local_epoch_us());
        time_pre = _timestart;
    }
    _flag = false;
}

std::optional<double> CsvRowWriter::relative_time_at(double stamp_us) const {
    if (_flag)
        return std::nullopt;
    const double now_us = _clock.local_epoch_us();
    // The origin is a wall-clock second for a single measurement and a local-epoch stamp for
    // a multiscan, as the rows' Relative_time has it.
    const double now_s = _source == SourceType::serial ? _clock.wall_seconds() - _timestart
                                                       : (std::trunc(now_us) - _timestart) / 1e6;
    return now_s - (now_us - stamp_us) / 1e6;
}

void CsvRowWriter::store_data() {
    if (_source == SourceType::serial)
        store_single();
    else if (_source == SourceType::multiscan)
        store_multi();
}

void CsvRowWriter::store_single() {
    // Until the first temperature that is a number starts the clock there is no origin.
    const double relative = _flag ? NaN : _clock.wall_seconds() - _timestart;
    report_csv(FileStorage::CSVsave(name(), _folder, relative, _d3_store, _d1_store, _d2_store,
                                    row_time()));
}

void CsvRowWriter::store_multi() {
    if (_flag || !(_time_store[0] > _timestart))
        return;
    const double now = std::trunc(_clock.local_epoch_us());
    _time_elapsed = int(std::trunc((now - time_pre) / 1e6));
    const int interval = _sampling_time.value_or(-1);
    if (interval == -1) {
        // One row per fundamental result: a temperature that arrives before the next one
        // would repeat the row with nothing new but its time.
        if (_time_store[0] > _row_fundamental_stamp) {
            report_csv(FileStorage::CSVsave_Multi(name(), _folder, (now - _timestart) / 1e6,
                                                  _d3_store, _F_store, _D_store, _crystal_overtones,
                                                  row_time()));
            _row_fundamental_stamp = _time_store[0];
            time_pre = now;
        }
        return;
    }
    // Each result of an overtone counts once in its average, and a 0 (no result yet) never.
    if (const auto o = _overtone; o && *o >= 0 && *o < kOvertones) {
        const std::size_t i = std::size_t(*o);
        if (_time_store[i] > _averaged_stamp[i] && _F_store[i] != 0.0) {
            _F_store_buffer[i].append(_F_store[i]);
            _D_store_buffer[i].append(_D_store[i]);
            _averaged_stamp[i] = _time_store[i];
        }
    }
    for (int i = 0; i < kOvertones; ++i) {
        _F_store_buffer_averaging[i] = mean_of(_F_store_buffer[i]);
        _D_store_buffer_averaging[i] = mean_of(_D_store_buffer[i]);
    }
    if ((now - time_pre) / 1e6 > interval) {
        report_csv(FileStorage::CSVsave_Multi(
            name(), _folder, std::trunc((now - _timestart) / 1e6), _d3_store,
            _F_store_buffer_averaging, _D_store_buffer_averaging, _crystal_overtones, row_time()));
        time_pre = now;
    }
}

std::optional<std::tm> CsvRowWriter::row_time() const {
    if (!_clock.calendar)
        return std::nullopt;
    return _clock.calendar();
}

void CsvRowWriter::report_csv(const Status& written) {
    if (written)
        ++_rows_written;
    _csv_warning.report(written, "; the measurement goes on and the next row is tried again");
}
