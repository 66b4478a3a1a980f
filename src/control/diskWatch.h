#pragma once

#include <deque>
#include <functional>
#include <string>
#include <utility>
#include <vector>

// How long the data folder's disk can take a run's writing at its current rate: a warning
// while less than the set time is left, before the disk fills. The rate is the growth of the
// run's files (rows, per-sweep results and archive together) over the last minutes.
class DiskWatch {
public:
    static constexpr double kDefaultWarnSeconds = 3600;
    static constexpr double kEverySeconds = 5;      // one look at the disk
    static constexpr double kWindowSeconds = 600;   // the rate over the last ten minutes
    static constexpr double kFirstRateSeconds = 30; // no rate from less

    // The free bytes of the disk holding `folder`; the system's by default, tests give theirs.
    using FreeBytes = std::function<double(const std::string& folder)>;
    explicit DiskWatch(FreeBytes free_bytes = {});

    void set_warn_seconds(double seconds) { _warn_seconds = seconds; }
    double warn_seconds() const { return _warn_seconds; }

    // One look, at most every kEverySeconds of `now_s` (a steady clock): the sizes of `files`
    // and the free space of `folder`. True when the warning changed (it began or ended).
    bool update(const std::string& folder, const std::vector<std::string>& files, double now_s);
    // "About 42 min of writing left on the data folder's disk (35 MB free, 50 MB an hour)";
    // empty while more than the set time is left.
    const std::string& warning() const { return _warning; }

private:
    FreeBytes _free_bytes;
    double _warn_seconds = kDefaultWarnSeconds;
    std::deque<std::pair<double, double>> _sizes; // (time, bytes of the run's files)
    double _last_look = -1e300;
    std::string _warning;
};
