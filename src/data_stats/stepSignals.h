#pragma once

#include <cstddef>
#include <vector>

#include "data_stats/resonanceSeries.h"

// The signals the step finder reads: for each overtone n, Δf_n/n's absolute counterpart f_n/n
// (Hz) and the dissipation D_n (10^-6), each with its per-sweep noise, and the means of any
// time window in constant time. A failed fit is a gap: its sample is left out. No Qt.
namespace step_signals {

enum class SignalKind { kFrequencyOverN, kDissipation };

// One window's samples: how many, their mean and standard deviation.
struct WindowStats {
    std::size_t count = 0;
    double mean = 0;
    double sd = 0;
};

class Channel {
public:
    // Samples in time order (NaN neither in time nor value). The noise is estimated from them.
    Channel(int n, SignalKind quantity, std::vector<double> time_s, std::vector<double> values);

    int n() const { return _n; }
    SignalKind quantity() const { return _quantity; }
    const std::vector<double>& time_s() const { return _time_s; }
    const std::vector<double>& values() const { return _values; }
    // The per-sweep noise SD: the median absolute deviation of the first differences, scaled
    // to a normal SD and divided by √2. Differences shrug off steps and slow drift alike, which
    // the scatter around a mean does not; never below a floor, so noise-free data still scale.
    double noise() const { return _noise; }
    // The samples with begin ≤ t < end.
    WindowStats window(double begin, double end) const;

private:
    int _n;
    SignalKind _quantity;
    std::vector<double> _time_s, _values;
    // Sums of (value - _offset) and of its square before each sample, for windows in O(log n).
    std::vector<long double> _sum, _sum_squares;
    double _offset = 0;
    double _noise = 0;
};

// A sample that stands more than this many noise SDs off the median of its seven neighbours
// is an outlier (a fit gone wrong), left out as a gap (a Hampel identifier).
inline constexpr double kOutlierNoiseSDs = 5;

// f_n/n and D_n of every overtone with samples, outliers left out. D_n is 2Γ_n/f_n from the
// fit and W_n/f_n from the threshold chain (its 0.3-dB width, which is not the resonance's).
std::vector<Channel> channels_of(const resonance_series::Series& series);

} // namespace step_signals
