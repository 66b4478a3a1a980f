#include "control/csvRowWriter.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <variant>

#include "base/localClock.h"
#include "common/csvRows.h"
#include "common/fileManager.h"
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
    const std::tm local = row_time().value_or(local_clock::now().calendar);
    write_row(csv_rows::single_row(local, relative, _d3_store, _d1_store, _d2_store), relative);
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
            write_multi_row((now - _timestart) / 1e6, fresh(_F_store, _time_store),
                            fresh(_D_store, _time_store));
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
        write_multi_row(std::trunc((now - _timestart) / 1e6),
                        fresh(_F_store_buffer_averaging, _averaged_stamp),
                        fresh(_D_store_buffer_averaging, _averaged_stamp));
        time_pre = now;
    }
}

CsvRowWriter::Five CsvRowWriter::fresh(const Five& values, const Five& stamps) const {
    // An overtone that gave no result since the last row (it stopped answering, or its peak
    // was lost) leaves its fields empty rather than repeat a value that looks measured.
    // An average that never had a value stays NaN, as it always was.
    Five out = values;
    for (int i = 0; i < kOvertones; ++i)
        if (!(stamps[i] > _row_stamps[i]) && !std::isnan(out[i]))
            out[i] = 0.0;
    return out;
}

void CsvRowWriter::write_multi_row(double relative, const Five& frequencies,
                                   const Five& dissipations) {
    const std::tm local = row_time().value_or(local_clock::now().calendar);
    write_row(csv_rows::multi_row(local, relative, _d3_store, frequencies, dissipations,
                                  _crystal_overtones),
              relative);
    _row_stamps = _sampling_time.value_or(-1) == -1 ? _time_store : _averaged_stamp;
}

void CsvRowWriter::write_row(std::string row, double relative) {
    const std::string path =
        FileManager::create_full_path(name(), Constants::csv_extension, _folder);
    if (!_file || _file->path() != path) {
        if (!FileManager::file_exists(path))
            FileStorage::tell_storing_in(path);
        _file = std::make_unique<RowFile>(path,
                                          _source == SourceType::serial ? csv_rows::single_header()
                                                                        : csv_rows::multi_header(),
                                          _kept_seconds);
    }
    _csv_warning.report(_file->append(std::move(row), relative),
                        "; the measurement goes on, and the rows are kept and written when "
                        "writing works again");
}

void CsvRowWriter::finish() {
    if (!_file || _file->kept() == 0)
        return;
    if (!_file->flush())
        _file->abandon();
}

std::optional<std::tm> CsvRowWriter::row_time() const {
    if (!_clock.calendar)
        return std::nullopt;
    return _clock.calendar();
}
