/*
 * Runs whole calibrations against the simulator and checks both what the child reports and what it
 * leaves on disk. Each test builds an AcquisitionRun, starts a calibration, waits for the child to
 * end and only then drains the channels. The result pair on queue5 separates the outcomes: {0, 0}
 * is success, {1, 0} a failed section and {0, 1} a failure after the sweeps, in the peak step. The
 * file checks then show that a failed run neither creates nor replaces peak files.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "acquisitionRun.h"
#include "common/fileManager.h"
#include "common/instrumentFiles.h"
#include "common/instrumentStore.h"

namespace {

// The length of each element's first vector, which for the amplitude channel shows how far the
// sweep had grown.
std::vector<std::size_t> sizes(const std::vector<Element>& elements) {
    std::vector<std::size_t> out;
    for (const auto& e : elements)
        out.push_back(e.at(0).size());
    return out;
}

// No result and more than one both give an empty vector, which equals none of the expected pairs,
// so a duplicate fails the test too.
std::vector<double> result_of(AcquisitionRun& run) {
    const auto results = run.take_all(ChannelId::queue5);
    return results.size() == 1 ? results[0].at(0) : std::vector<double>{};
}

} // namespace

TEST(Calibration, FiveMegahertzCrystalFindsFivePeaksAndStoresThem) {
    AcquisitionRun run({"--crystal", "5"});
    ASSERT_TRUE(run.sim_started) << run.sim_started.error();
    ASSERT_TRUE(run.start(SourceType::calibration, "@5MHz_QCM"));
    ASSERT_TRUE(run.wait_for_end());
    EXPECT_EQ(run.child->exit_code(), 0);

    EXPECT_EQ(result_of(run), (std::vector<double>{0, 0}));
    const auto amplitudes = sizes(run.take_all(ChannelId::queue1));
    // Ten growing curves and one corrected curve. A section adds 10000 points to the one starting
    // point: 10001 after the first, 20001 after the second, 10 * 10000 + 1 = 100001 after the
    // tenth.
    ASSERT_EQ(amplitudes.size(), 11u);
    EXPECT_EQ(amplitudes[0], 10001u);
    EXPECT_EQ(amplitudes[1], 20001u);
    EXPECT_EQ(amplitudes[9], 100001u);
    EXPECT_EQ(amplitudes[10], 100001u) << "the baseline-corrected sweep";
    const auto records = run.take_all(ChannelId::queue6);
    ASSERT_EQ(records.size(), 10u);
    const StatusRecord last = status_record(records.back());
    // The tenth record carries 9, as sections count from 0 here.
    EXPECT_EQ(last[3], 9.0);
    EXPECT_FALSE(last[4]);
    EXPECT_FALSE(last[5]);

    const auto peaks = instrument_files::load_frequencies_file(Constants::cvs_peakfrequencies_path);
    ASSERT_TRUE(peaks) << peaks.error();
    ASSERT_EQ(peaks->size(), 5u);
    EXPECT_GT(peaks->front(), 4.99e6);
    EXPECT_LT(peaks->front(), 5.01e6);
    // A new calibration also resets the tracking file, so both hold the same peaks.
    EXPECT_EQ(run.read_file("Velmora/PeakFrequencies.txt"),
              run.read_file("Velmora/PeakFrequenciesRT.txt"));
    const auto sweep = instrument_files::read_calibration_sweep("Velmora/Calibration_5MHz.txt");
    ASSERT_TRUE(sweep) << sweep.error();
    // From 1 MHz to 51 MHz in 100000 steps, that is 500 Hz a step, with both ends included.
    ASSERT_EQ(sweep->frequency.size(), 100001u);
    EXPECT_EQ(sweep->frequency.front(), 1e6);
    EXPECT_EQ(sweep->frequency.back(), 51e6);
}

// Two instruments can run side by side: the child keeps to the data folder it is handed.
TEST(Calibration, StoresItsFilesInTheRunsDataFolderOnly) {
    AcquisitionRun run({"--crystal", "5"});
    ASSERT_TRUE(run.sim_started) << run.sim_started.error();
    const InstrumentStore store("instrument B");
    // The constructor of the run made a sweep folder for the working directory only; this store
    // needs its own.
    ASSERT_TRUE(FileManager::create_dir(store.sweep_data_path()));
    ASSERT_TRUE(run.start(SourceType::calibration, "@5MHz_QCM", store.folder()));
    ASSERT_TRUE(run.wait_for_end());
    EXPECT_EQ(result_of(run), (std::vector<double>{0, 0}));

    const auto peaks = store.load_peaks();
    ASSERT_TRUE(peaks) << peaks.error();
    EXPECT_EQ(peaks->size(), 5u);
    EXPECT_TRUE(FileManager::file_exists("instrument B/Velmora/Calibration_5MHz.txt"));
    // The working directory is where an empty data folder would have put these files.
    EXPECT_FALSE(FileManager::file_exists("Velmora/PeakFrequencies.txt"));
    EXPECT_FALSE(FileManager::file_exists("Velmora/Calibration_5MHz.txt"));
}

// The sweeps themselves succeed, so the first value stays 0; the 10 MHz crystal does not match the
// 5 MHz choice, and the second value reports it before anything is stored.
TEST(Calibration, WrongCrystalChoiceLeavesTheFilesAlone) {
    AcquisitionRun run({"--crystal", "10"});
    ASSERT_TRUE(run.sim_started) << run.sim_started.error();
    ASSERT_TRUE(run.start(SourceType::calibration, "@5MHz_QCM"));
    ASSERT_TRUE(run.wait_for_end());
    EXPECT_EQ(result_of(run), (std::vector<double>{0, 1}));
    EXPECT_FALSE(FileManager::file_exists("Velmora/PeakFrequencies.txt"));
    EXPECT_FALSE(FileManager::file_exists("Velmora/Calibration_5MHz.txt"));
}

// A failing section still puts a curve, but one that has not grown: with garbage in section 3 the
// sizes go 10001, 20001, 20001, and with a silent section 2 they go 10001, 10001. No further
// section follows.
TEST(Calibration, FailedSectionsEndTheCalibration) {
    // Garbage in section 3 is a value error; a silent section 2 fails at the read deadline.
    const struct {
        const char* fault;
        std::vector<std::size_t> amplitudes;
    } cases[] = {
        {"garbage@3", {10001, 20001, 20001}},
        {"silent@2", {10001, 10001}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        AcquisitionRun run({"--crystal", "5", "--fault", c.fault});
        ASSERT_TRUE(run.sim_started) << run.sim_started.error();
        ASSERT_TRUE(run.start(SourceType::calibration, "@5MHz_QCM"));
        // Longer than the default wait, since the silent section has to run into its read deadline
        // first.
        ASSERT_TRUE(run.wait_for_end(90000));
        EXPECT_EQ(result_of(run), (std::vector<double>{1, 0}));
        EXPECT_EQ(sizes(run.take_all(ChannelId::queue1)), c.amplitudes);
        const auto records = run.take_all(ChannelId::queue6);
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(status_record(records.back())[0], 1.0);
        EXPECT_FALSE(FileManager::file_exists("Velmora/PeakFrequencies.txt"));
    }
}

// The calibration sweep cannot be stored (something that is not a file sits in its place):
// the calibration fails its peak step and the earlier peak list and tracking file stay, so
// the peaks always belong to the stored calibration sweep.
TEST(Calibration, UnstorableSweepKeepsTheEarlierPeakFiles) {
    AcquisitionRun run({"--crystal", "5"});
    ASSERT_TRUE(run.sim_started) << run.sim_started.error();
    // Two peaks, where a successful 5 MHz calibration would store five, so an overwritten list
    // could not pass for this one.
    const std::vector<double> earlier = {4999000.0, 14997000.0};
    ASSERT_TRUE(instrument_files::write_frequencies_file(earlier, "Velmora/PeakFrequencies.txt"));
    ASSERT_TRUE(instrument_files::restore_frequencies_RT(Constants::cvs_peakfrequencies_path,
                                                         Constants::cvs_peakfrequencies_RT_path));
    // Makes a directory under the sweep file's own name, with an entry inside so that it is not
    // empty.
    ASSERT_TRUE(FileManager::create_dir("Velmora/Calibration_5MHz.txt/in-the-way"));
    const std::string peaks_before = run.read_file("Velmora/PeakFrequencies.txt");

    ASSERT_TRUE(run.start(SourceType::calibration, "@5MHz_QCM"));
    ASSERT_TRUE(run.wait_for_end());
    EXPECT_EQ(result_of(run), (std::vector<double>{0, 1}));
    // Compared as raw text, so even a rewrite of the same peaks in another format would show.
    EXPECT_EQ(run.read_file("Velmora/PeakFrequencies.txt"), peaks_before);
    EXPECT_EQ(run.read_file("Velmora/PeakFrequenciesRT.txt"), peaks_before);
}
