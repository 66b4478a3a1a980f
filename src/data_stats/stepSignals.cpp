#include "data_stats/stepSignals.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace step_signals {

namespace {

// The median absolute deviation of normal data times this is their SD.
constexpr double kMadToSd = 1.4826;
// Noise-free data (hand-made series) would give a zero noise and divide by it.
constexpr double kNoiseFloor = 1e-6;
// Neighbours on each side that the outlier test compares a sample with.
constexpr std::size_t kOutlierHalfWindow = 3;

double median(std::vector<double> v) {
    if (v.empty())
        return std::nan("");
    const auto middle = v.begin() + std::ptrdiff_t(v.size() / 2);
    std::nth_element(v.begin(), middle, v.end());
    if (v.size() % 2)
        return *middle;
    return 0.5 * (*middle + *std::max_element(v.begin(), middle));
}

// Per-sweep SD from the first differences: a difference of two independent samples has √2
// times their SD; steps and drift only move a few differences or their centre.
double noise_sd(const std::vector<double>& values) {
    if (values.size() < 3)
        return kNoiseFloor;
    std::vector<double> differences(values.size() - 1);
    for (std::size_t i = 0; i + 1 < values.size(); ++i)
        differences[i] = values[i + 1] - values[i];
    const double centre = median(differences);
    std::vector<double> deviations(differences.size());
    for (std::size_t i = 0; i < differences.size(); ++i)
        deviations[i] = std::abs(differences[i] - centre);
    double sd = kMadToSd * median(deviations) / std::sqrt(2.0);
    if (!(sd > 0)) // more than half the differences equal: fall back on their RMS
        sd = std::sqrt(
            std::inner_product(deviations.begin(), deviations.end(), deviations.begin(), 0.0) /
            double(deviations.size()) / 2);
    return std::max(sd, kNoiseFloor);
}

struct Samples {
    std::vector<double> time_s, values;
};

// The samples without those far from the median of their neighbourhood.
Samples without_outliers(const Samples& in) {
    const double limit = kOutlierNoiseSDs * noise_sd(in.values);
    Samples out;
    const std::size_t count = in.values.size();
    std::vector<double> near;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t first = i > kOutlierHalfWindow ? i - kOutlierHalfWindow : 0;
        const std::size_t last = std::min(count, i + kOutlierHalfWindow + 1);
        near.assign(in.values.begin() + std::ptrdiff_t(first),
                    in.values.begin() + std::ptrdiff_t(last));
        if (std::abs(in.values[i] - median(near)) > limit)
            continue;
        out.time_s.push_back(in.time_s[i]);
        out.values.push_back(in.values[i]);
    }
    return out;
}

// One overtone's samples of a quantity in time order, gaps left out.
Samples samples_of(const resonance_series::Overtone& overtone, SignalKind quantity,
                   resonance_series::Source source) {
    std::vector<std::size_t> order(overtone.time_s.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&overtone](std::size_t a, std::size_t b) {
        return overtone.time_s[a] < overtone.time_s[b];
    });
    // The fit's width is the half-bandwidth Γ_n, the threshold chain's a full width.
    const double full_width_per_width = source == resonance_series::Source::kFit ? 2 : 1;
    Samples s;
    for (const std::size_t i : order) {
        const double f = overtone.frequency[i];
        const double value = quantity == SignalKind::kFrequencyOverN
                                 ? f / overtone.n
                                 : full_width_per_width * overtone.width[i] / f * 1e6;
        if (std::isfinite(overtone.time_s[i]) && std::isfinite(value)) {
            s.time_s.push_back(overtone.time_s[i]);
            s.values.push_back(value);
        }
    }
    return s;
}

} // namespace

Channel::Channel(int n, SignalKind quantity, std::vector<double> time_s, std::vector<double> values)
    : _n(n), _quantity(quantity), _time_s(std::move(time_s)), _values(std::move(values)) {
    _noise = noise_sd(_values);
    // Sums of values near zero keep their precision however long the run.
    _offset = _values.empty() ? 0 : _values.front();
    _sum.assign(_values.size() + 1, 0);
    _sum_squares.assign(_values.size() + 1, 0);
    for (std::size_t i = 0; i < _values.size(); ++i) {
        const long double v = _values[i] - _offset;
        _sum[i + 1] = _sum[i] + v;
        _sum_squares[i + 1] = _sum_squares[i] + v * v;
    }
}

WindowStats Channel::window(double begin, double end) const {
    const auto first =
        std::size_t(std::lower_bound(_time_s.begin(), _time_s.end(), begin) - _time_s.begin());
    const auto last =
        std::size_t(std::lower_bound(_time_s.begin(), _time_s.end(), end) - _time_s.begin());
    WindowStats w;
    if (last <= first)
        return w;
    w.count = last - first;
    const long double count = w.count;
    const long double mean = (_sum[last] - _sum[first]) / count;
    w.mean = double(mean) + _offset;
    if (w.count > 1) {
        const long double squares = _sum_squares[last] - _sum_squares[first] - count * mean * mean;
        w.sd = double(std::sqrt(std::max<long double>(0, squares / (count - 1))));
    }
    return w;
}

std::vector<Channel> channels_of(const resonance_series::Series& series) {
    std::vector<Channel> channels;
    for (const auto& overtone : series.overtones)
        for (const SignalKind q : {SignalKind::kFrequencyOverN, SignalKind::kDissipation}) {
            Samples kept = without_outliers(samples_of(overtone, q, series.source));
            if (!kept.values.empty())
                channels.emplace_back(overtone.n, q, std::move(kept.time_s),
                                      std::move(kept.values));
        }
    return channels;
}

} // namespace step_signals
