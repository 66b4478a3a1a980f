/*
 * Generates repeatable resonance sweeps and loads the reference data that tests compare against. A
 * sweep starts as ideal decibel and degree curves, a smooth baseline plus Lorentz peaks, which are
 * turned into converter counts, given noise, rounded, and turned back. All randomness comes from
 * one Rng per sweep, drawn for magnitude and then phase at each point, so seed, noise level and
 * grid fix the result. Fixtures are text rows of a key and its values, looked up by key and
 * converted on request.
 */
#include "syntheticSweeps.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace synthetic {

namespace {

struct Peak {
    double frequency, height_db, half_width, phase_height;
};

const std::vector<Peak>& crystal_peaks(int mhz) {
    static const std::vector<Peak> five = {{4999870.0, 12.0, 700.0, 30.0},
                                           {15000230.0, 9.0, 900.0, 24.0},
                                           {25000710.0, 7.0, 1100.0, 20.0},
                                           {35001390.0, 6.0, 1300.0, 16.0},
                                           {45002210.0, 5.0, 1500.0, 12.0}};
    static const std::vector<Peak> ten = {{9999650.0, 11.0, 900.0, 28.0},
                                          {30000980.0, 8.0, 1200.0, 20.0},
                                          {50002330.0, 6.0, 1500.0, 14.0}};
    // Any value other than 5 selects the second table.
    return mhz == 5 ? five : ten;
}

// Adds noise in units of counts, rounds half up and clamps to the 12-bit range 0 to 4095. Each
// call takes one gauss() draw, even when sigma is zero.
double quantise(double ideal, Rng& rng, double sigma) {
    const double c = std::floor(ideal + sigma * rng.gauss() + 0.5);
    return std::min(std::max(c, 0.0), 4095.0);
}

double magnitude_counts(double db) {
    return (db * 0.03 + 0.9) * 2.0 / 3.3 * 4096.0;
}
double phase_counts(double deg) {
    return (deg * 0.01 + 0.9) * 1.5 / 3.3 * 4096.0;
}
// Inverse of magnitude_counts, so only the rounding between them is lost. 0 dB is 2234.18 counts;
// stored as 2234 it comes back as about -0.0024 dB. One count is about 0.0134 dB.
double magnitude_db(double c) {
    return (c * 3.3 / 4096.0 / 2.0 - 0.9) / 0.03;
}
double phase_deg(double c) {
    return (c * 3.3 / 4096.0 / 1.5 - 0.9) / 0.01;
}

double baseline_deg(double f) {
    const double u = (f - 26000000.0) / 25000000.0;
    return 12.0 + u * (-4.0 + u * 1.5);
}

// Equals 1 at fr and 0.5 at a distance of hw on either side.
double lorentz(double f, double fr, double hw) {
    const double x = (f - fr) / hw;
    return 1.0 / (1.0 + x * x);
}

constexpr double sweep_peak = 4999500.0;
constexpr double sweep_resonance = 4999637.25;
constexpr double sweep_half_width = 1200.0;

} // namespace

// The SplitMix64 generator: a counter advanced by an odd constant, then mixed. Unsigned arithmetic
// wraps by definition, so a seed gives the same sequence on every platform.
std::uint64_t Rng::next_u64() {
    _state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = _state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

// Twelve uniform values have mean 6 and variance 1, so subtracting 6 gives a nearly normal value
// within -6 to 6. It needs no logarithm or cosine, whose last bits can differ between math
// libraries.
double Rng::gauss() {
    double s = 0.0;
    for (int i = 0; i < 12; ++i)
        s += double(next_u64() >> 11) * (1.0 / 9007199254740992.0);
    return s - 6.0;
}

double baseline_db(double f) {
    // Maps 1 to 51 MHz onto -1 to 1. The curve runs from -22.5 dB through -18 at the centre to
    // -15.9.
    const double u = (f - 26000000.0) / 25000000.0;
    return -18.0 + u * (2.5 + u * (-1.2 + u * 0.8));
}

Sweep calibration_sweep(int crystal_mhz, std::uint64_t seed, double sigma) {
    Rng rng(seed);
    Sweep s;
    for (int i = 0; i < 100001; ++i) {
        const double f = 1000000.0 + 500.0 * i;
        double db = baseline_db(f);
        double deg = baseline_deg(f);
        for (const Peak& p : crystal_peaks(crystal_mhz)) {
            db += p.height_db * lorentz(f, p.frequency, p.half_width);
            deg += p.phase_height * lorentz(f, p.frequency + 150.0, p.half_width);
        }
        s.grid.push_back(f);
        // Magnitude must draw before phase; swapping the two lines would change the noise in both
        // curves for the same seed.
        s.magnitude.push_back(magnitude_db(quantise(magnitude_counts(db), rng, sigma)));
        s.phase.push_back(phase_deg(quantise(phase_counts(deg), rng, sigma)));
    }
    return s;
}

Sweep measurement_sweep(std::uint64_t seed, double sigma, int samples) {
    Rng rng(seed);
    const double start = sweep_peak - 12000.0;
    const double stop = sweep_peak + 6000.0;
    // Needs at least two samples, since one would divide by zero. With 18001 samples the 18000 Hz
    // span gives a 1 Hz step, and the resonance at 4999637.25 falls between two grid points.
    const double step = (stop - start) / (samples - 1);
    Sweep s;
    for (int j = 0; j < samples; ++j) {
        const double f = j * step + start;
        const double db =
            baseline_db(f) + 0.15 + 6.0 * lorentz(f, sweep_resonance, sweep_half_width);
        const double deg =
            baseline_deg(f) + 25.0 * lorentz(f, sweep_resonance + 90.0, sweep_half_width);
        s.grid.push_back(f);
        s.magnitude.push_back(magnitude_db(quantise(magnitude_counts(db), rng, sigma)));
        s.phase.push_back(phase_deg(quantise(phase_counts(deg), rng, sigma)));
    }
    return s;
}

std::uint64_t checksum(const std::vector<double>& values) {
    std::uint64_t h = 0;
    for (double v : values)
        h = h * 1000003ULL + std::uint64_t(std::int64_t(std::nearbyint(v * 1e9)));
    return h;
}

std::vector<double> Fixture::operator[](const std::string& key) const {
    // The first row with the key wins. A key without values gives an empty vector, and an unknown
    // key throws.
    for (const auto& row : rows)
        if (row.first == key) {
            std::vector<double> out;
            for (const std::string& v : row.second)
                out.push_back(std::stod(v));
            return out;
        }
    throw std::runtime_error("fixture has no key " + key);
}

std::string Fixture::text(const std::string& key) const {
    for (const auto& row : rows)
        if (row.first == key)
            return row.second.at(0);
    throw std::runtime_error("fixture has no key " + key);
}

Fixture load_fixture(const std::string& name) {
    std::ifstream in(std::string(ANALYSIS_FIXTURE_DIR) + "/" + name);
    if (!in)
        throw std::runtime_error("cannot open fixture " + name);
    Fixture f;
    std::string line;
    while (std::getline(in, line)) {
        // A comment needs its # in the first column; after leading spaces it would be read as a
        // key.
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream words(line);
        std::string key, v;
        words >> key;
        std::vector<std::string> values;
        while (words >> v)
            values.push_back(v);
        f.rows.emplace_back(key, values);
    }
    return f;
}

} // namespace synthetic
