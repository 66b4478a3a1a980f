// Precision of the resonance frequency, grid against continuous peak position, on the
// simulator's sweep model: a 5 MHz crystal with a fixed resonance, the simulator's magnitude
// noise and the converter's 12-bit counts, analysed by the acquisition's per-sweep chain.
//
//   bench_peak_position [N_SWEEPS [REPEATS]]   (defaults 200 1)
//
// For the 3rd and 9th overtones it prints, per method, the standard deviation and the bias
// (mean minus the true resonance) of single sweeps and of means of 10 consecutive sweeps,
// pooled over REPEATS runs of N_SWEEPS sweeps with their own noise, and the analysis time.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "analysis/polyfit.h"
#include "analysis/sweepAnalysis.h"
#include "base/constants.h"
#include "common/sweepPlanning.h"
#include "crystalModel.h"
#include "device/replyDecoder.h"
#include "options.h"
#include "protocol.h"

namespace {

using analysis::PeakMethod;

// What the host reads back from one simulated sweep point: the model's magnitude plus the
// simulator's noise, through the converter's counts.
class SweepSource {
public:
    SweepSource(std::vector<sim::OvertoneResonance> overtones, std::uint64_t seed)
        : _overtones(std::move(overtones)), _rng(seed) {}

    std::vector<double> magnitude(const std::vector<double>& grid) {
        std::vector<double> out(grid.size());
        for (std::size_t i = 0; i < grid.size(); ++i) {
            const double db = sim::CrystalModel::response(grid[i], _overtones).magnitude_db +
                              _noise_db * _gauss(_rng);
            out[i] = reply_decoder::magnitude_db(double(sim::magnitude_count(db)));
        }
        return out;
    }

private:
    std::vector<sim::OvertoneResonance> _overtones;
    std::mt19937_64 _rng;
    std::normal_distribution<double> _gauss{0.0, 1.0};
    double _noise_db = sim::Options{}.noise_db;
};

struct Moments {
    double sum = 0, sum_sq = 0;
    long n = 0;
    void add(double v) {
        sum += v;
        sum_sq += v * v;
        ++n;
    }
    double mean() const { return n ? sum / double(n) : NAN; }
    double sd() const {
        if (n < 2)
            return NAN;
        const double m = mean();
        return std::sqrt(std::max(0.0, (sum_sq - double(n) * m * m) / double(n - 1)));
    }
};

struct MethodFigures {
    Moments single, averaged;
    double seconds = 0;
    long analyses = 0;
};

} // namespace

int main(int argc, char** argv) {
    const long sweeps = argc > 1 ? std::atol(argv[1]) : 200;
    const long repeats = argc > 2 ? std::atol(argv[2]) : 1;
    if (sweeps < 10 || repeats < 1) {
        std::fprintf(stderr, "usage: bench_peak_position [N_SWEEPS >= 10 [REPEATS >= 1]]\n");
        return 2;
    }
    constexpr int kAveraged = 10;

    // A 5 MHz crystal: its 9th overtone lies within the instrument's range.
    sim::CrystalConfig config;
    config.nominal_mhz = 5;
    const sim::CrystalModel crystal(config);
    const std::vector<sim::OvertoneResonance> overtones = crystal.overtones({}, 25.0);
    std::vector<double> peaks;
    for (const sim::OvertoneResonance& o : overtones)
        peaks.push_back(o.frequency);

    // The baseline of a calibration sweep over the whole range, as a run starts from.
    std::vector<double> cal_grid;
    for (double f = Constants::calibration_frequency_start;
         f <= Constants::calibration_frequency_stop; f += Constants::calibration_fStep)
        cal_grid.push_back(f);
    const std::vector<double> coeffs =
        analysis::baseline_coeffs(cal_grid, SweepSource(overtones, 1).magnitude(cal_grid));

    std::printf("%ld sweeps x %ld repeats per overtone, noise %.3g dB, means of %d sweeps\n",
                sweeps, repeats, sim::Options{}.noise_db, kAveraged);
    std::printf("%-9s %-11s %12s %12s %12s %12s %10s\n", "overtone", "method", "SD/sweep Hz",
                "bias Hz", "SD/avg10 Hz", "bias avg10", "ms/sweep");
    for (const int index : {1, 4}) {
        const sim::OvertoneResonance& o = overtones[std::size_t(index)];
        // The window sits on the whole-hertz resonance, as tracking places it.
        std::vector<double> placed = peaks;
        for (double& p : placed)
            p = std::trunc(p);
        const auto plan = sweep_planning::plan_overtone(placed, index,
                                                        Constants::argument_default_samples, "sim");
        if (!plan) {
            std::fprintf(stderr, "%s\n", plan.error().c_str());
            return 1;
        }
        MethodFigures figures[2];
        for (long r = 0; r < repeats; ++r) {
            SweepSource source(overtones, std::uint64_t(1000 * index + r + 2));
            std::vector<double> block[2];
            for (long k = 0; k < sweeps; ++k) {
                const std::vector<double> magnitude = source.magnitude(plan->grid);
                for (const PeakMethod method : {PeakMethod::grid, PeakMethod::continuous}) {
                    MethodFigures& f = figures[int(method)];
                    const auto began = std::chrono::steady_clock::now();
                    const analysis::SweepAnalysis a = analysis::analyse_sweep(
                        coeffs, plan->grid, int(plan->grid.size()), magnitude, plan->sg_window,
                        plan->spline_points, plan->spline_factor, index, Constants::THRESHOLD_DB,
                        {method, analysis::FitModel::none});
                    f.seconds +=
                        std::chrono::duration<double>(std::chrono::steady_clock::now() - began)
                            .count();
                    ++f.analyses;
                    const double error = a.parameters.resonance_frequency - o.frequency;
                    f.single.add(error);
                    std::vector<double>& b = block[int(method)];
                    b.push_back(error);
                    if (b.size() == kAveraged) {
                        double sum = 0;
                        for (double e : b)
                            sum += e;
                        f.averaged.add(sum / kAveraged);
                        b.clear();
                    }
                }
            }
        }
        for (const PeakMethod method : {PeakMethod::grid, PeakMethod::continuous}) {
            const MethodFigures& f = figures[int(method)];
            std::printf("%-9s %-11s %12.3f %+12.3f %12.3f %+12.3f %10.2f\n",
                        o.number == 3 ? "3rd" : "9th", analysis::peak_method_name(method),
                        f.single.sd(), f.single.mean(), f.averaged.sd(), f.averaged.mean(),
                        1000.0 * f.seconds / double(f.analyses));
        }
    }
    return 0;
}
