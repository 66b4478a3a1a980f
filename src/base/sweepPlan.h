#pragma once

#include <string>
#include <vector>

// One overtone's window and how it is swept and fitted: the overtone table's row placed
// around the overtone's peak, and once planned the grid of the sweep. The overtone tables,
// the acquisition, the run metadata and the archive all speak of an overtone's sweep with it.
struct SweepPlan {
    int overtone = 0; // index: 0 (fundamental) to 4 (9th overtone)
    std::string name;
    double peak = 0.0;
    double start = 0.0;
    double stop = 0.0;
    double step = 0.0;
    std::vector<double> grid; // `samples` frequencies from start to stop; empty: not planned
    int sg_window = 0;
    double spline_factor = 0.0;
    int spline_points = 0;
};

// The sweep's `points` frequencies: start, start + step, …
inline std::vector<double> sweep_grid(double start, double step, int points) {
    std::vector<double> grid(points > 0 ? std::size_t(points) : 0);
    for (std::size_t j = 0; j < grid.size(); ++j)
        grid[j] = double(j) * step + start;
    return grid;
}
