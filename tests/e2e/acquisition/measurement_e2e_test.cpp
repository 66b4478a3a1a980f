#include <gtest/gtest.h>

#include <cmath>

#include "acquisitionRun.h"
#include "base/numberText.h"
#include "common/fileManager.h"
#include "common/instrumentFiles.h"
#include "common/numberTable.h"
#include "run/runMessages.h"

namespace {

// The records of a channel as (k, overtone, read-error) triples.
struct Record {
    double k, overtone, read_error, left, right;
};
std::vector<Record> records(AcquisitionRun& run, std::vector<Element>& raw) {
    auto more = run.take_all(ChannelId::queue6);
    raw.insert(raw.end(), more.begin(), more.end());
    std::vector<Record> out;
    for (const auto& e : raw) {
        const auto s = std::get<run::MeasurementStatus>(
            *run::decode(ChannelId::queue6, e, run::RunKind::measurement));
        out.push_back({double(s.counter), s.overtone ? double(*s.overtone) : -1.0,
                       double(s.read_error), double(s.left_cutoff_missing),
                       double(s.right_cutoff_missing)});
    }
    return out;
}

} // namespace

TEST(SingleMeasurement, WarmUpThenAveragesTemperatureStepAndStop) {
    AcquisitionRun run({"--crystal", "10"});
    ASSERT_TRUE(run.sim_started) << run.sim_started.error();
    ASSERT_TRUE(run.calibrate("@10MHz_QCM"));
    const auto peaks = instrument_files::load_frequencies_file(Constants::cvs_peakfrequencies_path);
    ASSERT_TRUE(peaks);

    // Select the 3rd overtone by its peak text, as the window lists it.
    ASSERT_TRUE(run.start(SourceType::serial, number_text::shortest((*peaks)[1])));
    std::vector<Element> raw;
    ASSERT_TRUE(
        run.wait_until([&] { return run.server->pending(ChannelId::queue6) >= 13; }, 120000));
    // Before any record is taken, count what each channel holds per record.
    const std::size_t amplitudes = run.server->pending(ChannelId::queue1);
    const std::size_t frequencies = run.server->pending(ChannelId::queue3);
    const auto recs = records(run, raw);
    std::size_t analysed = 0, after_warm_up = 0;
    for (std::size_t i = 0; i < recs.size(); ++i) {
        EXPECT_EQ(recs[i].k, double(i));
        EXPECT_EQ(recs[i].overtone, -1.0) << "the overtone slot stays absent";
        if (recs[i].read_error == 0) {
            ++analysed;
            if (recs[i].k >= 10)
                ++after_warm_up;
        }
    }
    EXPECT_GE(analysed, 12u);
    EXPECT_GE(amplitudes, analysed);
    EXPECT_GE(frequencies, after_warm_up);
    EXPECT_LE(frequencies, after_warm_up + 1) << "warm-up sweeps put no averages";

    const auto f = run.take_all(ChannelId::queue3);
    ASSERT_FALSE(f.empty());
    EXPECT_NEAR(f.back().at(0)[1], (*peaks)[1], 200.0);
    const auto t = run.take_all(ChannelId::queue5);
    ASSERT_FALSE(t.empty());
    EXPECT_GT(t.back().at(0)[1], 0.0);

    // The first temperature step sends every default setting, in order.
    EXPECT_TRUE(run.sim.wait_for_output("D300", 1, 5));
    const std::string log = run.sim.output();
    const auto pos = [&](const char* c) { return log.find(c); };
    EXPECT_LT(pos("T25000"), pos("C50"));
    EXPECT_LT(pos("C50"), pos("P500"));
    EXPECT_LT(pos("P500"), pos("I50"));
    EXPECT_LT(pos("I50"), pos("D300"));

    // A set point marked pending is sent once more and the mark goes back to 0.
    TemperatureSettings pending;
    pending.pid_pending = 1;
    ASSERT_TRUE(instrument_files::write_config(pending, Constants::manual_frequencies_path));
    ASSERT_TRUE(run.sim.wait_for_output("T25000", 2, 20));
    ASSERT_TRUE(run.wait_until([] {
        const auto s = instrument_files::read_config(Constants::manual_frequencies_path);
        return s && s->pid_pending == 0;
    }));

    EXPECT_NE(run.read_file("Velmora/PeakFrequenciesRT.txt"),
              run.read_file("Velmora/PeakFrequencies.txt"))
        << "tracking moved the window";
    run.stop();
    EXPECT_FALSE(run.child->is_alive());
    EXPECT_EQ(run.read_file("Velmora/PeakFrequenciesRT.txt"),
              run.read_file("Velmora/PeakFrequencies.txt"));
}

TEST(Multiscan, OvertonesFillTheMultiscanChannelsAndTimeOutsEndTheCycle) {
    // After the ten calibration sections, cycle 10's sweep of overtone 2 never ends.
    const struct {
        const char* crystal;
        const char* choice;
        int overtones;
    } crystals[] = {{"10", "@10MHz_QCM", 3}, {"5", "@5MHz_QCM", 5}};
    for (const auto& c : crystals) {
        SCOPED_TRACE(c.crystal);
        const int n = c.overtones;
        const std::string fault = "no-end-mark@" + std::to_string(10 + 10 * n + 3);
        AcquisitionRun run({"--crystal", c.crystal, "--fault", fault});
        ASSERT_TRUE(run.sim_started) << run.sim_started.error();
        ASSERT_TRUE(run.calibrate(c.choice));
        ASSERT_TRUE(run.start(SourceType::multiscan, "whatever"));

        std::vector<Element> raw;
        ASSERT_TRUE(run.wait_until(
            // Through cycle 11, which sweeps every overtone after the cut-short cycle 10.
            [&] { return run.server->pending(ChannelId::queue6) >= std::size_t(11 * n + 4); },
            240000));
        run.stop();
        const auto recs = records(run, raw);
        // Cycles of n sweeps; the time-out at overtone 2 of cycle 10 ends that cycle.
        bool saw_timeout = false;
        for (std::size_t i = 0; i + 1 < recs.size(); ++i) {
            if (recs[i].read_error == 1) {
                EXPECT_EQ(recs[i].overtone, 2.0);
                EXPECT_EQ(recs[i].k, 10.0);
                EXPECT_EQ(recs[i + 1].overtone, 0.0);
                EXPECT_EQ(recs[i + 1].k, recs[i].k + 1);
                saw_timeout = true;
            } else if (recs[i].overtone < n - 1) {
                EXPECT_EQ(recs[i + 1].overtone, recs[i].overtone + 1);
            }
        }
        EXPECT_TRUE(saw_timeout);
        std::size_t averaged = 0;
        for (const auto& r : recs)
            averaged += r.k >= 10 && r.read_error == 0;

        const auto f_multi = run.take_all(ChannelId::queue_F_multi);
        // One element per analysed sweep from cycle 10 on; the sweep cut short by the stop
        // may have put its element before its status record.
        EXPECT_GE(f_multi.size(), averaged);
        EXPECT_LE(f_multi.size(), averaged + 1);
        ASSERT_FALSE(f_multi.empty());
        const auto& last = f_multi.back();
        ASSERT_EQ(last.size(), 2u);
        for (int i = 0; i < 5; ++i) {
            if (i < n) {
                EXPECT_GT(last[1][i], 4e6 * (2 * i + 1));
            } else {
                EXPECT_EQ(last[0][i], 0.0) << "a missing overtone keeps its zeros";
                EXPECT_EQ(last[1][i], 0.0);
            }
        }
        const auto curves = run.take_all(ChannelId::queue_A_multi);
        ASSERT_FALSE(curves.empty());
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(curves.back()[5 + i].size(), i < n ? 18001u : 18000u);
        EXPECT_EQ(run.server->pending(ChannelId::queue_P_multi), 0u);

        for (int j = 0; j < 5; ++j) {
            const std::string file = "Velmora/sweep_data/" + std::to_string(2 * j + 1) + ".txt";
            if (j >= n) {
                EXPECT_FALSE(FileManager::file_exists(file));
                continue;
            }
            const auto sweep = number_table_text::read(file);
            ASSERT_TRUE(sweep) << sweep.error();
            EXPECT_EQ(sweep->rows(), 18001u);
            EXPECT_EQ(sweep->columns, 3u);
        }
    }
}

// A short reply in the middle of a cycle fails that sweep only: its record carries the read
// error, the cycle goes on with the next overtone, and the averages stay on the resonances.
TEST(Multiscan, ShortReplyFailsItsSweepAndTheCycleGoesOn) {
    // Cycle c, overtone j is sweep #11 + 3c + j: here cycle 11, overtone 1.
    AcquisitionRun run({"--crystal", "10", "--fault", "fewer-lines=1@45"});
    ASSERT_TRUE(run.sim_started) << run.sim_started.error();
    ASSERT_TRUE(run.calibrate("@10MHz_QCM"));
    const auto peaks = instrument_files::load_frequencies_file(Constants::cvs_peakfrequencies_path);
    ASSERT_TRUE(peaks);
    ASSERT_TRUE(run.start(SourceType::multiscan, "whatever"));
    std::vector<Element> raw;
    ASSERT_TRUE(run.wait_until(
        [&] { return run.server->pending(ChannelId::queue6) >= std::size_t(3 * 13); }, 240000));
    run.stop();
    const auto recs = records(run, raw);
    ASSERT_GE(recs.size(), std::size_t(3 * 13));
    for (std::size_t i = 0; i < recs.size(); ++i) {
        EXPECT_EQ(recs[i].overtone, double(i % 3)) << "record " << i;
        EXPECT_EQ(recs[i].k, double(i / 3)) << "record " << i;
        EXPECT_EQ(recs[i].read_error, i == 3 * 11 + 1 ? 1.0 : 0.0) << "record " << i;
    }
    const auto f_multi = run.take_all(ChannelId::queue_F_multi);
    ASSERT_FALSE(f_multi.empty());
    // An overtone not yet averaged in the first cycle of averages keeps 0.
    for (const auto& e : f_multi)
        for (int j = 0; j < 3; ++j)
            if (e[1][std::size_t(j)] != 0.0 || &e == &f_multi.back()) {
                EXPECT_NEAR(e[1][std::size_t(j)], (*peaks)[std::size_t(j)], 500.0);
            }
}
