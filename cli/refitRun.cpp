/*
 * Replays archived sweeps through the analysis and a Worker as though they were just arriving. The
 * constructor lays the refit's changes over the archived settings and builds the Worker and one
 * averaging analysis from the outcome. run() then reads batches; analyse() fits each batch, on
 * several threads if allowed, and the calling thread passes the fits in archive order to the
 * averaging, whose messages collect in the DrainSink and go to the Worker after each sweep. `_now`
 * links these parts: it must hold a sweep's stamp before anything of that sweep is sent.
 */
#include "refitRun.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <ctime>
#include <exception>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "acquisition/channelResultSink.h"
#include "analysis/measurementAnalysis.h"
#include "archive/archiveReader.h"
#include "control/worker.h"
#include "device/replyDecoder.h"

namespace {

// The records of one sweep, handed to the Worker as one drain: channel by channel.
class DrainSink : public run::Sink {
public:
    void send(const run::Message& message) override {
        _messages.push_back({run::encode(message).channel, message});
    }
    void drain_into(Worker& worker) {
        // Stable, so that messages of one channel keep the order they were sent in: B1, A1, B2
        // reach the Worker as A1, B1, B2.
        std::stable_sort(_messages.begin(), _messages.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [channel, message] : _messages)
            worker.receive(message);
        _messages.clear();
    }

private:
    std::vector<std::pair<ChannelId, run::Message>> _messages;
};

std::vector<double> readings(const std::vector<std::uint16_t>& counts, double (*convert)(double)) {
    std::vector<double> out(counts.size());
    for (std::size_t i = 0; i < counts.size(); ++i)
        out[i] = convert(double(counts[i]));
    return out;
}

const SweepPlan* overtone_settings(const run::Description& run, int index) {
    for (const SweepPlan& o : run.sweeps)
        if (o.overtone == index)
            return &o;
    return nullptr;
}

} // namespace

// One sweep of a batch: run() moves the record in, analyse() fills the rest. A single thread works
// on each job, so its fields need no lock.
struct RefitRun::Job {
    archive::SweepRecord record;
    std::vector<double> phase;
    analysis::AnalysedSweep analysed;
};

// The acquisition's side of the replay: the analysis with its averaging and the records.
struct RefitRun::Replay {
    // The order of the members matters: `results` is built on `drain`, and the analyses on
    // `results`. The constructor sets exactly one of the two analyses.
    DrainSink drain;
    ChannelResultSink results{drain};
    std::optional<analysis::MultiscanAnalysis> multiscan;
    std::optional<analysis::SingleMeasurementAnalysis> single;
};

RefitRun::RefitRun(const archive::RunSettings& run, const RefitSettings& settings,
                   const std::string& csv_folder, const std::string& csv_stamp)
    : _run(run), _jobs(std::max(1, settings.jobs)), _replay(std::make_unique<Replay>()) {
    // _run is the object's own copy; it is changed before the Worker and the analysis are built,
    // so both get the refit's values.
    if (settings.threshold_db)
        _run.threshold_db = *settings.threshold_db;
    if (settings.spline_factor)
        for (SweepPlan& o : _run.run.sweeps)
            o.spline_factor = *settings.spline_factor;
    if (settings.peak_method)
        _run.run.analysis.peak_method = *settings.peak_method;

    const bool multiscan = _run.run.multiscan();
    // The Worker's time is the sweep's stamp: local-epoch microseconds, whose calendar is the
    // local time the rows show.
    Worker::Clock clock{[this] { return _now / 1e6; }, [this] { return _now; },
                        [this] {
                            // floor, not the cast alone, which rounds toward zero: -0.5 s belongs
                            // to second -1. gmtime_r adds no zone shift, as the stamp is local
                            // time already.
                            const std::time_t seconds = std::time_t(std::floor(_now / 1e6));
                            std::tm calendar{};
                            gmtime_r(&seconds, &calendar);
                            return calendar;
                        }};
    _worker = std::make_unique<Worker>(_run.run, std::move(clock));
    _worker->reset_buffers(_run.points);
    _worker->set_csv_folder(csv_folder);
    _worker->set_csv_filename(csv_stamp);
    _worker->set_overtone_name(_run.run.overtone_name());
    _worker->set_crystal_overtones(std::size_t(_run.run.crystal_overtones()));
    const auto stamps = [this] { return _now; };
    if (multiscan) {
        _replay->multiscan.emplace(_replay->results, stamps);
        _replay->multiscan->set_settings(_run.run.analysis);
    } else {
        _replay->single.emplace(_replay->results, stamps);
        _replay->single->set_settings(_run.run.analysis);
        if (!_run.run.sweeps.empty())
            _replay->single->set_overtone(_run.run.sweeps.front().overtone);
    }
}

// Defined here because the unique_ptrs need Worker and Replay as complete types to delete them.
RefitRun::~RefitRun() = default;

void RefitRun::analyse(std::vector<Job>& batch) const {
    const auto one = [this](Job& job) {
        const archive::SweepRecord& r = job.record;
        job.phase = readings(r.phase, reply_decoder::phase_deg);
        // Overtones 1, 3, 5 become the plan numbers 0, 1, 2.
        const SweepPlan* o = overtone_settings(_run.run, (r.overtone - 1) / 2);
        if (!r.analysed)
            return;
        // The reader refuses such a record; an analysis without a sweep is never handed on.
        if (!o) {
            // Kept in the result rather than thrown, since an exception leaving a thread's
            // function ends the program.
            job.analysed.error = std::make_exception_ptr(std::invalid_argument(
                "overtone " + std::to_string(r.overtone) + " has no settings in the archive"));
            return;
        }
        // The grid and the spline's points as the acquisition planned them.
        const int samples = int(r.magnitude.size());
        std::vector<double> grid(r.magnitude.size());
        for (int j = 0; j < samples; ++j)
            grid[std::size_t(j)] = double(j) * r.step_hz + r.start_hz;
        // One more than the whole hertz in the range: a sweep 500.7 Hz wide gives 501.
        const int spline_points = int(std::trunc(r.stop_hz - r.start_hz)) + 1;
        job.analysed = analysis::analyse_apart(_run.baseline_coefficients, grid, samples,
                                               readings(r.magnitude, reply_decoder::magnitude_db),
                                               o->sg_window, spline_points, o->spline_factor,
                                               o->overtone, _run.threshold_db, _run.run.analysis);
    };
    if (_jobs == 1) {
        for (Job& job : batch)
            one(job);
        return;
    }
    std::atomic<std::size_t> next{0};
    // The atomic counter hands out each index once, so no job is done twice; a thread stops when
    // it draws an index past the end.
    const auto work = [&] {
        for (std::size_t i = next++; i < batch.size(); i = next++)
            one(batch[i]);
    };
    std::vector<std::thread> threads;
    try {
        // Starts at 1 because the calling thread is one of the jobs: 4 jobs make 3 threads.
        for (int t = 1; t < _jobs; ++t)
            threads.emplace_back(work);
    } catch (const std::system_error&) {
        // The system gives no more threads: those made share the batch with this one.
    }
    work();
    for (auto& t : threads)
        t.join();
}

void RefitRun::run(archive::ArchiveReader& reader,
                   const std::function<void(std::size_t)>& progress) {
    // A batch lasts as long as its slowest sweep, so there are several for each thread; 8 jobs
    // hold up to 32 sweeps at once.
    const std::size_t batch_size = std::size_t(4 * _jobs);
    std::vector<Job> batch;
    for (bool more = true; more;) {
        batch.clear();
        while (batch.size() < batch_size) {
            auto record = reader.next();
            if (!record) {
                // Ends the outer loop only after the sweeps already read have been handled, so a
                // part-filled last batch counts too.
                more = false;
                break;
            }
            batch.push_back({std::move(*record), {}, {}});
        }
        analyse(batch);
        for (Job& job : batch) {
            // What the acquisition's sweep step does with a sweep that arrived whole.
            const archive::SweepRecord& r = job.record;
            const int index = (r.overtone - 1) / 2;
            _now = double(r.stamp_us);
            _last_unix_time = r.unix_time_s;
            if (r.resumed) {
                // The instrument had gone and came back: its loss and return reach the Worker
                // before this sweep, and the averaging starts afresh.
                _replay->drain.send(run::LinkState{false});
                _replay->drain.send(run::LinkState{true});
                // Drained apart from the sweep, as one sort over both could put the sweep's
                // records before the link's.
                _replay->drain.drain_into(*_worker);
                if (_replay->multiscan)
                    _replay->multiscan->restart_averaging();
                else
                    _replay->single->restart_averaging();
            }
            bool left = false, right = false;
            // A sweep not analysed skips the averaging but still sends its status, with both flags
            // false.
            if (r.analysed) {
                if (auto& a = _replay->multiscan) {
                    a->take_multi(r.cycle, index, job.analysed, job.phase, r.temperature_c);
                    // The flags are read and then cleared, so that this sweep's do not show up
                    // again with the next one.
                    left = a->left_flag();
                    right = a->right_flag();
                    a->clear_flags();
                } else {
                    auto& s = *_replay->single;
                    s.take(r.cycle, job.analysed, job.phase, r.temperature_c);
                    left = s.left_flag();
                    right = s.right_flag();
                    s.clear_flags();
                }
            }
            const std::optional<int> reported =
                _replay->multiscan ? std::optional<int>(index) : std::nullopt;
            _replay->drain.send(run::MeasurementStatus{left, right, r.cycle, !r.analysed, reported,
                                                       r.controller_status});
            _replay->drain.drain_into(*_worker);
            progress(++_sweeps);
        }
    }
    _worker->finish_files();
}
