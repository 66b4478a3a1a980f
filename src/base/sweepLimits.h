#pragma once

#include <cmath>
#include <optional>
#include <string>

// What a sweep of this instrument can be, wherever one comes from: a reply on the port, a
// stored sweep file, an archive. Anything outside is a fault of its source, refused with the
// reason before a buffer is sized from it or a number is written from it.
namespace sweep_limits {

// The widest sweep the instrument makes: the calibration, 1 to 51 MHz in steps of 500 Hz.
inline constexpr int kMaxPoints = 100001;
inline constexpr int kMinPoints = 2;
inline constexpr double kMaxSpanHz = 50e6;
// Every frequency the converter chain can synthesise lies below this.
inline constexpr double kMaxFrequencyHz = 200e6;

// Readings are 12-bit converter counts.
inline constexpr int kMaxCount = 4095;

// The fundamental and the odd overtones up to the 9th.
inline constexpr int kMaxOvertone = 9;

// Crystals this instrument can drive: a nominal fundamental outside is no crystal of its.
inline constexpr double kMinNominalHz = 1e6;
inline constexpr double kMaxNominalHz = 100e6;

// A sensor reading outside this span is no temperature a thermoelectric cell can reach.
inline constexpr double kMinTemperatureC = -100.0;
inline constexpr double kMaxTemperatureC = 250.0;

inline bool points_fit(long long points) {
    return points >= kMinPoints && points <= kMaxPoints;
}

inline bool count_fits(double counts) {
    return std::isfinite(counts) && counts >= 0 && counts <= kMaxCount;
}

inline bool overtone_fits(long long n) {
    return n >= 1 && n <= kMaxOvertone && n % 2 == 1;
}

// A sweep from `start` to `stop`, both finite, inside (0, kMaxFrequencyHz] and at most
// kMaxSpanHz apart.
inline bool span_fits(double start, double stop) {
    return std::isfinite(start) && std::isfinite(stop) && start > 0 && stop > 0 &&
           start <= kMaxFrequencyHz && stop <= kMaxFrequencyHz &&
           std::fabs(stop - start) <= kMaxSpanHz;
}

inline bool nominal_fits(double hz) {
    return std::isfinite(hz) && hz >= kMinNominalHz && hz <= kMaxNominalHz;
}

inline bool temperature_fits(double celsius) {
    return std::isfinite(celsius) && celsius >= kMinTemperatureC && celsius <= kMaxTemperatureC;
}

// Why `points` readings or a sweep from `start` to `stop` Hz is none the instrument makes, in
// words for a message: "100002 readings, where a sweep has 2 to 100001"; nothing when it is.
std::optional<std::string> points_fault(long long points);
std::optional<std::string> span_fault(double start, double stop);

} // namespace sweep_limits
