/*
 * Computes everything the sweep figure shows and leaves it in a Figure. compute() takes the peak
 * list, picks the calibration file that goes with it, then loads and checks one sweep per
 * calibrated overtone before any analysis starts. Each sweep then loses the calibration baseline,
 * is filtered and splined, and is sampled on the grid where the peak and threshold searches run.
 * Those searches add their warnings to the figure's console lines, so the order of the final loops
 * is also the order of the printed output. The first failure ends the computation and no partial
 * figure is returned.
 */
#include "sweep_data/sweepSpline.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "analysis/polyfit.h"
#include "analysis/savitzkyGolay.h"
#include "analysis/smoothingSpline.h"
#include "base/constants.h"
#include "base/numberText.h"
#include "common/instrumentFiles.h"
#include "common/instrumentStore.h"
#include "common/numberTable.h"

namespace sweep_spline {

namespace {

struct Setting {
    int window;
    double factor;
};

// The 5 MHz windows and factors serve whatever crystal is installed.
const std::array<Setting, 5> kSettings = {{
    {Constants::SG_window_size5_fundamental, Constants::Spline_factor5_fundamental},
    {Constants::SG_window_size5_3th_overtone, Constants::Spline_factor5_3th_overtone},
    {Constants::SG_window_size5_5th_overtone, Constants::Spline_factor5_5th_overtone},
    {Constants::SG_window_size5_7th_overtone, Constants::Spline_factor5_7th_overtone},
    {Constants::SG_window_size5_9th_overtone, Constants::Spline_factor5_9th_overtone},
}};

// Formats one index of every counted overtone, such as "[120, 98, 75]". The member pointer picks
// which one, so the left and right lists share this code.
std::string index_list(const Figure& fig, std::size_t OvertoneFit::*field) {
    std::string text = "[";
    for (std::size_t n = 0; n < fig.count; ++n)
        text += (n ? ", " : "") + std::to_string(fig.overtones[n].*field);
    return text + "]";
}

// Tracked resonances move by kHz; a sweep a megahertz away belongs to another crystal.
constexpr double kPeakTolerance = 1e6;

// Needs the increasing order load_sweep has checked, since it takes the first and last frequency
// as the sweep's limits. A sweep from 4.99 to 5.01 MHz accepts peaks from 3.99 to 6.01 MHz. An
// empty sweep passes here and is refused later by the size check in compute().
Status near_its_peak(const OvertoneFit& o, double peak) {
    if (o.F.empty() ||
        (peak >= o.F.front() - kPeakTolerance && peak <= o.F.back() + kPeakTolerance))
        return Status::success();
    return Status::failure("The sweep file " + o.file + " (" + number_text::shortest(o.F.front()) +
                           " to " + number_text::shortest(o.F.back()) +
                           " Hz) is not around its calibrated peak at " +
                           number_text::shortest(peak) +
                           " Hz: it is left over from an earlier measurement. Run a multiscan "
                           "measurement first.");
}

Status load_sweep(OvertoneFit& o) {
    const auto table = number_table_text::read(o.file);
    if (!table)
        return Status::failure(table.error());
    if (table->columns < 2)
        return Status::failure("The sweep file " + o.file +
                               " must hold frequency and amplitude columns.");
    o.F = table->column(0);
    o.A_b = table->column(1);
    // This comes before the order check, so that the comparisons there never meet a NaN. Rows are
    // counted from 1 in the messages.
    for (std::size_t r = 0; r < o.F.size(); ++r)
        if (!std::isfinite(o.F[r]) || !std::isfinite(o.A_b[r]))
            return Status::failure("The sweep file " + o.file +
                                   " has a value that is not a "
                                   "number in line " +
                                   std::to_string(r + 1) + ".");
    for (std::size_t r = 1; r < o.F.size(); ++r)
        if (!(o.F[r] > o.F[r - 1]))
            return Status::failure("The frequencies of the sweep file " + o.file +
                                   " do not increase (line " + std::to_string(r + 1) + ").");
    return Status::success();
}

} // namespace

// Index 0 gives "1.txt" and index 4 gives "9.txt": the files are named by odd overtone number.
std::string sweep_file(int index) {
    return "Velmora/sweep_data/" + std::to_string(2 * index + 1) + ".txt";
}

std::size_t peak_index(const std::vector<double>& P) {
    std::size_t p = 0;
    // The strict comparison keeps the earlier of two equal maxima. An empty vector gives 0, which
    // is then no valid index.
    for (std::size_t m = 1; m < P.size(); ++m)
        if (P[m] > P[p])
            p = m;
    return p;
}

// Returns the first point at or below the limit, not an interpolated crossing. With P = {2, 6, 8,
// 10}, p = 3 and a threshold of 3 dB the limit is 7, so the walk passes 10 and 8 and returns 1.
std::size_t get_left_index(const std::vector<double>& P, double peak, std::size_t p,
                           std::vector<std::string>& console) {
    std::size_t m = p;
    while (P[m] > peak - Constants::THRESHOLD_DB) {
        // Tested before the decrement, because an unsigned index would wrap around below 0. The
        // caller then gets index 0, still usable for drawing.
        if (m == 0) {
            console.push_back("WARNING: LEFT value not found in prcessing data ");
            break;
        }
        --m;
    }
    return m;
}

std::size_t get_right_index(const std::vector<double>& P, double peak, std::size_t p,
                            std::vector<std::string>& console) {
    std::size_t m = p;
    while (P[m] > peak - Constants::THRESHOLD_DB) {
        // Stops on the last grid point, which is returned after the warning, so the index stays
        // inside P.
        if (m + 1 == P.size()) {
            console.push_back("WARNING: RIGHT value not found in prcessing data ");
            break;
        }
        ++m;
    }
    return m;
}

Result<Figure> compute() {
    Figure fig;
    const InstrumentStore store; // the working directory's instrument files
    const auto peaks = store.load_peaks();
    if (!peaks)
        return Result<Figure>::failure(peaks.error());
    // Chosen before any sweep is read, so a peak list that fits no known crystal is reported ahead
    // of sweep file errors.
    const auto path = instrument_files::calibration_path_for(
        *peaks, store.peaks_path(), store.calibration_path(CrystalType::MHz5),
        store.calibration_path(CrystalType::MHz10));
    if (!path)
        return Result<Figure>::failure(path.error());
    // The limit keeps a longer peak list inside the five panels, and keeps (*peaks)[n] in range
    // when the list is shorter.
    fig.count = std::min(peaks->size(), fig.overtones.size());
    for (std::size_t n = 0; n < fig.overtones.size(); ++n)
        fig.overtones[n].file = sweep_file(int(n));
    for (std::size_t n = 0; n < fig.count; ++n) {
        OvertoneFit& o = fig.overtones[n];
        o.shown = true;
        if (const Status loaded = load_sweep(o); !loaded)
            return Result<Figure>::failure(loaded.error());
        if (const Status near = near_its_peak(o, (*peaks)[n]); !near)
            return Result<Figure>::failure(near.error());
    }

    fig.calibration_file = *path;
    const auto calibration = instrument_files::read_calibration_sweep(*path);
    if (!calibration)
        return Result<Figure>::failure(calibration.error());

    // Exceptions thrown by the analysis functions become an ordinary failure here, so callers have
    // one kind of error to handle.
    try {
        const auto coeffs =
            analysis::baseline_coeffs(calibration->frequency, calibration->magnitude);
        for (std::size_t n = 0; n < fig.count; ++n) {
            OvertoneFit& o = fig.overtones[n];
            const std::size_t size = o.F.size();
            // The span of at least 1 Hz guarantees a grid of one point or more, which the peak
            // search and the later P[p] accesses rely on.
            if (size < std::size_t(kSettings[n].window) || o.F.back() - o.F.front() < 1)
                return Result<Figure>::failure("The sweep file " + o.file + " holds " +
                                               std::to_string(size) +
                                               " points, too few for the filter window of " +
                                               std::to_string(kSettings[n].window) + ".");
            // Corrected in place: A_b keeps these unfiltered values for plotting, while the filter
            // writes to a separate vector that only the spline sees.
            for (std::size_t r = 0; r < size; ++r)
                o.A_b[r] -= analysis::polyval(coeffs, o.F[r]);
            const auto filtered =
                analysis::savitzky_golay(o.A_b, kSettings[n].window, Constants::SG_order);
            const auto spline = analysis::smoothing_spline(o.F, filtered, kSettings[n].factor);
            // F[0], F[0] + 1, ... below the last sweep frequency.
            const auto count = std::size_t(std::ceil(o.F.back() - o.F.front()));
            // A span of 10.5 Hz gives 11 points, the last at +10; a span of exactly 10 Hz gives
            // 10, the last at +9. The spline is therefore never evaluated beyond the sweep.
            o.G.resize(count);
            for (std::size_t g = 0; g < count; ++g)
                o.G[g] = o.F.front() + double(g);
            o.P = analysis::spline_evaluate(spline, o.G);
            o.p = peak_index(o.P);
        }
    } catch (const std::exception& e) {
        return Result<Figure>::failure(std::string("The sweeps cannot be analysed: ") + e.what());
    }

    // Left and right are searched in separate loops so that all left warnings precede the left
    // list, and the right ones follow it.
    for (std::size_t n = 0; n < fig.count; ++n) {
        OvertoneFit& o = fig.overtones[n];
        o.left = get_left_index(o.P, o.P[o.p], o.p, fig.console);
    }
    fig.console.push_back(index_list(fig, &OvertoneFit::left));
    for (std::size_t n = 0; n < fig.count; ++n) {
        OvertoneFit& o = fig.overtones[n];
        o.right = get_right_index(o.P, o.P[o.p], o.p, fig.console);
    }
    fig.console.push_back(index_list(fig, &OvertoneFit::right));
    // One line per overtone: the frequency and height of its left threshold point.
    for (std::size_t n = 0; n < fig.count; ++n) {
        const OvertoneFit& o = fig.overtones[n];
        fig.console.push_back(number_text::shortest(o.G[o.left]) + " " +
                              number_text::shortest(o.P[o.left]));
    }
    return fig;
}

} // namespace sweep_spline
