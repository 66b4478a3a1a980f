#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "base/constants.h"
#include "base/result.h"
#include "base/ringBuffer.h"
#include "common/logger.h"
#include "common/rowFile.h"
#include "common/warnOnce.h"
#include "run/runMessages.h"

// The measurement CSV of one run: it keeps the latest results the records bring, starts the
// run clock at the first temperature that is a number, and writes a row for each temperature
// as the layout asks (a single measurement: every one; a multiscan: one per fundamental
// result, or one per sampling interval with the interval's averages). A calibration writes
// none. It owns the file's name and folder and counts the rows.
class CsvRowWriter {
public:
    // Where the time comes from; tests replace it.
    struct Clock {
        std::function<double()> wall_seconds;   // seconds since 1970, with fraction
        std::function<double()> local_epoch_us; // local-epoch microseconds, whole
        // The rows' date and time; none: the local time now.
        std::function<std::tm()> calendar = nullptr;
        static Clock system();
    };
    static constexpr int kOvertones = int(run::kOvertoneSlots);
    using Five = std::array<double, kOvertones>;

    // `sampling_time`: a multiscan row's interval in seconds; none or -1: one row per
    // fundamental result.
    explicit CsvRowWriter(SourceType source, std::optional<int> sampling_time = {},
                          Clock clock = Clock::system());

    // One record of the run, in arrival order; a temperature writes the row it completes.
    void receive(const run::Message& message);
    // Clear Plots: the latest results and the interval's averages start afresh; the run clock,
    // the file and its counts go on.
    void clear();

    // The run stamp that names the file; the Worker's start sets it from the local time.
    const std::string& stamp() const { return _stamp; }
    void set_stamp(std::string stamp) { _stamp = std::move(stamp); }
    // The tracked overtone of a single measurement, the file name's end.
    const std::string& overtone_name() const { return _overtone_name; }
    void set_overtone_name(std::string name) { _overtone_name = std::move(name); }
    // The folder of the file; Constants::csv_export_path unless set.
    const std::string& folder() const { return _folder; }
    void set_folder(std::string folder) { _folder = std::move(folder); }
    // The span of rows kept in memory while the file cannot be written; older ones are lost.
    void set_kept_seconds(double seconds) { _kept_seconds = seconds; }
    // The pairs every multiscan row carries.
    void set_crystal_overtones(std::size_t overtones) { _crystal_overtones = overtones; }
    // The file's name without its extension: the stamp and the overtone
    // ("<stamp>_3th Overtone") or "_multi_".
    std::string name() const;

    // For a run summary: analysed sweeps received (one temperature each) and rows written.
    long results_received() const { return _results_received; }
    long rows_written() const { return _file ? _file->written() : 0; }
    // The rows' file once the first row was made: the rows it keeps while writing fails, those
    // lost beyond the bound, and their gaps.
    RowFile* file() { return _file.get(); }
    const RowFile* file() const { return _file.get(); }
    // The run's end: the kept rows are tried once more; those that still cannot be written are
    // lost and end the last gap.
    void finish();
    // Whole seconds since the last multiscan row.
    int get_time_elapsed() const { return _time_elapsed; }
    // The local-epoch microseconds now, on the clock of the result stamps.
    double stamp_now() const { return _clock.local_epoch_us(); }
    // The rows' Relative_time of a moment given as a local-epoch stamp; nothing until the
    // first temperature has set the origin.
    std::optional<double> relative_time_at(double stamp_us) const;

private:
    void on(const run::StampedValue& m);
    void on(const run::MeasurementStatus& m);
    void on(const run::OvertoneValues& m);
    void on(const run::LinkState& m);
    template <class Other> void on(const Other&) {}
    void start_run_clock(double value);
    void store_data();
    void store_single();
    void store_multi();
    Five fresh(const Five& values, const Five& stamps) const;
    void write_multi_row(double relative, const Five& frequencies, const Five& dissipations);
    void write_row(std::string row, double relative);
    void restart_averages();
    std::optional<std::tm> row_time() const;

    SourceType _source;
    std::optional<int> _sampling_time;
    Clock _clock;

    // The file
    std::string _stamp;
    std::string _overtone_name;
    std::string _folder = Constants::csv_export_path;
    std::size_t _crystal_overtones = kOvertones;

    // The latest results
    double _d1_store = 0, _d2_store = 0, _d3_store = 0;
    Five _F_store{}, _D_store{}, _time_store{};
    std::optional<int> _overtone = 0; // the multiscan overtone the latest status names

    // The run clock
    bool _flag = true;
    double _timestart = 0;
    double time_pre = 0;
    int _time_elapsed = 0;

    // A multiscan's interval averages
    int ring_buffer_len = 0;
    std::array<RingBuffer, kOvertones> _F_store_buffer, _D_store_buffer;
    Five _F_store_buffer_averaging{}, _D_store_buffer_averaging{};
    double _row_fundamental_stamp = 0; // the fundamental result of the last row
    Five _averaged_stamp{};            // the results already in the averages
    Five _row_stamps{};                // the newest result of each overtone in the last row

    WarnOnce _csv_warning{"Rows are written to the CSV file again", Logger::e}; // each row tried
    long _results_received = 0;
    std::unique_ptr<RowFile> _file;
    double _kept_seconds = RowFile::kKeptSeconds;
};
