#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/constants.h"
#include "control/runSnapshot.h"
#include "films/filmSolve.h"
#include "run_files/runReference.h"

// The shifts of a running measurement as researchers read them, from the fitted resonance of
// every analysed sweep (run::SweepFit): per overtone, Δf_n/n, ΔD_n = Δ(2Γ_n/f_n) and ΔΓ_n over
// time against a reference, and the Sauerbrey mass, film thickness and overtone spread of the
// newest fits, and the film they give (films::solve_film or fit_film). Fed every tick's
// snapshot, whose new fits it keeps; no Qt.
//
// The reference is the user's (the snapshot's fitted values) when set. Otherwise it is each
// overtone's first fitted sweep after the warm-up; a new run, Clear Plots and Reset Reference
// start it afresh from the next one. A sweep whose fit failed is a gap, never a zero.
class LiveShifts {
public:
    // The overtone choice that means the fit over every overtone present.
    static constexpr int kFit = 0;
    // Sweeps kept per overtone, as many as the window's histories hold; the oldest go first.
    static constexpr std::size_t kKept = Constants::ring_buffer_samples;

    // One overtone's shifts, oldest first; NaN where the sweep's fit failed.
    struct OvertoneShifts {
        int n = 1;                          // overtone number
        std::vector<double> time;           // local-epoch microseconds
        std::vector<double> delta_f_over_n; // Hz
        std::vector<double> delta_d_ppm;    // 10^-6, not divided by n
        std::vector<double> delta_gamma;    // half-bandwidth shift, Hz
    };

    // The film model of the readout: the three equations of one solution n1:n2,n3, or the
    // least-squares fit over every overtone's Δf and ΔΓ.
    struct FilmModel {
        bool fit_all = false;
        films::Solve solve; // when not fit_all
    };
    // "3:5,3" or "fit".
    static std::string film_model_name(const FilmModel& model);

    // The film the newest shifts give, and what it was solved from and with.
    struct Film {
        films::FilmResult result; // the film, a thin film's Sauerbrey mass, or why there is none
        FilmModel model;
        films::Medium medium;
        int mean_of = 1; // fits per overtone in each shift's mean
        // Every overtone with a reference and a recent fit, Δf_n (not divided by n) and ΔΓ_n
        // with the SDs of their means; empty before the first shifts (then nothing is solved).
        std::vector<films::OvertoneShift> shifts;
    };

    // What the newest fits give; NaN where they give nothing (no reference yet, the chosen
    // overtone not measured, fewer than two overtones for a spread).
    struct Readout {
        double f0 = NAN;           // nominal fundamental (Hz)
        double mass = NAN;         // Sauerbrey areal mass (ng/cm²)
        double thickness_nm = NAN; // at the film density
        double spread = NAN;       // largest minus smallest Δf_n/n (Hz)
        Film film;                 // at the nominal fundamental
    };

    // Overtone n (1, 3, 5, 7, 9) for the mass, or kFit.
    void set_overtone(int n) { _overtone = n; }
    int overtone() const { return _overtone; }
    // Film density in g/cm³.
    void set_density(double density) { _density = density; }
    double density() const { return _density; }
    // The film's model and the medium on it (air: ρη 0).
    void set_film_model(const FilmModel& model) { _film_model = model; }
    void set_medium(const films::Medium& medium) { _medium = medium; }
    // The film's shifts are each overtone's mean over its last `sweeps` successful fits, as
    // many as the display averages.
    void set_mean_of(int sweeps) { _mean_of = sweeps; }

    // A new run: its warm-up is waited for again and nothing of the last run is kept.
    void new_run();
    // Clear Plots or Reset Reference: the sweeps kept so far go, and the automatic reference
    // is taken from the next fitted sweep.
    void reset_reference();
    // One tick: keeps the snapshot's new fits, follows the warm-up and takes the automatic
    // reference once it is there. A fit seen before is not taken again.
    void observe(const RunSnapshot& snapshot);
    // Takes the snapshot's reference (or the automatic one) for shifts_from.
    void use_reference(const RunSnapshot& snapshot);

    // The reference in use for this snapshot (the user's, else the automatic one).
    RunReference reference(const RunSnapshot& snapshot) const;
    // Every overtone kept with a reference, in overtone order, against this snapshot's
    // reference.
    std::vector<OvertoneShifts> series(const RunSnapshot& snapshot) const;
    Readout readout(const RunSnapshot& snapshot) const;

    // For drawing piece by piece: overtone index k's shifts from its `from`-th kept sweep on,
    // against the reference in use, each the mean over the last `mean_of` sweeps (failed fits
    // left out; a failed sweep stays a gap). Empty without a reference.
    OvertoneShifts shifts_from(int k, std::size_t from, int mean_of = 1) const;
    // Changes whenever what shifts_from gives for sweeps already drawn changes (another
    // reference, a reset, the oldest sweeps dropped): a drawing starts again.
    long revision() const { return _revision; }
    // The newest successful fit of every overtone index, into `reference`'s fitted values
    // (Set Reference); the indexes without one stay as they are.
    void fill_fitted(RunReference& reference) const;
    // The overtone numbers with a successful fit in this run, rising.
    std::vector<int> fitted_overtones() const;

    // The overtone index (0..4) of a single measurement's overtone name ("fundamental",
    // "3th Overtone", ...); none for a name without a number.
    static std::optional<int> single_overtone_index(const std::string& name);

private:
    struct Kept {
        std::vector<double> time, frequency, gamma; // NaN values: the fit failed
        std::vector<double> frequency_sd, gamma_sd; // the fits' own
    };
    void keep(int k, const run::SweepFit& fit);
    OvertoneShifts shifts(int k, const RunReference& reference, std::size_t from,
                          int mean_of) const;
    std::vector<films::OvertoneShift> film_shifts(const RunReference& reference) const;
    Film film(const RunReference& reference, double f0) const;

    std::array<Kept, run::kOvertoneSlots> _kept;
    std::array<double, run::kOvertoneSlots> _newest_stamp{NAN, NAN, NAN, NAN, NAN};
    std::array<std::optional<run::SweepFit>, run::kOvertoneSlots> _newest_ok;
    bool _warmup_over = false;
    RunReference _automatic;
    RunReference _in_use;
    long _revision = 0;
    int _overtone = 3;
    double _density = 1.0;
    FilmModel _film_model;
    films::Medium _medium;
    int _mean_of = 1;
};
