#include "crystalModel.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace sim {

namespace {
constexpr double kDegPerRad = 180.0 / 3.14159265358979323846;
constexpr double kRadPerDeg = 3.14159265358979323846 / 180.0;
} // namespace

CrystalModel::CrystalModel(const CrystalConfig& config) : _config(config) {
    _f0 = config.fundamental > 0.0 ? config.fundamental : config.nominal_mhz * 1e6 * (1.0 - 1e-4);
}

std::vector<OvertoneResonance> CrystalModel::overtones(const SensorLoad& load,
                                                       double temperature) const {
    std::vector<OvertoneResonance> result;
    const double width1 = _f0 / _config.quality;
    const double thermal = _config.tempco_hz_per_k * (temperature - 25.0);
    for (int n = 1; n * _f0 <= _config.highest_frequency; n += 2) {
        const double root = std::sqrt(double(n));
        OvertoneResonance o;
        o.number = n;
        std::complex<double> shift = viscoelastic_shift(n, load);
        const bool lost = !std::isfinite(shift.real()) || !std::isfinite(shift.imag());
        if (lost)
            shift = 0.0; // an elastic film at its own resonance: no peak left to answer with
        o.frequency = n * _f0 * (1.0 + _config.anharmonic * (n - 1) / 2.0) +
                      n * (load.mass_shift + thermal) + root * load.liquid_shift + shift.real();
        const double unloaded_width = root * width1;
        // A liquid's half-bandwidth grows by as much as its frequency falls; Im Δf*_n is the
        // growth of the half-bandwidth, so the full width takes twice it.
        o.width = std::max(1.0, root * (width1 + load.width_change - 2.0 * load.liquid_shift) +
                                    2.0 * shift.imag());
        // Higher overtones couple more weakly; a peak of H dB above the feed-through
        // needs |1 + A| = 10^(H/20). Extra damping raises the motional resistance, so the
        // branch weakens as its bandwidth grows.
        const double height_db = _config.peak_db * std::pow(double(n), -0.3);
        o.amplitude =
            lost ? 0.0 : (std::pow(10.0, height_db / 20.0) - 1.0) * unloaded_width / o.width;
        o.phase = _config.branch_phase_deg * kRadPerDeg;
        result.push_back(o);
    }
    return result;
}

std::complex<double> CrystalModel::viscoelastic_shift(int n, const SensorLoad& load) const {
    std::complex<double> shift;
    if (load.medium.rho_eta > 0.0)
        shift += films::medium_shift(n, load.medium, _f0);
    if (load.film.drho_ug_cm2 > 0.0)
        shift += films::film_shift(n, load.film, load.medium, _f0);
    return shift;
}

double CrystalModel::baseline_db(double frequency) {
    const double x = frequency / 1e6 - 1.0;
    return -8.0 - 0.15 * x + 0.0009 * x * x + 0.25 * std::sin(x / 7.0);
}

double CrystalModel::baseline_deg(double frequency) {
    const double x = frequency / 1e6 - 1.0;
    return 35.0 - 0.8 * x + 0.004 * x * x;
}

Response CrystalModel::response(double frequency, const std::vector<OvertoneResonance>& overtones) {
    std::complex<double> z(1.0, 0.0);
    for (const auto& o : overtones) {
        const double detuning = 2.0 * (frequency - o.frequency) / o.width;
        const std::complex<double> rotation(std::cos(o.phase), std::sin(o.phase));
        z += o.amplitude * rotation / std::complex<double>(1.0, detuning);
    }
    return {baseline_db(frequency) + 20.0 * std::log10(std::abs(z)),
            baseline_deg(frequency) + std::arg(z) * kDegPerRad};
}

} // namespace sim
