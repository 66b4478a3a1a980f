// How well the resonance fit and the threshold chain find the centre and half-bandwidth of the
// simulator's resonances, beside the Cramér–Rao bound of the sweep, and whether fitting the
// phase as well would help.
//
//   fitAccuracy [SWEEPS_PER_CASE [JOINT_SWEEPS]]   (defaults 500 and 100)
//
// Cases: a 5 MHz crystal as velmora-sim models it (Q 8000, 5 dB·n^-0.3 peaks) in air and in
// water (the simulator's liquid: the fundamental's full width 1428 Hz wider, overtone widths
// ∝ √n, the branch weaker) × n = 1, 3, 9 × a symmetric branch and one 30° out of phase. Each sweep
// is the instrument's window (12 kHz below, 6 kHz above the whole-hertz centre, 18001 points),
// 0.02 dB and 0.1° of Gaussian noise and the converter's 12-bit counts, with the calibration
// baseline taken off exactly. Prints markdown tables.
#include <Eigen/Dense>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "analysis/resonanceFit.h"
#include "analysis/resonanceModel.h"
#include "analysis/sweepAnalysis.h"
#include "base/constants.h"
#include "common/sweepPlanning.h"
#include "crystalModel.h"
#include "device/replyDecoder.h"
#include "options.h"
#include "protocol.h"

namespace {

using Complex = std::complex<double>;
constexpr double kPi = 3.14159265358979323846;
constexpr double kDegPerRad = 180.0 / kPi;
constexpr double kDbPerLnAmplitude = 20.0 / 2.302585092994045684;

struct Truth {
    double f0, w, strength, phase_rad;
};

// The branch beside a feed-through of 1: z = 1 + A·e^{jθ}/(1 + jx).
Complex response(const Truth& t, double f) {
    const double x = 2.0 * (f - t.f0) / t.w;
    return 1.0 + t.strength * std::polar(1.0, t.phase_rad) / Complex(1.0, x);
}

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
        return n > 1 ? std::sqrt(std::max(0.0, (sum_sq - sum * sum / double(n)) / double(n - 1)))
                     : NAN;
    }
};

// One sweep as the host reads it, baseline taken off: magnitude in dB, phase in degrees.
struct Sweep {
    std::vector<double> magnitude, phase;
};

class SweepSource {
public:
    SweepSource(const Truth& truth, std::uint64_t seed) : _truth(truth), _rng(seed) {}

    Sweep next(const std::vector<double>& grid) {
        Sweep s;
        s.magnitude.resize(grid.size());
        s.phase.resize(grid.size());
        for (std::size_t i = 0; i < grid.size(); ++i) {
            const double f = grid[i];
            const Complex z = response(_truth, f);
            const double db = sim::CrystalModel::baseline_db(f) + 20.0 * std::log10(std::abs(z)) +
                              _noise.noise_db * _gauss(_rng);
            const double deg = sim::CrystalModel::baseline_deg(f) + std::arg(z) * kDegPerRad +
                               _noise.noise_deg * _gauss(_rng);
            s.magnitude[i] = reply_decoder::magnitude_db(double(sim::magnitude_count(db))) -
                             sim::CrystalModel::baseline_db(f);
            s.phase[i] = reply_decoder::phase_deg(double(sim::phase_count(deg))) -
                         sim::CrystalModel::baseline_deg(f);
        }
        return s;
    }

private:
    Truth _truth;
    std::mt19937_64 _rng;
    std::normal_distribution<double> _gauss{0.0, 1.0};
    sim::Options _noise;
};

// Noise per point: the Gaussian noise and the rounding to whole counts after it.
double effective_sigma(double sigma, double count_step) {
    return std::sqrt(sigma * sigma + count_step * count_step / 12.0);
}

// The joint model of magnitude and phase: 20·log10|h| + g0 + g1·u and arg h + φ0 + φ1·u with
// h = 1 + A·e^{jθ}/(1 + jx); parameters f0 − f_ref and w (Hz), A, θ, g0, g1, φ0, φ1 (u is the
// frequency relative to f_ref in kHz). Each row is divided by its noise.
constexpr int kJoint = 8;
using JointVector = Eigen::Matrix<double, kJoint, 1>;
using JointMatrix = Eigen::Matrix<double, kJoint, kJoint>;

struct JointRows {
    double magnitude_residual, phase_residual;
    JointVector magnitude_row, phase_row;
};

JointRows joint_rows(const JointVector& p, double f_ref, double f, double measured_db,
                     double measured_deg, double sigma_db, double sigma_deg) {
    const double u = (f - f_ref) / 1000.0;
    const double x = 2.0 * (f - f_ref - p[0]) / p[1];
    const Complex q = p[2] * std::polar(1.0, p[3]) / Complex(1.0, x);
    const Complex h = 1.0 + q;
    const Complex dq_dx = -Complex(0, 1) * q / Complex(1.0, x);
    const Complex d[4] = {dq_dx * (-2.0 / p[1]) / h, dq_dx * (-x / p[1]) / h, q / p[2] / h,
                          Complex(0, 1) * q / h};
    JointRows r;
    r.magnitude_residual =
        (kDbPerLnAmplitude * std::log(std::abs(h)) + p[4] + p[5] * u - measured_db) / sigma_db;
    r.phase_residual = (std::arg(h) * kDegPerRad + p[6] + p[7] * u - measured_deg) / sigma_deg;
    r.magnitude_row.setZero();
    r.phase_row.setZero();
    for (int k = 0; k < 4; ++k) {
        r.magnitude_row[k] = kDbPerLnAmplitude * d[k].real() / sigma_db;
        r.phase_row[k] = kDegPerRad * d[k].imag() / sigma_deg;
    }
    r.magnitude_row[4] = 1.0 / sigma_db;
    r.magnitude_row[5] = u / sigma_db;
    r.phase_row[6] = 1.0 / sigma_deg;
    r.phase_row[7] = u / sigma_deg;
    return r;
}

struct JointSums {
    JointMatrix jtj = JointMatrix::Zero();
    JointVector jtr = JointVector::Zero();
    double cost = 0;
};

JointSums joint_sums(const JointVector& p, double f_ref, const std::vector<double>& grid,
                     const Sweep& s, double sigma_db, double sigma_deg) {
    JointSums sums;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const JointRows r =
            joint_rows(p, f_ref, grid[i], s.magnitude[i], s.phase[i], sigma_db, sigma_deg);
        sums.jtj.selfadjointView<Eigen::Lower>().rankUpdate(r.magnitude_row);
        sums.jtj.selfadjointView<Eigen::Lower>().rankUpdate(r.phase_row);
        sums.jtr += r.magnitude_row * r.magnitude_residual + r.phase_row * r.phase_residual;
        sums.cost +=
            r.magnitude_residual * r.magnitude_residual + r.phase_residual * r.phase_residual;
    }
    sums.jtj = JointMatrix(sums.jtj.selfadjointView<Eigen::Lower>());
    return sums;
}

// Levenberg–Marquardt on the joint model, from the magnitude fit's result. Only for this study:
// the program fits the magnitude alone.
bool fit_joint(JointVector& p, double f_ref, const std::vector<double>& grid, const Sweep& s,
               double sigma_db, double sigma_deg) {
    double lambda = 1e-3;
    JointSums sums = joint_sums(p, f_ref, grid, s, sigma_db, sigma_deg);
    for (int iteration = 0; iteration < 50; ++iteration) {
        JointMatrix damped = sums.jtj;
        damped.diagonal() *= 1.0 + lambda;
        const JointVector step = damped.ldlt().solve(-sums.jtr);
        const JointVector trial = p + step;
        const JointSums next = joint_sums(trial, f_ref, grid, s, sigma_db, sigma_deg);
        if (next.cost < sums.cost) {
            const bool small = std::abs(step[0]) < 1e-6 && std::abs(step[1]) < 1e-6;
            p = trial;
            sums = next;
            lambda = std::max(lambda / 10.0, 1e-9);
            if (small)
                return true;
        } else {
            // At the minimum rounding alone decides whether a tiny step lowers the cost.
            if (next.cost - sums.cost <= 1e-10 * sums.cost && std::abs(step[0]) < 1e-6)
                return true;
            lambda *= 10.0;
            if (lambda > 1e8)
                return false;
        }
    }
    return false;
}

// The joint start from the magnitude fit: c0 = g, b = 2gA·sin θ, a = g(A² + 2A·cos θ).
JointVector joint_start(const analysis::ResonanceFit& fit, double f_ref,
                        const std::vector<double>& grid, const Sweep& s) {
    const analysis::ResonanceModel& m = fit.model;
    const double along = m.b / (2.0 * m.c0);
    const double in_phase = -1.0 + std::sqrt(std::max(0.0, 1.0 + m.a / m.c0 - along * along));
    JointVector p;
    p << m.f0 - f_ref, m.w, std::hypot(along, in_phase), std::atan2(along, in_phase),
        10.0 * std::log10(m.c0), 0.0, 0.0, 0.0;
    double offset = 0;
    for (std::size_t i = 0; i < grid.size(); ++i) {
        const double x = 2.0 * (grid[i] - m.f0) / m.w;
        offset += s.phase[i] -
                  std::arg(1.0 + p[2] * std::polar(1.0, p[3]) / Complex(1.0, x)) * kDegPerRad;
    }
    p[6] = offset / double(grid.size());
    return p;
}

struct Bound {
    double f0, gamma;
};

// σ²·(JᵀJ)⁻¹ for the magnitude model of the fit at the truth.
Bound magnitude_bound(const Truth& t, const std::vector<double>& grid, double sigma_db) {
    const analysis::ResonanceModel m =
        analysis::branch_beside_feedthrough(t.f0, t.w, t.strength, t.phase_rad);
    Eigen::Matrix<double, 6, 6> jtj = Eigen::Matrix<double, 6, 6>::Zero();
    for (const double f : grid) {
        const auto g = m.gradient_db(f);
        const Eigen::Map<const Eigen::Matrix<double, 6, 1>> row(g.data());
        jtj += row * row.transpose();
    }
    const Eigen::Matrix<double, 6, 6> cov = sigma_db * sigma_db * jtj.inverse();
    return {std::sqrt(cov(0, 0)), 0.5 * std::sqrt(cov(1, 1))};
}

Bound joint_bound(const Truth& t, const std::vector<double>& grid, double sigma_db,
                  double sigma_deg) {
    JointVector p;
    p << 0.0, t.w, t.strength, t.phase_rad, 0.0, 0.0, 0.0, 0.0;
    Sweep exact;
    for (const double f : grid) {
        const Complex z = response(t, f);
        exact.magnitude.push_back(20.0 * std::log10(std::abs(z)));
        exact.phase.push_back(std::arg(z) * kDegPerRad);
    }
    const JointMatrix cov = joint_sums(p, t.f0, grid, exact, sigma_db, sigma_deg).jtj.inverse();
    return {std::sqrt(cov(0, 0)), 0.5 * std::sqrt(cov(1, 1))};
}

struct CaseFigures {
    std::string name;
    Bound bound{}, joint{};
    Moments fit_f0, fit_gamma, fit_sd_f0, fit_sd_gamma, chain_f0, chain_gamma, joint_f0,
        joint_gamma;
    long failures = 0, joint_failures = 0;
};

} // namespace

int main(int argc, char** argv) {
    const long sweeps = argc > 1 ? std::atol(argv[1]) : 500;
    // The magnitude-and-phase fit is slow (a plain loop over twice the rows), so it sees the
    // first sweeps of each case only.
    const long joint_sweeps = argc > 2 ? std::atol(argv[2]) : 100;
    if (sweeps < 10 || joint_sweeps < 0) {
        std::fprintf(stderr, "usage: fitAccuracy [SWEEPS_PER_CASE >= 10 [JOINT_SWEEPS >= 0]]\n");
        return 2;
    }
    const double sigma_db = effective_sigma(
        sim::Options{}.noise_db, reply_decoder::magnitude_db(1) - reply_decoder::magnitude_db(0));
    const double sigma_deg = effective_sigma(
        sim::Options{}.noise_deg, reply_decoder::phase_deg(1) - reply_decoder::phase_deg(0));

    sim::CrystalConfig config;
    config.nominal_mhz = 5;
    const sim::CrystalModel crystal(config);
    std::vector<CaseFigures> cases;
    for (const bool water : {false, true}) {
        // Water as the simulator's liquid: the fundamental 714 Hz lower and 1428 Hz wider.
        sim::SensorLoad load;
        load.liquid_shift = water ? -714.0 : 0.0;
        const std::vector<sim::OvertoneResonance> overtones = crystal.overtones(load, 25.0);
        std::vector<double> placed;
        for (const sim::OvertoneResonance& o : overtones)
            placed.push_back(std::trunc(o.frequency));
        for (const int index : {0, 1, 4}) {
            const sim::OvertoneResonance& o = overtones[std::size_t(index)];
            const auto plan = sweep_planning::plan_overtone(
                placed, index, Constants::argument_default_samples, "sim");
            if (!plan) {
                std::fprintf(stderr, "%s\n", plan.error().c_str());
                return 1;
            }
            const std::vector<double>& grid = plan->grid;
            for (const double phase_deg : {0.0, 30.0}) {
                const Truth truth{o.frequency, o.width, o.amplitude, phase_deg / kDegPerRad};
                CaseFigures c;
                c.name = std::string(water ? "water" : "air") +
                         ", n = " + std::to_string(o.number) +
                         ", θ = " + std::to_string(int(phase_deg)) + "°";
                c.bound = magnitude_bound(truth, grid, sigma_db);
                c.joint = joint_bound(truth, grid, sigma_db, sigma_deg);
                SweepSource source(truth, std::uint64_t(100 * o.number + int(phase_deg) + water));
                for (long k = 0; k < sweeps; ++k) {
                    const Sweep s = source.next(grid);
                    const analysis::SweepAnalysis chain = analysis::analyse_sweep(
                        {0.0}, grid, int(grid.size()), s.magnitude, plan->sg_window,
                        plan->spline_points, plan->spline_factor, index);
                    c.chain_f0.add(chain.parameters.resonance_frequency - truth.f0);
                    c.chain_gamma.add(0.5 * chain.parameters.bandwidth - 0.5 * truth.w);
                    analysis::FitStart start;
                    start.frequency = chain.parameters.resonance_frequency;
                    start.threshold_width = chain.parameters.bandwidth;
                    const analysis::ResonanceFit fit =
                        analysis::fit_resonance(grid, s.magnitude, start);
                    if (!fit.ok) {
                        ++c.failures;
                        continue;
                    }
                    c.fit_f0.add(fit.frequency - truth.f0);
                    c.fit_gamma.add(fit.gamma - 0.5 * truth.w);
                    c.fit_sd_f0.add(fit.frequency_sd);
                    c.fit_sd_gamma.add(fit.gamma_sd);
                    if (k >= joint_sweeps)
                        continue;
                    JointVector p = joint_start(fit, truth.f0, grid, s);
                    if (!fit_joint(p, truth.f0, grid, s, sigma_db, sigma_deg)) {
                        ++c.joint_failures;
                        continue;
                    }
                    c.joint_f0.add(p[0]);
                    c.joint_gamma.add(0.5 * p[1] - 0.5 * truth.w);
                }
                std::fprintf(stderr, "%s done\n", c.name.c_str());
                cases.push_back(std::move(c));
            }
        }
    }

    std::printf("%ld sweeps per case; noise per point %.4f dB and %.4f° (Gaussian and the "
                "converter's counts); Hz throughout\n\n",
                sweeps, sigma_db, sigma_deg);
    std::printf("Centre f0\n\n| case | fit bias | fit SD | CRB | SD/CRB | fit's own SD | "
                "threshold bias | threshold SD | failures |\n|---|---|---|---|---|---|---|---|---|"
                "\n");
    for (const CaseFigures& c : cases)
        std::printf("| %s | %+.3f | %.3f | %.3f | %.3f | %.3f | %+.2f | %.2f | %ld |\n",
                    c.name.c_str(), c.fit_f0.mean(), c.fit_f0.sd(), c.bound.f0,
                    c.fit_f0.sd() / c.bound.f0, c.fit_sd_f0.mean(), c.chain_f0.mean(),
                    c.chain_f0.sd(), c.failures);
    std::printf("\nHalf-bandwidth Γ (threshold: half its 0.3-dB width)\n\n| case | fit bias | "
                "fit SD | CRB | SD/CRB | fit's own SD | threshold bias | threshold SD |\n"
                "|---|---|---|---|---|---|---|---|\n");
    for (const CaseFigures& c : cases)
        std::printf("| %s | %+.3f | %.3f | %.3f | %.3f | %.3f | %+.1f | %.2f |\n", c.name.c_str(),
                    c.fit_gamma.mean(), c.fit_gamma.sd(), c.bound.gamma,
                    c.fit_gamma.sd() / c.bound.gamma, c.fit_sd_gamma.mean(), c.chain_gamma.mean(),
                    c.chain_gamma.sd());
    std::printf("\nMagnitude and phase fitted together (phase noise as above; the first %ld "
                "sweeps of each case)\n\n| case | "
                "f0 SD | f0 CRB | f0 CRB, magnitude only | Γ SD | Γ CRB | Γ CRB, magnitude only "
                "| f0 bias | Γ bias | failures |\n|---|---|---|---|---|---|---|---|---|---|\n",
                std::min(sweeps, joint_sweeps));
    for (const CaseFigures& c : cases)
        std::printf("| %s | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f | %+.3f | %+.3f | %ld |\n",
                    c.name.c_str(), c.joint_f0.sd(), c.joint.f0, c.bound.f0, c.joint_gamma.sd(),
                    c.joint.gamma, c.bound.gamma, c.joint_f0.mean(), c.joint_gamma.mean(),
                    c.joint_failures);
    return 0;
}
