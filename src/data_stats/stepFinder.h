#pragma once

#include <string>
#include <vector>

#include "base/result.h"
#include "data_stats/resonanceSeries.h"

// The plateaus of a run, found from its shifts alone: stretches where every overtone's
// Δf_n/n and ΔD_n hold still, separated by changes larger than a few times the per-sweep noise
// that settle. No Qt.
//
// The method is a moving-sum change-point search (MOSUM; Eichinger and Kirch, Bernoulli 24,
// 526 (2018)) on all overtones' signals at once, each scaled by its own noise (the MAD of
// its first differences): at every sample time the mean of the window of half a hold time
// after it is compared with that of the window before, and a change is a local maximum of
// the largest scaled difference that passes the threshold. Each candidate must then settle:
// the level after it holds still (no further movement beyond twice the noise from one
// window to the next) for at least the hold time, and the settled levels on both sides must
// differ by the threshold; candidates that fail are merged away, the weaker first. A steady
// drift moves a window's mean by little more than the noise, so it is never cut into
// plateaus; a change must settle within a few windows to be seen as one.
namespace step_finder {

struct StepSettings {
    // The shortest time a level must hold to be a plateau, s; 0: from the sampling, enough
    // for kWindowSweeps sweeps of the most slowly sampled overtone in each half. Changes that
    // take longer than a few windows to settle read as drift: give a longer hold for them.
    double hold_s = 0;
    // A change moves some overtone's Δf_n/n or ΔD_n by at least this many noise SDs.
    double threshold = 5;
};

// Sweeps of an overtone in each half of the automatic hold time; a window needs half as many
// to count. The per-sweep noise then moves a window's mean by about 0.4 of its SD, so the
// threshold stands far above chance and "still" (2 SDs) a good way above it.
inline constexpr std::size_t kWindowSweeps = 6;

// A marker of the run (its metadata's events): a change near one takes its label.
struct LabelledTime {
    double time_s = 0;
    std::string label;
};

// One overtone's level over a plateau, against the first plateau; NaN where either plateau
// has no sample of it.
struct OvertoneLevel {
    int n = 1;
    double delta_f_over_n_hz = 0; // mean of Δf_n/n
    double f_sd_hz = 0;           // SD of Δf_n/n over the plateau's sweeps
    double delta_d_ppm = 0;       // mean of ΔD_n, 10^-6
    double d_sd_ppm = 0;          // SD of ΔD_n over the plateau's sweeps
    std::size_t sweeps = 0;       // of Δf_n/n
};

struct Plateau {
    double start_s = 0, end_s = 0; // the settled part: first and last sweep in it
    std::vector<OvertoneLevel> overtones;
    double sauerbrey_ng_cm2 = 0; // -C Δf_m/m of the mass overtone (Steps::mass_overtone)
    double spread_hz = 0;        // largest minus smallest Δf_n/n: wide for a soft film
    // ---- Film properties of the plateau (dρ, |G*_3|ρ, φ, with their uncertainties) belong
    // here: the film models solve them from `overtones` once they are in. ----
};

// How far one overtone moved across a change: the first window of the settled level after
// it against the last window of the settled level before it.
struct OvertoneChange {
    int n = 1;
    double delta_f_over_n_hz = 0;
    double delta_d_ppm = 0;
};

struct Change {
    double time_s = 0; // the first sweep after which the levels differ most
    double from_s = 0; // the last settled sweep before it
    double to_s = 0;   // the first settled sweep after it
    std::vector<OvertoneChange> overtones;
    std::string label; // of the marker nearest it, when one is near; else empty
};

// The per-sweep noise of one overtone's signals.
struct OvertoneNoise {
    int n = 1;
    double f_over_n_hz = 0;
    double d_ppm = 0;
};

struct Steps {
    resonance_series::Source source = resonance_series::Source::kFit;
    double f0_hz = 0;
    int mass_overtone = 3; // the 3rd, or the lowest the run has without a 3rd
    double hold_s = 0;     // as used
    double threshold = 0;  // noise SDs, as used
    std::vector<OvertoneNoise> noise;
    std::vector<Plateau> plateaus; // in time order; the first is the reference
    std::vector<Change> changes;   // one between each two plateaus
};

// The plateaus and changes of a run's series. `f0_hz` is the crystal's nominal fundamental
// for the mass. A series without an overtone of enough sweeps, or one that never holds still
// for the hold time, is an error that says so.
Result<Steps> find(const resonance_series::Series& series, double f0_hz,
                   const std::vector<LabelledTime>& markers = {},
                   const StepSettings& settings = {});

} // namespace step_finder
