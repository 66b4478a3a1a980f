#include "control/liveShifts.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "analysis/quantities.h"
#include "base/constants.h"

namespace {

constexpr int kSlots = int(run::kOvertoneSlots);

double at(const std::vector<double>& v, std::size_t i) {
    return i < v.size() ? v[i] : NAN;
}

// A result is there once it has a stamp and a frequency: an overtone not averaged yet reports
// 0 for both, places never written are NaN.
bool holds_result(const OvertoneHistory& h, std::size_t i) {
    const double t = at(h.time, i), f = at(h.frequency, i);
    return std::isfinite(t) && t > 0 && std::isfinite(f) && f != 0;
}

std::optional<std::size_t> newest_result(const OvertoneHistory& h) {
    for (std::size_t i = 0; i < h.frequency.size(); ++i)
        if (holds_result(h, i))
            return i;
    return std::nullopt;
}

// The history of overtone index k in this run, if it measures that overtone.
const OvertoneHistory* history_of(const RunSnapshot& s, int k) {
    if (s.source == SourceType::multiscan)
        return &s.overtones[std::size_t(k)];
    if (s.source == SourceType::serial && LiveShifts::single_overtone_index(s.overtone_name) == k)
        return &s.single;
    return nullptr;
}

quantities::ResonanceValues reference_values(const RunReference& r, int k) {
    return {r.frequency[std::size_t(k)], r.legacy_dissipation[std::size_t(k)]};
}

} // namespace

std::optional<int> LiveShifts::single_overtone_index(const std::string& name) {
    if (name == "fundamental")
        return 0;
    int n = 0;
    std::size_t i = 0;
    for (; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
        n = 10 * n + (name[i] - '0');
    if (i == 0 || n < 1 || n > 2 * kSlots - 1 || n % 2 == 0)
        return std::nullopt;
    return (n - 1) / 2;
}

void LiveShifts::new_run() {
    _boundary.fill(NAN);
    _newest_seen.fill(NAN);
    _warmup_over = false;
    _automatic = RunReference{};
}

void LiveShifts::reset_reference() {
    _automatic = RunReference{};
    _boundary = _newest_seen;
}

void LiveShifts::observe(const RunSnapshot& s) {
    for (int k = 0; k < kSlots; ++k)
        if (const OvertoneHistory* h = history_of(s, k))
            if (const auto i = newest_result(*h))
                _newest_seen[std::size_t(k)] = h->time[*i];
    // The warm-up's results are averages still settling; the reference comes after them.
    if (!_warmup_over && s.status.counter <= Constants::environment) {
        _boundary = _newest_seen;
        return;
    }
    _warmup_over = true;
    for (int k = 0; k < kSlots; ++k) {
        const auto slot = std::size_t(k);
        const OvertoneHistory* h = history_of(s, k);
        if (!h || !std::isnan(_automatic.frequency[slot]))
            continue;
        // The oldest result newer than the boundary: the first one after it.
        for (std::size_t i = h->frequency.size(); i-- > 0;) {
            if (!holds_result(*h, i) || h->time[i] <= _boundary[slot])
                continue;
            _automatic.frequency[slot] = h->frequency[i];
            _automatic.legacy_dissipation[slot] = at(h->dissipation, i);
            _automatic.stamp = std::max(_automatic.stamp, h->time[i]);
            break;
        }
    }
}

RunReference LiveShifts::reference(const RunSnapshot& s) const {
    return s.reference ? *s.reference : _automatic;
}

std::vector<LiveShifts::OvertoneShifts> LiveShifts::series(const RunSnapshot& s) const {
    const RunReference ref = reference(s);
    std::vector<OvertoneShifts> out;
    for (int k = 0; k < kSlots; ++k) {
        const OvertoneHistory* h = history_of(s, k);
        if (!h || std::isnan(ref.frequency[std::size_t(k)]))
            continue;
        OvertoneShifts series;
        series.n = quantities::overtone_number(k);
        const quantities::ResonanceValues base = reference_values(ref, k);
        for (std::size_t i = h->frequency.size(); i-- > 0;) {
            // A multiscan appends every overtone's latest result whenever one of them has a
            // new one: a stamp seen just before is the same result again.
            if (!holds_result(*h, i) || (!series.time.empty() && h->time[i] == series.time.back()))
                continue;
            const quantities::Shifts d =
                quantities::shifts(series.n, base, {h->frequency[i], at(h->dissipation, i)});
            series.time.push_back(h->time[i]);
            series.delta_f_over_n.push_back(d.delta_f_over_n);
            series.delta_d_ppm.push_back(d.delta_d_ppm);
        }
        if (!series.time.empty())
            out.push_back(std::move(series));
    }
    return out;
}

LiveShifts::Readout LiveShifts::readout(const RunSnapshot& s) const {
    const RunReference ref = reference(s);
    Readout r;
    std::vector<quantities::Shifts> newest;
    for (int k = 0; k < kSlots; ++k) {
        const OvertoneHistory* h = history_of(s, k);
        const auto i = h ? newest_result(*h) : std::nullopt;
        if (!i)
            continue;
        const int n = quantities::overtone_number(k);
        const double f = h->frequency[*i];
        // The lowest overtone measured tells the crystal.
        if (std::isnan(r.f0))
            r.f0 = quantities::nominal_fundamental(f / n);
        if (!std::isnan(ref.frequency[std::size_t(k)]))
            newest.push_back(
                quantities::shifts(n, reference_values(ref, k), {f, at(h->dissipation, *i)}));
    }
    if (_overtone == kFit) {
        if (!newest.empty())
            r.mass = quantities::sauerbrey_mass_fit(newest, r.f0);
    } else {
        for (const quantities::Shifts& d : newest)
            if (d.n == _overtone)
                r.mass = quantities::sauerbrey_mass(d.delta_f_over_n, r.f0);
    }
    r.thickness_nm = quantities::film_thickness_nm(r.mass, _density);
    if (newest.size() >= 2)
        r.spread = quantities::normalised_shift_spread(newest);
    return r;
}
