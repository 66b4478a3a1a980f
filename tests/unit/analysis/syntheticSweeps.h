#pragma once

#include <cstdint>
#include <string>
#include <vector>

// C++ twin of tests/fixtures/analysis/synthetic.py: the same seeds give the same doubles,
// so the fixtures store seeds, digests and reference results instead of the sweeps.
namespace synthetic {

class Rng {
public:
    explicit Rng(std::uint64_t seed) : _state(seed) {}
    std::uint64_t next_u64();
    double gauss(); // Irwin-Hall sum of twelve uniforms, minus 6
private:
    std::uint64_t _state;
};

struct Sweep {
    std::vector<double> grid, magnitude, phase;
};

double baseline_db(double f);
Sweep calibration_sweep(int crystal_mhz, std::uint64_t seed, double sigma = 1.0);
Sweep measurement_sweep(std::uint64_t seed, double sigma, int samples = 18001);
std::uint64_t checksum(const std::vector<double>& values);

// Key-value fixture file: "key v1 v2 ..." per line, '#' comments.
struct Fixture {
    std::vector<double> operator[](const std::string& key) const;
    double scalar(const std::string& key) const { return (*this)[key].at(0); }
    std::string text(const std::string& key) const; // the raw first value
    std::vector<std::pair<std::string, std::vector<std::string>>> rows;
};
Fixture load_fixture(const std::string& name); // from the analysis fixture folder

} // namespace synthetic
