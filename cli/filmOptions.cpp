/*
 * Builds the options that choose the overtones to solve from and the medium on the film. Each
 * carries a closure that parses its value and stores it through references, so the caller's
 * variables must outlive the parsing; a refused value leaves them unchanged.
 */
#include "filmOptions.h"

#include "films/mediumText.h"

namespace cli {

Option solve_option(const std::string& help, films::Solve& into, bool* given) {
    return {"--solve",
            {"N1:N2,N3"},
            help,
            [&into, given](const QStringList& values) {
                const auto solve = films::parse_solve(values[0].toStdString());
                if (!solve)
                    return Status::failure(solve.error());
                into = *solve;
                // A null pointer is allowed, for a caller that need not know whether the option
                // was given.
                if (given)
                    *given = true;
                return Status::success();
            },
            "--solve needs N1:N2,N3, odd overtones such as 3:5,3"};
}

Option medium_option(films::Medium& into, std::string& name) {
    return {"--medium",
            {"air|water|RHOETA"},
            "the Newtonian medium on the film, or its ρη in kg² m⁻⁴ s⁻¹ (default air)",
            [&into, &name](const QStringList& values) {
                const auto medium = films::parse_medium(values[0].toStdString());
                if (!medium)
                    return Status::failure(medium.error());
                into = *medium;
                // Keeps the user's own word, so a report can say water instead of a number.
                name = values[0].toStdString();
                return Status::success();
            },
            "--medium needs air, water or a number"};
}

} // namespace cli
