#pragma once

#include <array>
#include <optional>
#include <vector>

#include "control/runSnapshot.h"
#include "run_files/runReference.h"

// The shifts of a running measurement as researchers read them: per overtone, Δf_n/n and ΔD_n
// over time against a reference, and the Sauerbrey mass, film thickness and overtone spread of
// the newest results. Fed every tick's snapshot; no Qt.
//
// The reference is the user's (the snapshot's) when set. Otherwise it is each overtone's first
// result after the warm-up, kept here because the histories are ring buffers that lose it;
// a new run, Clear Plots and Reset Reference start it afresh from the next result.
class LiveShifts {
public:
    // The overtone choice that means the fit over every overtone present.
    static constexpr int kFit = 0;

    // One overtone's shifts, oldest first.
    struct OvertoneShifts {
        int n = 1;                          // overtone number
        std::vector<double> time;           // local-epoch microseconds
        std::vector<double> delta_f_over_n; // Hz
        std::vector<double> delta_d_ppm;    // 10^-6
    };

    // What the newest results give; NaN where they give nothing (no reference yet, the chosen
    // overtone not measured, fewer than two overtones for a spread).
    struct Readout {
        double f0 = NAN;           // nominal fundamental (Hz)
        double mass = NAN;         // Sauerbrey areal mass (ng/cm²)
        double thickness_nm = NAN; // at the film density
        double spread = NAN;       // largest minus smallest Δf_n/n (Hz)
    };

    // Overtone n (1, 3, 5, 7, 9) for the mass, or kFit.
    void set_overtone(int n) { _overtone = n; }
    int overtone() const { return _overtone; }
    // Film density in g/cm³.
    void set_density(double density) { _density = density; }
    double density() const { return _density; }

    // A new run: its warm-up is waited for again.
    void new_run();
    // Clear Plots or Reset Reference: the automatic reference is taken from the next result.
    void reset_reference();
    // One tick: follows the warm-up and takes the automatic reference once it is there.
    void observe(const RunSnapshot& snapshot);

    // The reference in use for this snapshot (the user's, else the automatic one).
    RunReference reference(const RunSnapshot& snapshot) const;
    // Every overtone present with a reference, in overtone order.
    std::vector<OvertoneShifts> series(const RunSnapshot& snapshot) const;
    Readout readout(const RunSnapshot& snapshot) const;

    // The overtone index (0..4) of a single measurement's overtone name ("fundamental",
    // "3th Overtone", ...); none for a name without a number.
    static std::optional<int> single_overtone_index(const std::string& name);

private:
    std::array<double, run::kOvertoneSlots> _boundary{NAN, NAN, NAN, NAN, NAN};
    std::array<double, run::kOvertoneSlots> _newest_seen{NAN, NAN, NAN, NAN, NAN};
    bool _warmup_over = false;
    RunReference _automatic;
    int _overtone = 3;
    double _density = 1.0;
};
