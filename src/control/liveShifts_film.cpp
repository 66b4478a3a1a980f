#include "control/liveShifts.h"

#include <algorithm>
#include <cmath>

#include "analysis/quantities.h"

namespace {

// An overtone whose newest successful fit is further back than this many of its sweeps has
// stopped giving shifts: it takes no part, rather than lend the film a stale value. A fit or
// two failing now and then does not make the film come and go.
constexpr std::size_t kRecentSweeps = 5;

} // namespace

std::string LiveShifts::film_model_name(const FilmModel& model) {
    return model.fit_all ? "fit" : films::solve_name(model.solve);
}

std::vector<int> LiveShifts::fitted_overtones() const {
    std::vector<int> out;
    for (std::size_t k = 0; k < run::kOvertoneSlots; ++k)
        if (_newest_ok[k])
            out.push_back(quantities::overtone_number(int(k)));
    return out;
}

std::vector<films::OvertoneShift> LiveShifts::film_shifts(const RunReference& ref) const {
    std::vector<films::OvertoneShift> out;
    const auto wanted = std::size_t(std::max(1, _mean_of));
    for (std::size_t k = 0; k < run::kOvertoneSlots; ++k) {
        const double f_ref = ref.fit_frequency[k], gamma_ref = ref.fit_gamma[k];
        if (std::isnan(f_ref) || std::isnan(gamma_ref))
            continue;
        const Kept& kept = _kept[k];
        const std::size_t size = kept.time.size();
        double f = 0, gamma = 0, f_var = 0, gamma_var = 0;
        std::size_t m = 0;
        for (std::size_t i = size; i-- > 0 && m < wanted;) {
            if (m == 0 && size - i > kRecentSweeps)
                break;
            if (std::isnan(kept.frequency[i]))
                continue;
            f += kept.frequency[i];
            gamma += kept.gamma[i];
            f_var += kept.frequency_sd[i] * kept.frequency_sd[i];
            gamma_var += kept.gamma_sd[i] * kept.gamma_sd[i];
            ++m;
        }
        if (m == 0)
            continue;
        // The SD of a mean of m fits from their own SDs; a fit without one (0 or NaN) leaves
        // the solvers' assumed SD to stand in.
        const double count = double(m);
        films::OvertoneShift s;
        s.n = quantities::overtone_number(int(k));
        s.df = f / count - f_ref;
        s.dg = gamma / count - gamma_ref;
        s.df_sd = std::sqrt(f_var) / count;
        s.dg_sd = std::sqrt(gamma_var) / count;
        out.push_back(s);
    }
    return out;
}

LiveShifts::Film LiveShifts::film(const RunReference& ref, double f0) const {
    Film out;
    out.model = _film_model;
    out.medium = _medium;
    out.mean_of = std::max(1, _mean_of);
    out.shifts = film_shifts(ref);
    if (out.shifts.empty())
        return out;
    out.result = _film_model.fit_all
                     ? films::fit_film(out.shifts, _medium, f0)
                     : films::solve_film(out.shifts, _film_model.solve, _medium, f0);
    return out;
}
