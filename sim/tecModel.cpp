#include "tecModel.h"

#include <algorithm>
#include <cmath>

namespace sim {

namespace {
constexpr double kMinSetPoint = 5.0;
constexpr double kMaxSetPoint = 45.0;
constexpr long kMinCycling = 10;
constexpr double kMaxSlew = 0.5;      // K per second the TEC can pump
constexpr double kPassiveTau = 240.0; // s, sensor block following the room
} // namespace

TecModel::TecModel(double ambient) : _temperature(ambient) {}

void TecModel::set_point(long milli_celsius) {
    const double celsius = milli_celsius / 1000.0;
    _out_of_range = celsius < kMinSetPoint || celsius > kMaxSetPoint;
    if (!_out_of_range)
        _set_point = celsius;
}

void TecModel::cycling_time(long value) {
    _cycling = value;
}

void TecModel::advance(double dt, double ambient) {
    if (dt <= 0.0)
        return;
    if (!_on) {
        _temperature += (ambient - _temperature) * (1.0 - std::exp(-dt / kPassiveTau));
        return;
    }
    // A stronger proportional share settles faster; the integral share removes the offset,
    // so the model settles on the set point itself.
    const double tau = std::clamp(20.0 * 500.0 / std::max(1L, _p), 2.0, 300.0);
    double step = (_set_point - _temperature) * (1.0 - std::exp(-dt / tau));
    step = std::clamp(step, -kMaxSlew * dt, kMaxSlew * dt);
    _temperature += step;
}

int TecModel::status() const {
    if (!_on)
        return 0;
    return std::fabs(_temperature - _set_point) <= kInBand ? 2 : 1;
}

int TecModel::error_register() const {
    int reg = 0;
    if (_cycling < kMinCycling)
        reg |= 1 << 3;
    if (_out_of_range)
        reg |= 1 << 13;
    return reg;
}

} // namespace sim
