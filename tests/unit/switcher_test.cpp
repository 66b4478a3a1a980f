/*
 * Follows a list of peak frequencies until it becomes a sweep ready to run. The first peak decides
 * the crystal type, the type decides which overtone table applies, and a row of that table gives
 * the window around its peak, which planning then spreads over a grid of points. Lists that fit no
 * crystal, indices without a row and absent files must come back as empty results or error texts.
 * The last test takes the same path from files, which have to be written before they can be
 * planned from.
 */
#include <gtest/gtest.h>

#include "base/switcher.h"
#include "common/fileManager.h"
#include "common/instrumentFiles.h"
#include "common/sweepPlanning.h"
#include "tempDir.h"

// Each range is open at both ends: 4000000.0 is no crystal but 4000000.5 is a 5 MHz one, and
// 11000000.0 is out again. Values in the gap from 6 to 9 MHz, such as 7000000.0, belong to neither
// type.
TEST(Switcher, CrystalTypeBoundsAreExclusive) {
    const struct {
        double f0;
        CrystalType type;
    } cases[] = {
        {4000000.0, CrystalType::none},  {4000000.5, CrystalType::MHz5},
        {4999000.0, CrystalType::MHz5},  {5999999.9, CrystalType::MHz5},
        {6000000.0, CrystalType::none},  {9000000.0, CrystalType::none},
        {9000001.0, CrystalType::MHz10}, {10000000.0, CrystalType::MHz10},
        {11000000.0, CrystalType::none}, {7000000.0, CrystalType::none},
    };
    for (const auto& c : cases)
        EXPECT_EQ(crystal_type(c.f0), c.type) << c.f0;
    // An empty list has no first peak to judge by and must give none. The type is spelled out
    // because bare braces would also fit the overload taking a double.
    EXPECT_EQ(crystal_type(std::vector<double>{}), CrystalType::none);
}

TEST(Switcher, NominalFrequencyOfEachCrystalType) {
    EXPECT_EQ(nominal_frequency_hz(CrystalType::MHz5), 5e6);
    EXPECT_EQ(nominal_frequency_hz(CrystalType::MHz10), 10e6);
    EXPECT_EQ(nominal_frequency_hz(CrystalType::none), 0.0); // the metadata then says null
}

// The index counts rows, not overtone numbers: row i is overtone 2i + 1, so row 1 is the third and
// row 4 the ninth.
TEST(Switcher, TablesNameTheirRows) {
    const Overtone_Switcher_5MHz five({5e6, 15e6, 25e6, 35e6, 45e6});
    const auto third = five.overtone5MHz_to_freq_range(1);
    ASSERT_TRUE(third);
    // The suffix is "th" for 3 too. The name is also used in log file names, so its exact text
    // matters.
    EXPECT_EQ(third->name, "3th Overtone");
    // The window is lopsided, 12000 Hz below the peak and 6000 Hz above it.
    EXPECT_EQ(third->start, 15e6 - 12000);
    EXPECT_EQ(third->stop, 15e6 + 6000);
    EXPECT_EQ(third->sg_window, 51);
    EXPECT_EQ(third->spline_factor, 1.0);
    EXPECT_EQ(five.overtone5MHz_to_freq_range(4)->name, "9th Overtone");
    EXPECT_FALSE(five.overtone5MHz_to_freq_range(5));
    EXPECT_FALSE(five.overtone5MHz_to_freq_range(-1));

    const Overtone_Switcher_10MHz ten({10e6, 30e6, 50e6});
    EXPECT_EQ(ten.overtone10MHz_to_freq_range(0)->name, "fundamental");
    EXPECT_EQ(ten.overtone10MHz_to_freq_range(2)->name, "5th Overtone");
    EXPECT_FALSE(ten.overtone10MHz_to_freq_range(3)); // no 7th for 10 MHz
    // The peaks given limit the rows as well: with one peak, index 1 is already out of range.
    EXPECT_FALSE(Overtone_Switcher_10MHz({10e6}).overtone10MHz_to_freq_range(1));
}

TEST(SweepPlanning, FundamentalAndTrackedPlans) {
    const struct {
        double fundamental;
        double start, stop;
    } cases[] = {{10000000.0, 9988000.0, 10006000.0}, {9998500.0, 9986500.0, 10004500.0}};
    // The window follows the fundamental given, not the nominal one: 9998500 - 12000 = 9986500.
    for (const auto& c : cases) {
        const auto plan = sweep_planning::plan_overtone({c.fundamental, 3e7}, 0, 18001, "list");
        ASSERT_TRUE(plan) << plan.error();
        EXPECT_EQ(plan->name, "fundamental");
        EXPECT_EQ(plan->start, c.start);
        EXPECT_EQ(plan->stop, c.stop);
        EXPECT_EQ(plan->step, 1.0);
        ASSERT_EQ(plan->grid.size(), 18001u);
        // Exact comparison works because 18000 Hz over 18000 intervals is a step of 1, and whole
        // numbers of this size are exact in a double. The ASSERT stops at the first wrong point.
        for (std::size_t j = 0; j < plan->grid.size(); ++j)
            ASSERT_EQ(plan->grid[j], c.start + double(j)) << j;
        EXPECT_EQ(plan->spline_points, 18001);
        EXPECT_EQ(plan->sg_window, 51);
    }
}

TEST(SweepPlanning, MissingPlansAreErrorsNotCrashes) {
    EXPECT_EQ(sweep_planning::plan_overtone({7e6}, 0, 18001, "P.txt").error(),
              "The peak list in P.txt belongs to no known crystal: its first value 7000000.0 Hz "
              "is neither a 5 MHz nor a 10 MHz fundamental");
    EXPECT_EQ(sweep_planning::plan_overtone({10e6, 30e6, 50e6}, 3, 18001, "P.txt").error(),
              "Overtone index 3 cannot be planned: the peak list in P.txt offers indices 0 to 2");
    EXPECT_EQ(sweep_planning::plan_overtone({}, 0, 18001, "P.txt").error(),
              "The peak list in P.txt is empty");

    const auto all = sweep_planning::plan_all({5e6, 15e6, 25e6}, 18001, "P.txt");
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), 3u);
    EXPECT_EQ((*all)[2].start, 25e6 - 12000);
    // One peak without a table row, here the fourth of a 10 MHz list, fails the whole call; the
    // three good plans are not returned alone.
    EXPECT_FALSE(sweep_planning::plan_all({10e6, 30e6, 50e6, 70e6}, 18001, "P.txt"));
}

TEST(SweepPlanning, PlansFromTheCalibratedOrTrackedFile) {
    // Must come first, since the paths below are relative to the working directory.
    TempWorkingDir dir;
    FileManager::create_dir("Velmora");
    EXPECT_EQ(sweep_planning::plan_overtone_from_file(Constants::cvs_peakfrequencies_path, 0, 18001)
                  .error(),
              "The file Velmora/PeakFrequencies.txt does not exist");
    ASSERT_TRUE(instrument_files::write_frequencies_file({10e6, 30e6, 50e6},
                                                         Constants::cvs_peakfrequencies_path));
    // The tracked file is made from the calibrated one before a single entry of it is replaced.
    ASSERT_TRUE(instrument_files::restore_frequencies_RT(Constants::cvs_peakfrequencies_path,
                                                         Constants::cvs_peakfrequencies_RT_path));
    ASSERT_TRUE(
        instrument_files::set_frequencies_RT(0, 9998500.0, Constants::cvs_peakfrequencies_RT_path));
    const auto tracked =
        sweep_planning::plan_overtone_from_file(Constants::cvs_peakfrequencies_RT_path, 0, 18001);
    ASSERT_TRUE(tracked);
    EXPECT_EQ(tracked->start, 9986500.0);
    const auto all = sweep_planning::plan_all_from_file(Constants::cvs_peakfrequencies_path, 18001);
    ASSERT_TRUE(all);
    // Three peaks end at index 2, the fifth overtone.
    EXPECT_EQ(all->back().name, "5th Overtone");
}
