#include "data_stats/stepFinder.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "analysis/quantities.h"
#include "data_stats/stepSignals.h"

namespace step_finder {

namespace {

using step_signals::Channel;
using step_signals::SignalKind;

// A level holds still while the means of two neighbouring windows differ by less than this
// many noise SDs in every signal.
constexpr double kStillNoiseSDs = 2;
// The fewest sweeps of a signal in a window for the window to count.
constexpr std::size_t kFewestInWindow = kWindowSweeps / 2;

double just_after(double t) {
    return std::nextafter(t, std::numeric_limits<double>::infinity());
}

double median_spacing(const std::vector<double>& t) {
    std::vector<double> d;
    for (std::size_t i = 0; i + 1 < t.size(); ++i)
        d.push_back(t[i + 1] - t[i]);
    if (d.empty())
        return 0;
    std::nth_element(d.begin(), d.begin() + std::ptrdiff_t(d.size() / 2), d.end());
    return d[d.size() / 2];
}

// The largest difference, in noise SDs, between the means of [mid, end) and [begin, mid) over
// the signals with enough sweeps in both; 0 when none has.
double largest_difference(const std::vector<Channel>& channels, double begin, double mid,
                          double end) {
    double largest = 0;
    for (const Channel& c : channels) {
        const auto before = c.window(begin, mid), after = c.window(mid, end);
        if (before.count >= kFewestInWindow && after.count >= kFewestInWindow)
            largest = std::max(largest, std::abs(after.mean - before.mean) / c.noise());
    }
    return largest;
}

struct Candidate {
    double time_s = 0;
    double strength = 0; // the largest difference there, noise SDs
};

// A stretch's settled part: its first and last sweep; absent when it never holds still.
struct Settled {
    bool found = false;
    double start_s = 0, end_s = 0;
};

class Search {
public:
    Search(std::vector<Channel> channels, double hold_s, double threshold)
        : _channels(std::move(channels)), _window(hold_s / 2), _threshold(threshold) {
        for (const Channel& c : _channels)
            _times.insert(_times.end(), c.time_s().begin(), c.time_s().end());
        std::sort(_times.begin(), _times.end());
        _times.erase(std::unique(_times.begin(), _times.end()), _times.end());
        // Whether the level holds still over two windows ahead of or behind each sweep does
        // not depend on the stretch, so it is worked out once; each sweep also keeps the
        // nearest still sweep ahead and behind, for settled parts in O(log n).
        const std::size_t count = _times.size();
        _still_ahead.assign(count, count);
        _still_behind.assign(count, count);
        for (std::size_t i = count; i-- > 0;) {
            const double t = _times[i];
            const bool still_ahead = still(t, t + _window, t + 2 * _window);
            _still_ahead[i] = still_ahead ? i : i + 1 < count ? _still_ahead[i + 1] : count;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const double t = _times[i];
            const bool still_behind =
                still(just_after(t - 2 * _window), just_after(t - _window), just_after(t));
            _still_behind[i] = still_behind ? i : i > 0 ? _still_behind[i - 1] : count;
        }
    }

    const std::vector<Channel>& channels() const { return _channels; }

    // The local maxima of the moving difference above the threshold: each the largest within
    // a window either side (the earliest of equals).
    std::vector<Candidate> candidates() const {
        std::vector<double> strength(_times.size());
        for (std::size_t i = 0; i < _times.size(); ++i)
            strength[i] =
                largest_difference(_channels, _times[i] - _window, _times[i], _times[i] + _window);
        std::vector<Candidate> found;
        for (std::size_t i = 0; i < _times.size(); ++i) {
            if (strength[i] < _threshold)
                continue;
            bool peak = true;
            for (std::size_t j = i; peak && j-- > 0 && _times[j] >= _times[i] - _window;)
                peak = strength[j] < strength[i];
            for (std::size_t j = i + 1;
                 peak && j < _times.size() && _times[j] <= _times[i] + _window; ++j)
                peak = strength[j] <= strength[i];
            if (peak)
                found.push_back({_times[i], strength[i]});
        }
        return found;
    }

    // [begin, end): the first sweep from which two windows ahead agree, and the last up to
    // which two windows behind agree, both windows inside the stretch.
    Settled settled(double begin, double end) const {
        end = std::min(end, just_after(_times.back()));
        const std::size_t none = _times.size();
        Settled s;
        std::size_t first = index_at(begin);
        first = first == none ? none : _still_ahead[first];
        if (first == none || _times[first] + 2 * _window > end)
            return s;
        std::size_t last = index_at(end);
        last = last == 0 ? none : _still_behind[last - 1];
        if (last == none || _times[last] < _times[first] || _times[last] - 2 * _window < begin)
            return s;
        s.start_s = _times[first];
        s.end_s = _times[last];
        s.found = s.end_s - s.start_s >= _window;
        return s;
    }

    // Each signal's mean over the last window of one settled part and the first of the next.
    std::vector<double> differences(const Settled& before, const Settled& after) const {
        std::vector<double> d;
        for (const Channel& c : _channels) {
            const auto old_level = c.window(std::max(before.start_s, before.end_s - _window),
                                            just_after(before.end_s));
            const auto new_level =
                c.window(after.start_s, std::min(just_after(after.end_s), after.start_s + _window));
            d.push_back(old_level.count && new_level.count ? new_level.mean - old_level.mean
                                                           : std::nan(""));
        }
        return d;
    }

    // The largest of the differences in noise SDs, over signals seen on both sides.
    double size(const std::vector<double>& differences) const {
        double largest = 0;
        for (std::size_t i = 0; i < _channels.size(); ++i)
            if (std::isfinite(differences[i]))
                largest = std::max(largest, std::abs(differences[i]) / _channels[i].noise());
        return largest;
    }

    double first_time() const { return _times.front(); }
    double end_time() const { return just_after(_times.back()); }
    double threshold() const { return _threshold; }

private:
    bool still(double begin, double mid, double end) const {
        return largest_difference(_channels, begin, mid, end) < kStillNoiseSDs;
    }
    // The first sweep at or after t; the count of sweeps when none.
    std::size_t index_at(double t) const {
        return std::size_t(std::lower_bound(_times.begin(), _times.end(), t) - _times.begin());
    }

    std::vector<Channel> _channels;
    std::vector<double> _times; // every sweep of any overtone, once
    double _window;             // half the hold time
    double _threshold;
    // For each sweep, the first at or after it whose two windows ahead agree, and the last at
    // or before it whose two windows behind agree; the count of sweeps when there is none.
    std::vector<std::size_t> _still_ahead, _still_behind;
};

std::vector<Settled> settled_parts(const Search& search, const std::vector<Candidate>& changes) {
    std::vector<Settled> parts;
    double begin = search.first_time();
    for (const Candidate& c : changes) {
        parts.push_back(search.settled(begin, c.time_s));
        begin = c.time_s;
    }
    parts.push_back(search.settled(begin, search.end_time()));
    return parts;
}

// Drops candidates until every stretch between them holds still for the hold time and every
// change between settled levels passes the threshold; the weaker goes first.
std::vector<Settled> merge(const Search& search, std::vector<Candidate>& changes) {
    for (;;) {
        const std::vector<Settled> parts = settled_parts(search, changes);
        const auto unsettled =
            std::find_if(parts.begin(), parts.end(), [](const Settled& s) { return !s.found; });
        if (unsettled != parts.end()) {
            if (changes.empty())
                return {};
            const auto k = std::size_t(unsettled - parts.begin());
            std::size_t drop = k == 0 ? 0 : k - 1;
            if (k > 0 && k < changes.size() && changes[k].strength < changes[k - 1].strength)
                drop = k;
            changes.erase(changes.begin() + std::ptrdiff_t(drop));
            continue;
        }
        std::size_t weakest = changes.size();
        double smallest = search.threshold();
        for (std::size_t k = 0; k < changes.size(); ++k) {
            const double size = search.size(search.differences(parts[k], parts[k + 1]));
            if (size < smallest) {
                smallest = size;
                weakest = k;
            }
        }
        if (weakest == changes.size())
            return parts;
        changes.erase(changes.begin() + std::ptrdiff_t(weakest));
    }
}

double hold_from_sampling(const std::vector<Channel>& channels) {
    double slowest = 0;
    for (const Channel& c : channels)
        slowest = std::max(slowest, median_spacing(c.time_s()));
    return 2.0 * kWindowSweeps * slowest;
}

std::vector<int> overtone_numbers(const std::vector<Channel>& channels) {
    std::vector<int> n;
    for (const Channel& c : channels)
        if (std::find(n.begin(), n.end(), c.n()) == n.end())
            n.push_back(c.n());
    std::sort(n.begin(), n.end());
    return n;
}

const Channel* channel(const std::vector<Channel>& channels, int n, SignalKind q) {
    for (const Channel& c : channels)
        if (c.n() == n && c.quantity() == q)
            return &c;
    return nullptr;
}

// Each overtone's means and SDs over the settled part, the means still absolute.
Plateau plateau_of(const std::vector<Channel>& channels, const std::vector<int>& overtones,
                   const Settled& part) {
    Plateau p;
    p.start_s = part.start_s;
    p.end_s = part.end_s;
    for (const int n : overtones) {
        OvertoneLevel level;
        level.n = n;
        level.delta_f_over_n_hz = level.f_sd_hz = level.delta_d_ppm = level.d_sd_ppm = std::nan("");
        if (const Channel* f = channel(channels, n, SignalKind::kFrequencyOverN)) {
            const auto w = f->window(part.start_s, just_after(part.end_s));
            level.sweeps = w.count;
            if (w.count) {
                level.delta_f_over_n_hz = w.mean;
                level.f_sd_hz = w.sd;
            }
        }
        if (const Channel* d = channel(channels, n, SignalKind::kDissipation)) {
            const auto w = d->window(part.start_s, just_after(part.end_s));
            if (w.count) {
                level.delta_d_ppm = w.mean;
                level.d_sd_ppm = w.sd;
            }
        }
        p.overtones.push_back(level);
    }
    return p;
}

// Turns every plateau's absolute means into shifts against the first plateau, and adds the
// mass and the spread between overtones.
void refer_to_first(std::vector<Plateau>& plateaus, double f0, int mass_overtone) {
    const Plateau first = plateaus.front();
    for (Plateau& p : plateaus) {
        std::vector<quantities::Shifts> shifts;
        p.sauerbrey_ng_cm2 = std::nan("");
        for (std::size_t i = 0; i < p.overtones.size(); ++i) {
            OvertoneLevel& level = p.overtones[i];
            level.delta_f_over_n_hz -= first.overtones[i].delta_f_over_n_hz;
            level.delta_d_ppm -= first.overtones[i].delta_d_ppm;
            quantities::Shifts s;
            s.n = level.n;
            s.delta_f_over_n = level.delta_f_over_n_hz;
            shifts.push_back(s);
            if (level.n == mass_overtone)
                p.sauerbrey_ng_cm2 = quantities::sauerbrey_mass(level.delta_f_over_n_hz, f0);
        }
        p.spread_hz = quantities::normalised_shift_spread(shifts);
    }
}

Change change_of(const Search& search, const std::vector<int>& overtones, const Candidate& c,
                 const Settled& before, const Settled& after) {
    Change change;
    change.time_s = c.time_s;
    change.from_s = before.end_s;
    change.to_s = after.start_s;
    const std::vector<double> d = search.differences(before, after);
    const auto& channels = search.channels();
    for (const int n : overtones) {
        OvertoneChange o;
        o.n = n;
        o.delta_f_over_n_hz = o.delta_d_ppm = std::nan("");
        for (std::size_t i = 0; i < channels.size(); ++i)
            if (channels[i].n() == n)
                (channels[i].quantity() == SignalKind::kFrequencyOverN ? o.delta_f_over_n_hz
                                                                       : o.delta_d_ppm) = d[i];
        change.overtones.push_back(o);
    }
    return change;
}

// Each marker labels the change nearest it among those whose transition, widened by the
// hold time, holds it.
void label_changes(std::vector<Change>& changes, const std::vector<LabelledTime>& markers,
                   double hold_s) {
    std::vector<double> distance(changes.size(), std::numeric_limits<double>::infinity());
    for (const LabelledTime& m : markers) {
        std::size_t nearest = changes.size();
        for (std::size_t k = 0; k < changes.size(); ++k) {
            const Change& c = changes[k];
            const bool near = m.time_s >= c.from_s - hold_s && m.time_s <= c.to_s + hold_s;
            if (near &&
                (nearest == changes.size() ||
                 std::abs(m.time_s - c.time_s) < std::abs(m.time_s - changes[nearest].time_s)))
                nearest = k;
        }
        if (nearest == changes.size())
            continue;
        const double d = std::abs(m.time_s - changes[nearest].time_s);
        if (d < distance[nearest]) {
            distance[nearest] = d;
            changes[nearest].label = m.label;
        }
    }
}

} // namespace

Result<Steps> find(const resonance_series::Series& series, double f0_hz,
                   const std::vector<LabelledTime>& markers, const StepSettings& settings) {
    std::vector<Channel> channels;
    for (Channel& c : step_signals::channels_of(series))
        if (c.time_s().size() >= 2 * kWindowSweeps)
            channels.push_back(std::move(c));
    if (channels.empty())
        return Result<Steps>::failure(
            "no overtone has " + std::to_string(2 * kWindowSweeps) + " " +
            (series.source == resonance_series::Source::kFit ? "fitted " : "") +
            "sweeps or more, too few to tell a step from the noise");

    Steps steps;
    steps.source = series.source;
    steps.f0_hz = f0_hz;
    steps.threshold = settings.threshold;
    steps.hold_s = settings.hold_s > 0 ? settings.hold_s : hold_from_sampling(channels);
    const std::vector<int> overtones = overtone_numbers(channels);
    steps.mass_overtone =
        std::find(overtones.begin(), overtones.end(), 3) != overtones.end() ? 3 : overtones.front();
    for (const int n : overtones) {
        const Channel* f = channel(channels, n, SignalKind::kFrequencyOverN);
        const Channel* d = channel(channels, n, SignalKind::kDissipation);
        steps.noise.push_back({n, f ? f->noise() : std::nan(""), d ? d->noise() : std::nan("")});
    }

    const Search search(std::move(channels), steps.hold_s, settings.threshold);
    std::vector<Candidate> changes = search.candidates();
    const std::vector<Settled> parts = merge(search, changes);
    if (parts.empty())
        return Result<Steps>::failure("the shifts never hold still for " +
                                      std::to_string(int(std::lround(steps.hold_s))) +
                                      " s, so the run has no plateau to measure from");
    for (const Settled& part : parts)
        steps.plateaus.push_back(plateau_of(search.channels(), overtones, part));
    refer_to_first(steps.plateaus, f0_hz, steps.mass_overtone);
    for (std::size_t k = 0; k < changes.size(); ++k)
        steps.changes.push_back(change_of(search, overtones, changes[k], parts[k], parts[k + 1]));
    label_changes(steps.changes, markers, steps.hold_s);
    return steps;
}

} // namespace step_finder
