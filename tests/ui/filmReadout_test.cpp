/*
 * Checks the text of the film line and the combo boxes that pick a film's solution and medium. The
 * first test builds films by hand, puts a ready-made result into each and compares the whole text,
 * so the wording for each outcome is fixed without running a solver. The second feeds lists of
 * overtones to the choice and reads back the items it offers. Its choices are kept in the
 * application's settings, which that test clears before and after itself and which let a newly
 * built object start from an earlier one's choice.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QSettings>

#include <cmath>
#include <string>
#include <vector>

#include "ui/filmModelChoice.h"
#include "ui/filmReadout.h"

// The Shifts view's film line and its choice of solution, apart from a run: the texts of a
// solved, a thin and an unsolved film, and the solutions a run's overtones allow.
namespace {

std::string str(const QString& text) {
    return text.toStdString();
}

// Builds a film with a model, a medium and one row of shifts; the caller puts in the result. The
// solution is written as the combo box stores it, such as "3:5,3".
LiveShifts::Film solved_film(const char* solution, films::Medium medium) {
    LiveShifts::Film film;
    const Result<films::Solve> solve = films::parse_solve(solution);
    // Text that does not parse as a solve, as "fit" here, selects the fit over all overtones.
    film.model.fit_all = !solve;
    if (solve)
        film.model.solve = *solve;
    film.medium = medium;
    // One row is enough to get past the "no shifts yet" text, which a film with an empty list
    // gives whatever its result.
    film.shifts = {{3, -1000, 0.1, 300, 0.1}};
    return film;
}

// Reads the data stored with each item in list order, not the label on show, so a change of label
// leaves these checks alone.
std::vector<std::string> items(const QComboBox* box) {
    std::vector<std::string> out;
    for (int i = 0; i < box->count(); ++i)
        out.push_back(str(box->itemData(i).toString()));
    return out;
}

} // namespace

TEST(FilmReadout, TextsOfSolvedThinAndMissingFilms) {
    films::FilmResult solved;
    solved.ok = solved.modulus_determined = true;
    solved.drho = 49.994, solved.drho_sd = 0.012;
    solved.grho3 = 2.0031e7, solved.grho3_sd = 0.0123e7;
    solved.phi = 30.04, solved.phi_sd = 0.12;
    // Is ok but sets no modulus or phase, so the text falls back to the Sauerbrey mass with one
    // decimal.
    films::FilmResult thin;
    thin.ok = true;
    thin.drho = 12.34, thin.drho_sd = 0.01;
    thin.note = films::kThinFilmNote;
    films::FilmResult none;
    none.note = "no \u0394f at overtone 5";
    // The same film with SDs that would round to zero: 0.0017 at two decimals, 0.00004 at two and
    // 0.02 at one.
    films::FilmResult precise = solved;
    precise.drho = 49.9937, precise.drho_sd = 0.0017;
    precise.grho3 = 2.00031e7, precise.grho3_sd = 0.00004e7;
    precise.phi = 30.004, precise.phi_sd = 0.02;
    films::FilmResult no_sd = solved;
    // A NaN SD drops the "±" part of that quantity alone; the others keep theirs.
    no_sd.grho3 = 4.5e8, no_sd.grho3_sd = NAN;

    const films::Medium air{}, water{films::kWaterRhoEta};
    const struct {
        const char* solution;
        films::Medium medium;
        films::FilmResult result;
        const char* text;
    } cases[] = {
        {"3:5,3", air, solved,
         "Film (3:5,3, air): d\u03c1 49.99 \u00b1 0.01 \u00b5g/cm\u00b2   |G*\u2083|\u03c1 "
         "2.00\u00b710\u2077 \u00b1 0.01\u00b710\u2077 Pa\u00b7g/cm\u00b3   \u03c6 30.0 \u00b1 "
         "0.1\u00b0"},
        // SDs below the last place shown: less than it, not a zero.
        {"3:5,3", air, precise,
         "Film (3:5,3, air): d\u03c1 49.99 \u00b1 <0.01 \u00b5g/cm\u00b2   |G*\u2083|\u03c1 "
         "2.00\u00b710\u2077 \u00b1 <0.01\u00b710\u2077 Pa\u00b7g/cm\u00b3   \u03c6 "
         "30.0 \u00b1 <0.1\u00b0"},
        {"fit", water, thin, "Film (fit, water): thin film, Sauerbrey 12.3 \u00b5g/cm\u00b2"},
        {"3:5,3", air, none, "Film (3:5,3, air): no solution (no \u0394f at overtone 5)"},
        {"5:7,5",
         {2.5},
         no_sd,
         "Film (5:7,5, \u03c1\u03b7 2.5): d\u03c1 49.99 \u00b1 0.01 \u00b5g/cm\u00b2   "
         "|G*\u2083|\u03c1 4.50\u00b710\u2078 Pa\u00b7g/cm\u00b3   \u03c6 30.0 \u00b1 0.1\u00b0"},
    };
    for (const auto& c : cases) {
        LiveShifts::Film film = solved_film(c.solution, c.medium);
        film.result = c.result;
        EXPECT_EQ(str(film_readout::text(film)), c.text);
    }
    LiveShifts::Film before = solved_film("3:5,3", air);
    before.shifts.clear();
    EXPECT_EQ(str(film_readout::text(before)), "Film: \u2014") << "no shifts yet";
    // The SD takes the value's power of ten, not its own: 1e-6 beside -3.2e-5 is 0.1·10⁻⁵.
    EXPECT_EQ(str(film_readout::scaled(-3.2e-5, 1e-6, 1)), "-3.2\u00b710\u207b\u2075 \u00b1 "
                                                           "0.1\u00b710\u207b\u2075");
}

// The solutions listed are those of the run's overtones from the 3rd on, neighbours first,
// with the fit last; a chosen solution the run cannot give stays chosen, and the choice and
// the medium are there in the next session.
TEST(FilmModelChoice, ListsTheRunsSolutionsAndRemembersTheChoice) {
    // Settings left by an earlier run would otherwise replace the defaults checked first.
    QSettings("Velmora", "Velmora SW").remove("shifts");
    {
        FilmModelChoice choice;
        EXPECT_EQ(str(choice.model_box()->currentData().toString()), "3:5,3") << "the default";
        EXPECT_EQ(str(choice.medium_box()->currentData().toString()), "air");
        const struct {
            std::vector<int> overtones;
            std::vector<std::string> solutions;
        } cases[] = {
            {{1, 3, 5, 7, 9},
             {"3:5,3", "3:5,5", "5:7,5", "5:7,7", "7:9,7", "7:9,9", "3:7,3", "3:7,7", "5:9,5",
              "5:9,9", "3:9,3", "3:9,9", "fit"}},
            {{1, 3, 5}, {"3:5,3", "3:5,5", "fit"}},
            {{1, 5, 9}, {"3:5,3", "5:9,5", "5:9,9", "fit"}},
            {{1}, {"3:5,3", "fit"}},
        };
        for (const auto& c : cases) {
            // Each pair a:b gives "a:b,a" and "a:b,b". With {1, 5, 9} the pair 5 and 9 are
            // neighbours, and "3:5,3" heads the list only because it is still chosen.
            choice.offer(c.overtones);
            EXPECT_EQ(items(choice.model_box()), c.solutions) << c.overtones.size();
            EXPECT_EQ(str(choice.model_box()->currentData().toString()), "3:5,3");
        }
        choice.offer({1, 3, 5, 7, 9});
        choice.model_box()->setCurrentIndex(choice.model_box()->findData("5:7,5"));
        choice.medium_box()->setCurrentIndex(choice.medium_box()->findData("water"));
        EXPECT_FALSE(choice.model().fit_all);
        EXPECT_EQ(films::solve_name(choice.model().solve), "5:7,5");
        EXPECT_EQ(choice.medium().rho_eta, films::kWaterRhoEta);
        // Without the 7th overtone "5:7,5" is no longer on offer, yet it stays as the first item.
        choice.offer({1, 3, 5});
        EXPECT_EQ(items(choice.model_box()),
                  (std::vector<std::string>{"5:7,5", "3:5,3", "3:5,5", "fit"}));
    }
    // Built after the first object is gone, so what it shows can come only from the settings.
    FilmModelChoice next;
    EXPECT_EQ(str(next.model_box()->currentData().toString()), "5:7,5");
    EXPECT_EQ(next.medium().rho_eta, films::kWaterRhoEta);
    next.model_box()->setCurrentIndex(next.model_box()->findData("fit"));
    EXPECT_TRUE(next.model().fit_all);
    // The object that chose the fit still exists here, so the choice is stored when it is made,
    // not on destruction.
    EXPECT_TRUE(FilmModelChoice().model().fit_all);
    QSettings("Velmora", "Velmora SW").remove("shifts");
}
