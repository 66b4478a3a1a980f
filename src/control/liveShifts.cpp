/*
 * Stores the fitted sweeps of each overtone and turns them into shifts against a reference. On
 * each tick observe keeps the snapshot's new fits, takes an overtone's automatic reference from
 * its first good fit after the warm-up, and then brings _in_use up to date. Drawings read through
 * shifts_from, which goes by _in_use, and start again when _revision moves; series and readout
 * work out the reference from the snapshot they are given. NaN marks what is missing: a failed
 * sweep, an overtone without a reference, a result that cannot be given.
 */
#include "control/liveShifts.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "analysis/quantities.h"

namespace {

constexpr int kSlots = int(run::kOvertoneSlots);

bool fitted(const run::SweepFit& fit) {
    return fit.ok && std::isfinite(fit.frequency) && fit.frequency > 0 && std::isfinite(fit.gamma);
}

// The overtone index a fit belongs to in this run: a single measurement's fits are of its own
// overtone (0 says so), a multiscan's name theirs.
std::optional<int> slot_of(const run::SweepFit& fit, const RunSnapshot& s) {
    const bool single = s.source == SourceType::serial;
    const std::optional<int> own =
        single ? LiveShifts::single_overtone_index(s.overtone_name) : std::nullopt;
    std::optional<int> k;
    if (fit.overtone == 0)
        k = own;
    else if (fit.overtone > 0 && fit.overtone < 2 * kSlots && fit.overtone % 2 == 1)
        k = (fit.overtone - 1) / 2;
    // A single measurement shows one overtone, so a fit that names another is dropped: overtone 5
    // gives index 2, which passes only if the run's name gives 2 as well.
    if (single && k != own)
        return std::nullopt;
    return k;
}

// NaN counts as equal to NaN here. With plain ==, a reference lacking one overtone would differ
// from itself, and use_reference would raise _revision on every tick.
bool same(double a, double b) {
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool same_fitted(const RunReference& a, const RunReference& b) {
    for (std::size_t k = 0; k < run::kOvertoneSlots; ++k)
        if (!same(a.fit_frequency[k], b.fit_frequency[k]) || !same(a.fit_gamma[k], b.fit_gamma[k]))
            return false;
    return true;
}

double dissipation_ppm(double frequency, double gamma) {
    return 2 * gamma / frequency * 1e6;
}

} // namespace

std::optional<int> LiveShifts::single_overtone_index(const std::string& name) {
    if (name == "fundamental")
        return 0;
    int n = 0;
    std::size_t i = 0;
    for (; i < name.size() && std::isdigit(static_cast<unsigned char>(name[i])); ++i)
        n = 10 * n + (name[i] - '0');
    // Only odd numbers up to 2 * kSlots - 1 have a slot: "3th Overtone" reads as 3 and gives 1,
    // while a name that starts with 2, or with no digit, gives none.
    if (i == 0 || n < 1 || n > 2 * kSlots - 1 || n % 2 == 0)
        return std::nullopt;
    return (n - 1) / 2;
}

void LiveShifts::new_run() {
    reset_reference();
    // A comparison with NaN is false, so the first fit of the new run passes the stamp check in
    // observe whatever its stamp.
    _newest_stamp.fill(NAN);
    _newest_ok.fill(std::nullopt);
    _warmup_over = false;
}

// The stamps in _newest_stamp stay, so fits already seen are not stored again and the next
// automatic reference has to come from a newer sweep. _newest_ok stays too, which lets readout
// still give f0.
void LiveShifts::reset_reference() {
    _automatic = RunReference{};
    for (Kept& kept : _kept)
        kept = Kept{};
    ++_revision;
}

void LiveShifts::keep(int k, const run::SweepFit& fit) {
    Kept& kept = _kept[std::size_t(k)];
    const bool ok = fitted(fit);
    kept.time.push_back(fit.stamp);
    kept.frequency.push_back(ok ? fit.frequency : NAN);
    kept.gamma.push_back(ok ? fit.gamma : NAN);
    kept.frequency_sd.push_back(ok ? fit.frequency_sd : NAN);
    kept.gamma_sd.push_back(ok ? fit.gamma_sd : NAN);
    // The oldest go a quarter at a time, so that drawings start again only now and then.
    if (kept.time.size() > kKept + kKept / 4) {
        // Were kKept 1000, the entry that makes 1251 would send off the oldest 251. All five
        // columns lose the same front part, or index i would no longer mean one sweep.
        const auto excess = std::ptrdiff_t(kept.time.size() - kKept);
        for (std::vector<double>* v :
             {&kept.time, &kept.frequency, &kept.gamma, &kept.frequency_sd, &kept.gamma_sd})
            v->erase(v->begin(), v->begin() + excess);
        ++_revision;
    }
}

void LiveShifts::observe(const RunSnapshot& s) {
    // The warm-up's sweeps are drawn, but the reference comes after them, as for the CSV.
    if (s.status.counter > Constants::environment)
        _warmup_over = true;
    for (const run::SweepFit& fit : s.sweep_fits) {
        const std::optional<int> k = slot_of(fit, s);
        if (!k)
            continue;
        const auto slot = std::size_t(*k);
        if (fit.stamp <= _newest_stamp[slot])
            continue;
        // The stamp moves on for failed fits as well, so a snapshot observed twice adds neither a
        // value nor a gap twice.
        _newest_stamp[slot] = fit.stamp;
        keep(*k, fit);
        if (!fitted(fit))
            continue;
        _newest_ok[slot] = fit;
        if (_warmup_over && std::isnan(_automatic.fit_frequency[slot])) {
            _automatic.frequency[slot] = fit.threshold_frequency;
            _automatic.legacy_dissipation[slot] = fit.threshold_width / 1e6;
            _automatic.fit_frequency[slot] = fit.frequency;
            _automatic.fit_gamma[slot] = fit.gamma;
            _automatic.stamp = std::max(_automatic.stamp, fit.stamp);
        }
    }
    use_reference(s);
}

void LiveShifts::use_reference(const RunSnapshot& s) {
    const RunReference now = reference(s);
    // Only the fitted values are compared, since shifts reads nothing else of _in_use; a change in
    // the other fields does not make drawings start again.
    if (same_fitted(now, _in_use))
        return;
    _in_use = now;
    ++_revision;
}

RunReference LiveShifts::reference(const RunSnapshot& s) const {
    return s.reference ? *s.reference : _automatic;
}

LiveShifts::OvertoneShifts LiveShifts::shifts(int k, const RunReference& ref, std::size_t from,
                                              int mean_of) const {
    const auto slot = std::size_t(k);
    OvertoneShifts out;
    out.n = quantities::overtone_number(k);
    const double f_ref = ref.fit_frequency[slot], gamma_ref = ref.fit_gamma[slot];
    if (std::isnan(f_ref) || std::isnan(gamma_ref))
        return out;
    const double d_ref = dissipation_ppm(f_ref, gamma_ref);
    const Kept& kept = _kept[slot];
    const std::size_t window = std::size_t(std::max(1, mean_of));
    // The mean may reach back before `from`, so a piece drawn later joins the earlier one. With a
    // window of 3, sweep 5 averages sweeps 3 to 5, and sweep 1 only 0 and 1.
    for (std::size_t i = from; i < kept.time.size(); ++i) {
        out.time.push_back(kept.time[i]);
        double f = 0, gamma = 0, d = 0;
        int count = 0;
        // A failed sweep is a gap even when its neighbours would give a mean.
        if (!std::isnan(kept.frequency[i]))
            for (std::size_t j = i + 1 - std::min(window, i + 1); j <= i; ++j) {
                if (std::isnan(kept.frequency[j]))
                    continue;
                f += kept.frequency[j];
                gamma += kept.gamma[j];
                d += dissipation_ppm(kept.frequency[j], kept.gamma[j]);
                ++count;
            }
        if (count == 0) {
            out.delta_f_over_n.push_back(NAN);
            out.delta_d_ppm.push_back(NAN);
            out.delta_gamma.push_back(NAN);
            continue;
        }
        out.delta_f_over_n.push_back((f / count - f_ref) / out.n);
        out.delta_d_ppm.push_back(d / count - d_ref);
        out.delta_gamma.push_back(gamma / count - gamma_ref);
    }
    return out;
}

LiveShifts::OvertoneShifts LiveShifts::shifts_from(int k, std::size_t from, int mean_of) const {
    return shifts(k, _in_use, from, mean_of);
}

std::vector<LiveShifts::OvertoneShifts> LiveShifts::series(const RunSnapshot& s) const {
    const RunReference ref = reference(s);
    std::vector<OvertoneShifts> out;
    for (int k = 0; k < kSlots; ++k) {
        OvertoneShifts series = shifts(k, ref, 0, 1);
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
        const auto slot = std::size_t(k);
        // The last good fit counts here however many sweeps have failed since; film has its own
        // limit on age.
        if (!_newest_ok[slot])
            continue;
        const run::SweepFit& fit = *_newest_ok[slot];
        const int n = quantities::overtone_number(k);
        // The lowest overtone measured tells the crystal.
        if (std::isnan(r.f0))
            r.f0 = quantities::nominal_fundamental(fit.frequency / n);
        const double f_ref = ref.fit_frequency[slot], gamma_ref = ref.fit_gamma[slot];
        if (std::isnan(f_ref) || std::isnan(gamma_ref))
            continue;
        quantities::Shifts d;
        d.n = n;
        d.delta_f = fit.frequency - f_ref;
        d.delta_f_over_n = d.delta_f / n;
        d.delta_gamma = fit.gamma - gamma_ref;
        d.delta_d_ppm =
            dissipation_ppm(fit.frequency, fit.gamma) - dissipation_ppm(f_ref, gamma_ref);
        newest.push_back(d);
    }
    if (_overtone == kFit) {
        if (!newest.empty())
            r.mass = quantities::sauerbrey_mass_fit(newest, r.f0);
    } else {
        // If the chosen overtone has no good fit or no reference, nothing matches and the mass
        // stays NaN.
        for (const quantities::Shifts& d : newest)
            if (d.n == _overtone)
                r.mass = quantities::sauerbrey_mass(d.delta_f_over_n, r.f0);
    }
    r.thickness_nm = quantities::film_thickness_nm(r.mass, _density);
    if (newest.size() >= 2)
        r.spread = quantities::normalised_shift_spread(newest);
    r.film = film(ref, r.f0);
    return r;
}

void LiveShifts::fill_fitted(RunReference& reference) const {
    for (std::size_t k = 0; k < run::kOvertoneSlots; ++k)
        if (_newest_ok[k]) {
            reference.fit_frequency[k] = _newest_ok[k]->frequency;
            reference.fit_gamma[k] = _newest_ok[k]->gamma;
        }
}
