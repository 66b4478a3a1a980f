/*
 * Round-trip tests of the film model command: shifts computed from a film of known properties go
 * into a CSV, the command is run on it, and the properties it reports are compared with the ones
 * put in. The helpers carry that path: one writes the CSV from a shift function, one runs the
 * command and parses its JSON, one picks a mean out of the result. Other tests check the CSV the
 * command writes, its reading of a run with metadata, and its refusals. Files are named relative
 * to the working directory, so a temporary one has to be in place before the first write.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <complex>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>

#include "cliRun.h"
#include "dataView/handSweeps.h"
#include "films/filmModel.h"
#include "tempDir.h"

// velmora-cli model on files in the RheoQCM layout made by the forward model for a known film:
// three rows before the film, then ten with it, overtones 1 to 9 on a 5 MHz crystal.
namespace {

// In Hz. The RheoQCM files written here carry no f0, and the command then assumes 5000000 Hz, so
// another value here would need --f0 on those command lines.
constexpr double kF0 = 5e6;

using ComplexShift = std::function<std::complex<double>(int n)>;

// The real part of a shift goes to the delf column and the imaginary part to delg, in the order of
// the header. An existing file is truncated, so the same name can be written again for the next
// case.
void write_rheoqcm(const std::string& path, const ComplexShift& shift) {
    std::ofstream out(path);
    out << "t(s),temp(c)";
    for (int n = 1; n <= 9; n += 2)
        out << ",delf" << n << ",delg" << n;
    out << '\n';
    char field[64];
    for (int t = 0; t < 13; ++t) {
        out << t << ",25";
        for (int n = 1; n <= 9; n += 2) {
            // Rows 0 to 2 are exactly zero and stand for the bare crystal; the film is present
            // from t = 3 to t = 12.
            const std::complex<double> s = t < 3 ? 0.0 : shift(n);
            std::snprintf(field, sizeof field, ",%.6f,%.6f", s.real(), s.imag());
            out << field;
        }
        out << '\n';
    }
}

// The interval 3 to 12 takes in just the ten film rows, so the zero rows stay out of the means. A
// failed run is recorded without stopping the test, as ASSERT cannot be used in a function that
// returns a value; the checks that follow then see an empty or partial object.
QJsonObject model_json(const QStringList& args) {
    const CliRun r =
        run_cli(QStringList{"model"} + args + QStringList{"--json", "--interval", "3", "12"});
    EXPECT_EQ(r.status, 0) << r.err.constData();
    return QJsonDocument::fromJson(r.out).object();
}

// A missing quantity gives 0, which fails the nonzero expectations of the callers instead of
// crashing.
double mean(const QJsonObject& doc, const char* quantity) {
    return doc[quantity].toObject()["mean"].toDouble();
}

// d/λ₃ ≈ 0.05, as a soft polymer film in air.
const films::Film kFilm{50, 2e7, 30};

TEST(CliModel, GivesTheFilmBackFromItsShifts) {
    // ρη as density times viscosity in SI units: 998.2 kg/m³ × 1.002e-3 Pa·s ≈ 1.0002. The "water"
    // case passes only if the command uses the same product.
    const films::Medium water{998.2 * 1.002e-3};
    const struct {
        const char* what;
        QStringList args;
        films::Medium medium;
    } cases[] = {
        {"3:5,3 in air", {}, {}},
        {"3:5,5 in air", {"--solve", "3:5,5"}, {}},
        {"fit in air", {"--model", "fit"}, {}},
        {"3:5,3 under water", {"--medium", "water"}, water},
        {"fit under water given as its ρη",
         {"--model", "fit", "--medium", QString::number(water.rho_eta, 'g', 17)},
         water},
    };
    TempWorkingDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The film is the same in all cases; only the medium changes the shifts, and it must match
        // the one named in the case's arguments.
        write_rheoqcm("film.csv",
                      [&](int n) { return films::film_shift(n, kFilm, c.medium, kF0); });
        const QJsonObject doc = model_json(QStringList{"film.csv"} + c.args);
        EXPECT_NEAR(mean(doc, "drho_ug_cm2"), 50, 0.05);
        EXPECT_NEAR(mean(doc, "grho3_pa_g_cm3"), 2e7, 2e4);
        EXPECT_NEAR(mean(doc, "phi_deg"), 30, 0.05);
        EXPECT_NEAR(mean(doc, "d_over_lambda3"), 0.0512, 0.001);
        EXPECT_EQ(doc["rows"].toInt(), 10);
        EXPECT_EQ(doc["solved"].toInt(), 10);
        EXPECT_EQ(doc["thin"].toInt(), 0);
        // Compared exactly. This holds for the numeric medium because 17 significant digits bring
        // a double back unchanged from text.
        EXPECT_EQ(doc["rho_eta"].toDouble(), c.medium.rho_eta);
        // The layout has no columns for standard deviations, so the command reports the one it
        // assumed.
        EXPECT_EQ(doc["assumed_sd_hz"].toDouble(), 0.1);
        EXPECT_EQ(doc["f0_hz"].toDouble(), kF0);
        EXPECT_EQ(doc["layout"].toString(), "RheoQCM layout");
    }
}

// A Kelvin-Voigt film of 500 nm at 1 g/cm³ (dρ = 50 µg/cm²), μ = 10 MPa, η = 10 mPa·s.
TEST(CliModel, VoigtFilmGivesItsThicknessModulusAndViscosity) {
    TempWorkingDir dir;
    write_rheoqcm("voigt.csv", [](int n) {
        const double omega = films::angular_frequency(n, kF0);
        // In SI units, ρG′ + iρωη: the loss part grows with the overtone, which is what sets a
        // Voigt film apart from one with a fixed modulus. The areal mass passed below is 500e-9 m
        // × 1e3 kg/m³ = 5e-4 kg/m².
        const std::complex<double> grho(1e3 * 1e7, 1e3 * omega * 1e-2);
        return films::film_shift_grho(n, 5e-4, grho, {}, kF0);
    });
    // The density is what turns areal mass into thickness: 50 µg/cm² at 1 g/cm³ is 500 nm.
    const QJsonObject doc = model_json({"voigt.csv", "--model", "voigt", "--density", "1.0"});
    EXPECT_NEAR(mean(doc, "thickness_nm"), 500, 1);
    EXPECT_NEAR(mean(doc, "shear_modulus_pa"), 1e7, 1e5);
    EXPECT_NEAR(mean(doc, "viscosity_pa_s"), 1e-2, 1e-4);
    EXPECT_EQ(doc["model"].toString(), "voigt");
    EXPECT_EQ(doc["solved"].toInt(), 10);
}

// Every row of the input is a row of the output, those before the film too, with the exact
// header; the rows without a determined modulus leave its fields empty.
TEST(CliModel, WritesOneRowPerInputRowBesideTheInput) {
    TempWorkingDir dir;
    write_rheoqcm("film.csv", [](int n) { return films::film_shift(n, kFilm, {}, kF0); });
    const CliRun r = run_cli({"model", "film.csv"});
    ASSERT_EQ(r.status, 0) << r.err.constData();
    EXPECT_EQ(r.out.trimmed(), "film_model.csv");
    EXPECT_TRUE(r.err.contains("taken as ±0.1 Hz")) << r.err.constData();
    EXPECT_TRUE(r.err.contains("f0 = 5000000 Hz, assumed")) << r.err.constData();
    QFile file("film_model.csv");
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().trimmed().split('\n');
    // The header and 13 rows. Trimming first matters, since the final newline would otherwise add
    // an empty element to the split.
    ASSERT_EQ(lines.size(), 14);
    EXPECT_EQ(lines[0], "time_s,drho_ug_cm2,drho_sd_ug_cm2,grho3_pa_g_cm3,grho3_sd_pa_g_cm3,"
                        "phi_deg,phi_sd_deg,d_over_lambda3,ok,note");
    const QList<QByteArray> before = lines[1].split(',');
    // Only a lower bound, as a comma within the note would split it into further fields.
    ASSERT_GE(before.size(), 10);
    EXPECT_EQ(before[0], "0.000");
    EXPECT_TRUE(before[3].isEmpty() && before[5].isEmpty()) << lines[1].constData();
    const QList<QByteArray> with = lines[13].split(',');
    ASSERT_EQ(with.size(), 10);
    EXPECT_EQ(with[0], "12.000");
    EXPECT_EQ(with[8], "1");
    EXPECT_NEAR(with[1].toDouble(), 50, 0.05);
}

// A run is read from its per-sweep results (one row per cycle, with their SDs), whether named by
// its CSV or by that file; f0 is the crystal's in the run's metadata unless given.
TEST(CliModel, ReadsARunWithItsCrystal) {
    TempWorkingDir dir;
    hand_sweeps::damping_step_5MHz("step_");
    // Deliberately not the 5 MHz of the sweeps, so that 10 MHz in the result can only have come
    // from this metadata. The temporary stream closes at the end of the statement, before the
    // command reads the file.
    std::ofstream("step_.json") << R"({"crystal": {"nominal_frequency_hz": 10000000}})";
    const struct {
        QStringList args;
        double f0_hz;
        const char* from;
    } cases[] = {
        {{"step_.csv"}, 10e6, "the crystal's nominal frequency in the run's metadata"},
        {{"step_.sweeps.csv"}, 10e6, "the crystal's nominal frequency in the run's metadata"},
        {{"step_.csv", "--f0", "4.998e6"}, 4.998e6, "given"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r =
            run_cli(QStringList{"model"} + c.args +
                    QStringList{"--model", "bulk", "--reference", "0", "7.9", "--json"});
        ASSERT_EQ(r.status, 0) << r.err.constData();
        const QJsonObject doc = QJsonDocument::fromJson(r.out).object();
        EXPECT_EQ(doc["layout"].toString(), "run");
        // The stem "step_" plus "_model.csv", hence the double underscore; naming the sweeps file
        // leads to the same output name.
        EXPECT_EQ(doc["output"].toString(), "step__model.csv");
        EXPECT_EQ(doc["reference"].toString(), "against the means over 0 to 7.9 s");
        EXPECT_FALSE(doc.contains("assumed_sd_hz"));
        EXPECT_EQ(doc["rows"].toInt(), 9);
        EXPECT_EQ(doc["f0_hz"].toDouble(), c.f0_hz);
        EXPECT_EQ(doc["f0_from"].toString(), c.from);
    }
}

TEST(CliModel, RefusesWhatItCannotDo) {
    TempWorkingDir dir;
    { std::ofstream("two.csv") << "t(s),delf3,delg3,delf5,delg5\n0,0,0,0,0\n"; }
    // The single row at t = 0 and the overtones 3 and 5 are what make some of these fail: 3:7,7
    // asks for an absent overtone, and the reference 5 to 9 s contains no row.
    const struct {
        QStringList args;
        const char* says;
    } cases[] = {
        {{"two.csv", "--solve", "3:5,3", "--model", "fit"}, "either --solve or --model"},
        {{"two.csv", "--solve", "3:7,7"}, "needs overtone 7, which the file has no shifts of"},
        {{"two.csv", "--interval", "0", "1"}, "--interval goes with --json"},
        {{"two.csv", "--medium", "syrup"}, "--medium is air, water or"},
        {{"two.csv", "--model", "maxwell"}, "--model is fit, voigt or bulk"},
        {{"two.csv", "--reference", "5", "9"}, "Choose another with --reference"},
        {{"two.csv", "-o", "two.csv"}, "would overwrite"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const CliRun r = run_cli(QStringList{"model"} + c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_TRUE(r.err.contains(c.says)) << r.err.constData();
    }
}

} // namespace
