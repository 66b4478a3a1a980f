/*
 * Checks the text files that hold the instrument's state: configuration, peak list, tracked peaks
 * and calibration sweep. The first tests call the free functions with explicit paths, and the
 * later ones go through InstrumentStore, which derives the same paths from a data folder. The peak
 * list comes first in the flow: its first value decides which calibration file is loaded, and the
 * tracking file starts as a copy of it. File contents are compared byte for byte and errors by
 * their full text, so a change of number format or wording shows up here.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/fileManager.h"
#include "common/fileStorage.h"
#include "common/instrumentFiles.h"
#include "common/instrumentStore.h"
#include "tempDir.h"

namespace {
// Reads in binary mode so that line endings are compared as stored. A missing file gives an empty
// string, which means two missing files compare equal.
std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
// Replaces the whole file. The temporary stream is closed at the end of the statement, so the text
// is on disk before the next call reads it. The folder must already exist.
void put(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}
} // namespace

class InstrumentFilesTest : public ::testing::Test {
protected:
    // The dir member is constructed before SetUp runs, so Velmora is created inside the temporary
    // folder and the relative paths in the tests resolve there. Each test gets a new fixture and
    // starts with an empty Velmora.
    void SetUp() override { FileManager::create_dir("Velmora"); }
    TempWorkingDir dir;
};

TEST_F(InstrumentFilesTest, ConfigIsSevenTruncatedIntegers) {
    ASSERT_TRUE(
        instrument_files::write_config(TemperatureSettings{}, Constants::manual_frequencies_path));
    EXPECT_EQ(slurp("Velmora/config.txt"), "25000\n50\n500\n50\n300\n0\n0\n");

    TemperatureSettings s;
    // Truncation writes 32299 here, where rounding would write 32300, so this value tells the two
    // apart.
    s.set_point = 32.3 * 1000; // just below 32300 in double arithmetic
    s.pid_pending = 1;
    s.control = 1;
    ASSERT_TRUE(instrument_files::write_config(s, Constants::manual_frequencies_path));
    EXPECT_EQ(slurp("Velmora/config.txt"), "32299\n50\n500\n50\n300\n1\n1\n");

    const auto back = instrument_files::read_config(Constants::manual_frequencies_path);
    ASSERT_TRUE(back) << back.error();
    // The round trip returns the truncated integer, not the value that was set.
    EXPECT_EQ(back->set_point, 32299);
    EXPECT_EQ(back->control, 1);
}

TEST_F(InstrumentFilesTest, ConfigReaderAcceptsAnyFormAndRejectsTheRest) {
    // Mixes a comment line, an exponent, a blank line, a leading tab and a trailing comment. Seven
    // values remain: 36000, 50, 500, 50, 300, 1, 0. The sixth is pid_pending, and its 1 beside the
    // final 0 shows that the last two are not swapped.
    put("Velmora/config.txt", "# set point\n3.6e4\n\n50.0\n\t500\n50 # I\n300\n1\n0\n");
    const auto s = instrument_files::read_config(Constants::manual_frequencies_path);
    ASSERT_TRUE(s) << s.error();
    EXPECT_EQ(s->set_point, 36000);
    EXPECT_EQ(s->pid_pending, 1);

    put("Velmora/config.txt", "25000\n50\n500\n");
    EXPECT_EQ(instrument_files::read_config(Constants::manual_frequencies_path).error(),
              "The file Velmora/config.txt is malformed: it must hold seven values, one per line");
    std::filesystem::remove("Velmora/config.txt");
    EXPECT_EQ(instrument_files::read_config(Constants::manual_frequencies_path).error(),
              "The file Velmora/config.txt does not exist");

    // NaN has no integer form, so the write must be refused. The file was removed just above, so
    // its absence afterwards shows that the failed call created nothing.
    TemperatureSettings bad;
    bad.set_point = std::nan("");
    EXPECT_FALSE(instrument_files::write_config(bad, Constants::manual_frequencies_path));
    EXPECT_FALSE(std::filesystem::exists("Velmora/config.txt")); // nothing half-written
}

TEST_F(InstrumentFilesTest, PeakFilesAndTracking) {
    const std::vector<double> peaks = {4.99e6, 14.97e6, 24.95e6, 34.93e6, 44.91e6};
    ASSERT_TRUE(instrument_files::write_frequencies_file(peaks, "Velmora/PeakFrequencies.txt"));
    // The source comes first and the tracking file second; this call creates the tracking file
    // that the later steps change.
    ASSERT_TRUE(instrument_files::restore_frequencies_RT(Constants::cvs_peakfrequencies_path,
                                                         Constants::cvs_peakfrequencies_RT_path));
    EXPECT_EQ(slurp("Velmora/PeakFrequencies.txt"), slurp("Velmora/PeakFrequenciesRT.txt"));
    // Each row holds the same frequency twice. One number takes 24 characters, so a row is 24 + 1
    // + 24 + 1 = 50 bytes including the newline.
    EXPECT_EQ(slurp("Velmora/PeakFrequencies.txt").substr(0, 50),
              "4.990000000000000000e+06 4.990000000000000000e+06\n");

    // The index counts from 0, so 1 replaces the second peak, 14.97e6, and the other four must
    // read back unchanged.
    ASSERT_TRUE(
        instrument_files::set_frequencies_RT(1, 9998500.0, Constants::cvs_peakfrequencies_RT_path));
    const auto tracked =
        instrument_files::load_frequencies_file_RT(Constants::cvs_peakfrequencies_RT_path);
    ASSERT_TRUE(tracked);
    std::vector<double> expected = peaks;
    expected[1] = 9998500.0;
    EXPECT_EQ(*tracked, expected);
    EXPECT_NE(slurp("Velmora/PeakFrequenciesRT.txt")
                  .find("9.998500000000000000e+06 9.998500000000000000e+06\n"),
              std::string::npos);

    // Five peaks give the indices 0 to 4, so 5 is the first one without a row. The call must
    // report it and not append a row.
    const Status beyond =
        instrument_files::set_frequencies_RT(5, 1.0, Constants::cvs_peakfrequencies_RT_path);
    EXPECT_EQ(beyond.error(),
              "The file Velmora/PeakFrequenciesRT.txt has no row for overtone index 5");
}

TEST_F(InstrumentFilesTest, CalibrationFileFollowsTheCrystalType) {
    const std::vector<double> f = {1e6, 1.0005e6}, m = {-10.5, -10.25}, p = {3.0, 2.5};
    // Stores the sweep under the name used for the 10 MHz crystal, with one line per point:
    // frequency, magnitude, phase.
    ASSERT_TRUE(FileStorage::TXT_sweeps_save("Calibration_10MHz", "Velmora", f, m, p));
    EXPECT_EQ(slurp("Velmora/Calibration_10MHz.txt"),
              "1.000000000000000000e+06 -1.050000000000000000e+01 3.000000000000000000e+00\n"
              "1.000500000000000000e+06 -1.025000000000000000e+01 2.500000000000000000e+00\n");

    // The calibration file already exists, yet the load fails, because the choice between the two
    // files needs the peak list.
    EXPECT_EQ(instrument_files::load_calibration_file(Constants::cvs_peakfrequencies_path,
                                                      Constants::csv_calibration_path,
                                                      Constants::csv_calibration_path10)
                  .error(),
              "The file Velmora/PeakFrequencies.txt does not exist");

    // The first value, 1.0e7, selects the 10 MHz file; the second row has no part in the choice.
    put("Velmora/PeakFrequencies.txt", "1.0e7 1.0e7\n3.0e7 3.0e7\n");
    const auto sweep = instrument_files::load_calibration_file(Constants::cvs_peakfrequencies_path,
                                                               Constants::csv_calibration_path,
                                                               Constants::csv_calibration_path10);
    ASSERT_TRUE(sweep) << sweep.error();
    // Exact comparison works because 18 decimals in exponent form are more than the 17 significant
    // digits a double needs to survive a round trip through text.
    EXPECT_EQ(sweep->frequency, f);
    EXPECT_EQ(sweep->magnitude, m);
    EXPECT_EQ(sweep->phase, p);

    // No 5 MHz sweep was written, so the file named in the error shows which one was chosen.
    put("Velmora/PeakFrequencies.txt", "5.0e6 5.0e6\n");
    EXPECT_EQ(instrument_files::load_calibration_file(Constants::cvs_peakfrequencies_path,
                                                      Constants::csv_calibration_path,
                                                      Constants::csv_calibration_path10)
                  .error(),
              "The file Velmora/Calibration_5MHz.txt does not exist");

    // A first value that fits neither crystal is an error; the loader does not fall back to the
    // nearest file.
    put("Velmora/PeakFrequencies.txt", "6.0e6 6.0e6\n");
    EXPECT_EQ(instrument_files::load_calibration_file(Constants::cvs_peakfrequencies_path,
                                                      Constants::csv_calibration_path,
                                                      Constants::csv_calibration_path10)
                  .error(),
              "The peak list in Velmora/PeakFrequencies.txt belongs to no known crystal (first "
              "value: 6000000.0 Hz), so no calibration file can be chosen");
}

TEST_F(InstrumentFilesTest, SweepFilesCreateTheirFolder) {
    const std::vector<double> col = {1.0, 2.0};
    // Both sweep_data and deeper are absent at this point, so the writer has to create two levels.
    ASSERT_TRUE(FileStorage::TXT_sweeps_save(3, "Velmora/sweep_data/deeper", col, col, col));
    EXPECT_TRUE(FileManager::file_exists("Velmora/sweep_data/deeper/3.txt"));
    // The third column has one value against two in the others, so the save is refused.
    EXPECT_FALSE(FileStorage::TXT_sweeps_save(5, "Velmora/sweep_data", col, col, {1.0}));
}

// A calibration's three files change together: when the last one cannot be written, the
// peak list and the tracking file keep their old content (or stay absent), so no new peak
// list ever sits beside an old or missing calibration sweep.
TEST_F(InstrumentFilesTest, CalibrationFilesAreReplacedAllOrNothing) {
    const std::vector<double> peaks = {9999000.0, 30003000.0, 50007000.0};
    const std::vector<double> f = {1e6, 1.0005e6}, m = {-10.5, -10.25}, p = {3.0, 2.5};
    const std::string cal = "Velmora/Calibration_10MHz.txt";
    const std::string old_peaks = "1.0e7 1.0e7\n";
    // Differs from the old peak list on purpose: if a rollback restored one file from the other,
    // the comparison below would notice.
    const std::string old_tracked = "1.0001e7 1.0001e7\n";

    ASSERT_TRUE(instrument_files::write_calibration(
        peaks, cal, f, m, p, "Velmora/PeakFrequencies.txt", "Velmora/PeakFrequenciesRT.txt"));
    EXPECT_EQ(slurp("Velmora/PeakFrequencies.txt"),
              "9.999000000000000000e+06 9.999000000000000000e+06\n"
              "3.000300000000000000e+07 3.000300000000000000e+07\n"
              "5.000700000000000000e+07 5.000700000000000000e+07\n");
    // A new calibration resets tracking, so both files start out identical.
    EXPECT_EQ(slurp("Velmora/PeakFrequenciesRT.txt"), slurp("Velmora/PeakFrequencies.txt"));
    // Writes the same sweep through the plain sweep writer as a reference, so the expected text
    // need not be repeated here. The loop below clears the folder, which removes this extra file
    // before the listings are checked.
    ASSERT_TRUE(FileStorage::TXT_sweeps_save("expected", "Velmora", f, m, p));
    EXPECT_EQ(slurp(cal), slurp("Velmora/expected.txt")) << "the sweep writer's format";

    // Crosses two faults with two starting states. One fault strikes when the sweep file is put in
    // place, the other lies in the data itself: one phase value for two frequencies.
    const struct {
        const char* name;
        bool earlier_files; // a calibration was stored before
        bool blocked;       // something that is not a file sits where the sweep goes
        std::vector<double> phase;
    } faults[] = {
        {"last file cannot be replaced", true, true, p},
        {"last file cannot be replaced, first calibration", false, true, p},
        {"sweep columns differ", true, false, {3.0}},
        {"sweep columns differ, first calibration", false, false, {3.0}},
    };
    for (const auto& c : faults) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove_all("Velmora");
        FileManager::create_dir("Velmora");
        if (c.earlier_files) {
            put("Velmora/PeakFrequencies.txt", old_peaks);
            put("Velmora/PeakFrequenciesRT.txt", old_tracked);
        }
        if (c.blocked) {
            // Puts a folder where the sweep file belongs. With a folder inside it is not empty, so
            // it can be neither replaced by a file rename nor removed by a plain delete.
            FileManager::create_dir(cal + "/inside");
        } else if (c.earlier_files) {
            put(cal, "1 2 3\n");
        }
        EXPECT_FALSE(instrument_files::write_calibration(peaks, cal, f, m, c.phase,
                                                         "Velmora/PeakFrequencies.txt",
                                                         "Velmora/PeakFrequenciesRT.txt"));
        if (c.earlier_files) {
            EXPECT_EQ(slurp("Velmora/PeakFrequencies.txt"), old_peaks);
            EXPECT_EQ(slurp("Velmora/PeakFrequenciesRT.txt"), old_tracked);
        } else {
            EXPECT_FALSE(std::filesystem::exists("Velmora/PeakFrequencies.txt"));
            EXPECT_FALSE(std::filesystem::exists("Velmora/PeakFrequenciesRT.txt"));
        }
        if (!c.blocked && c.earlier_files) {
            EXPECT_EQ(slurp(cal), "1 2 3\n");
        }
        // Lists all that is left in the folder, so that a temporary or backup file under any name
        // is caught. Directory order is unspecified, hence the sort.
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator("Velmora"))
            left.push_back(entry.path().filename().string());
        std::sort(left.begin(), left.end());
        std::vector<std::string> expected;
        if (c.earlier_files)
            expected = {"PeakFrequencies.txt", "PeakFrequenciesRT.txt"};
        // The sweep's name is present either as the blocking folder or as the earlier file. It
        // goes in front because C sorts before P. A first calibration with unequal columns expects
        // an empty folder.
        if (c.blocked || c.earlier_files)
            expected.insert(expected.begin(), "Calibration_10MHz.txt");
        EXPECT_EQ(left, expected) << "no staged or kept-aside file stays behind";
    }
}

// Two data folders side by side: what one store calibrates, tracks or configures never shows
// up in the other, and each names its own files in its errors.
TEST_F(InstrumentFilesTest, StoresInTwoFoldersKeepToTheirOwnFiles) {
    // The test does not create a or b itself; the first write to each store has to succeed all the
    // same.
    const InstrumentStore a(dir.path() + "/a"), b(dir.path() + "/b");
    const std::vector<double> f = {1e6, 1.0005e6}, m = {-10.5, -10.25}, p = {3.0, 2.5};
    ASSERT_TRUE(a.write_calibration(CrystalType::MHz10, {9999000.0, 30003000.0}, f, m, p));

    // Index 1 is the second calibrated peak, 30003000. The same request on b must fail, since only
    // a has been calibrated.
    const auto planned = a.plan_overtone(PeakList::calibrated, 1, 18001);
    ASSERT_TRUE(planned) << planned.error();
    EXPECT_EQ(planned->peak, 30003000.0);
    EXPECT_EQ(b.plan_all(PeakList::calibrated, 18001).error(),
              "The file " + dir.path() + "/b/Velmora/PeakFrequencies.txt does not exist");
    // The working directory is a third place that must stay untouched by a store with its own
    // folder.
    EXPECT_FALSE(FileManager::file_exists("Velmora/PeakFrequencies.txt"));
    const auto sweep = a.load_calibration();
    ASSERT_TRUE(sweep) << sweep.error();
    EXPECT_EQ(sweep->magnitude, m);
    EXPECT_EQ(slurp(dir.path() + "/a/Velmora/Calibration_10MHz.txt"),
              slurp(a.calibration_path(CrystalType::MHz10)));

    // Gives b another crystal and three peaks against two in a, so both the first peak and the row
    // count reveal a mix-up between the folders.
    ASSERT_TRUE(b.write_calibration(CrystalType::MHz5, {4.99e6, 14.97e6, 24.95e6}, f, m, p));
    ASSERT_TRUE(a.set_tracked_peak(0, 9998500.0));
    const auto tracked_a = a.plan_all(PeakList::tracked, 18001);
    const auto tracked_b = b.plan_all(PeakList::tracked, 18001);
    ASSERT_TRUE(tracked_a && tracked_b);
    EXPECT_EQ(tracked_a->front().peak, 9998500.0);
    EXPECT_EQ(tracked_a->size(), 2u);
    EXPECT_EQ(tracked_b->front().peak, 4.99e6);
    EXPECT_EQ(tracked_b->size(), 3u);
    // Copies the calibrated peaks over the tracked ones, which discards the 9998500 set above.
    ASSERT_TRUE(a.restore_tracked_peaks());
    EXPECT_EQ(a.load_peaks(PeakList::tracked).value(), a.load_peaks().value());

    TemperatureSettings warm;
    warm.set_point = 30000;
    ASSERT_TRUE(a.write_config(warm));
    EXPECT_EQ(a.read_config()->set_point, 30000);
    EXPECT_EQ(b.read_config().error(),
              "The file " + dir.path() + "/b/Velmora/config.txt does not exist");
}

// The default store is the working directory: the very paths the rest of the program uses.
TEST_F(InstrumentFilesTest, DefaultStoreIsTheWorkingDirectory) {
    // An empty constructor and "." must give the same strings as the constants, with no "./" in
    // front, because the paths are compared as text.
    for (const InstrumentStore& store : {InstrumentStore(), InstrumentStore(".")}) {
        EXPECT_EQ(store.peaks_path(), Constants::cvs_peakfrequencies_path);
        EXPECT_EQ(store.tracked_peaks_path(), Constants::cvs_peakfrequencies_RT_path);
        EXPECT_EQ(store.calibration_path(CrystalType::MHz5), Constants::csv_calibration_path);
        EXPECT_EQ(store.calibration_path(CrystalType::MHz10), Constants::csv_calibration_path10);
        EXPECT_EQ(store.config_path(), Constants::manual_frequencies_path);
        EXPECT_EQ(store.sweep_data_path(), Constants::paths().sweep_data_path);
    }
    const std::vector<double> f = {1e6}, m = {-10.5}, p = {3.0};
    ASSERT_TRUE(InstrumentStore().write_calibration(CrystalType::MHz5, {4.99e6}, f, m, p));
    EXPECT_EQ(slurp("Velmora/PeakFrequenciesRT.txt"), slurp("Velmora/PeakFrequencies.txt"));
    EXPECT_TRUE(FileManager::file_exists("Velmora/Calibration_5MHz.txt"));
    // The stored peak is 4.99e6, not exactly 5e6, and still leads to the 5 MHz sweep: measured
    // peaks lie near the nominal value, so the choice has to allow for a deviation.
    EXPECT_EQ(InstrumentStore().load_calibration()->phase, p);
}
