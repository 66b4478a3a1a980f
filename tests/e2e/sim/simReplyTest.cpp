// The simulator's sweep replies: grammar, where the resonances lie, the scenario clock and
// the temperature controller, seen from a plain POSIX client on the pseudo-terminal.
#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "ptyClient.h"
#include "simHarness.h"

namespace {

using sim_harness::SimProcess;

// Frequencies carry one decimal and the step is in its shortest form: a centre of 10 MHz gives
// "9988000.0;10006000.0;1". %g keeps six significant digits, which is enough for the steps used
// here.
std::string sweep_command(double start, double stop, double step) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.1f;%.1f;%g\n", start, stop, step);
    return buf;
}

// Sweeps the measurement window (12 kHz below, 6 kHz above) and returns the frequency of
// the magnitude peak.
double peak_of_window(PtyClient& port, double centre, DecodedSweep* keep = nullptr) {
    // The step must stay at 1 Hz: 18000 Hz then gives 18001 points, and an index into the sweep is
    // also its offset in Hz from the start, which the return value relies on.
    port.send(sweep_command(centre - 12000, centre + 6000, 1));
    const DecodedSweep sweep = decode_sweep(port.read_replies());
    EXPECT_EQ(sweep.problem, "");
    EXPECT_EQ(sweep.db.size(), 18001u);
    if (keep)
        *keep = sweep;
    return centre - 12000 + double(smoothed_peak(sweep.db));
}

struct WindowCase {
    const char* crystal;
    const char* f0;
    int overtone;
};

class SimWindow : public ::testing::TestWithParam<WindowCase> {};

TEST_P(SimWindow, ReplyFollowsGrammarAndPeakSitsAtTheModelledResonance) {
    const auto c = GetParam();
    SimProcess sim;
    // With the anharmonic term at zero the expected resonance is exactly the overtone number times
    // f0.
    const Status started = sim.start({"--crystal", c.crystal, "--f0", c.f0, "--anharmonic", "0"});
    ASSERT_TRUE(started) << started.error();
    PtyClient port(sim.device_path());
    ASSERT_TRUE(port.is_open());
    const double resonance = c.overtone * std::stod(c.f0);
    // Rounding to a whole kHz and adding 1500 Hz keeps the peak away from a fixed index. For
    // 9999000 the centre is 10000500 and the window starts at 9988500, so the peak belongs at
    // index 10500; other cases fall within 500 of that.
    const double centre = std::round(resonance / 1000.0) * 1000.0 + 1500.0;
    port.send(sweep_command(centre - 12000, centre + 6000, 1));
    const std::string reply = port.read_replies();

    ASSERT_FALSE(reply.empty());
    EXPECT_EQ(reply.back(), 's');
    // Together with the check on the last byte, this proves that the terminator appears only at
    // the end, so a reader may stop at the first 's'.
    EXPECT_EQ(std::count(reply.begin(), reply.end(), 's'), 1);
    const DecodedSweep sweep = decode_sweep(reply);
    ASSERT_EQ(sweep.problem, "");
    ASSERT_EQ(sweep.db.size(), 18001u);
    const auto fields = status_fields(sweep.status);
    EXPECT_EQ(fields.status, "0"); // control off at power-up
    EXPECT_EQ(fields.reg, 0);

    const double peak = centre - 12000 + double(smoothed_peak(sweep.db));
    // Located within a few percent of the overtone's bandwidth (quality factor 8000 at the
    // fundamental, growing with the square root of the overtone number).
    const double width = resonance / (8000.0 * std::sqrt(double(c.overtone)));
    // For the 9999000 Hz fundamental the width is about 1250 Hz and the tolerance 37 Hz; for its
    // fifth overtone they are about 2795 Hz and 84 Hz.
    EXPECT_NEAR(peak, resonance, 0.03 * width);
    // The first 200 points lie far below the resonance and serve as the baseline. The 0.0 makes
    // the sum a double; an integer 0 would truncate at each addition.
    const double edge = std::accumulate(sweep.db.begin(), sweep.db.begin() + 200, 0.0) / 200;
    // Subtracting the window's start turns the frequency back into an index, which holds only at a
    // 1 Hz step.
    const double height = sweep.db[size_t(peak - (centre - 12000))] - edge;
    EXPECT_GT(height, 1.5);
    EXPECT_LT(height, 8.0);
}

INSTANTIATE_TEST_SUITE_P(Overtones, SimWindow,
                         ::testing::Values(WindowCase{"10", "9999000", 1},
                                           WindowCase{"10", "9999000", 5},
                                           WindowCase{"5", "4999300", 3},
                                           WindowCase{"5", "4999300", 9}),
                         [](const auto& info) {
                             return std::string("crystal") + info.param.crystal + "MHz_overtone" +
                                    std::to_string(info.param.overtone);
                         });

// The host's calibration: ten integer sections of 10001 points from 1 to 51 MHz, joined,
// then strict maxima over +/- d points. Every odd overtone must come out as one peak.
struct CalibrationCase {
    const char* crystal;
    // Counted in points of 500 Hz: 16000 is 8 MHz and 20000 is 10 MHz. It must stay below the
    // distance between odd overtones, 10 MHz for the 5 MHz crystal and 20 MHz for the 10 MHz one,
    // or a higher neighbour would hide a real peak.
    size_t half_width;
    std::vector<int> overtones;
};

class SimCalibration : public ::testing::TestWithParam<CalibrationCase> {};

TEST_P(SimCalibration, TenSectionsShowOnePeakPerOddOvertone) {
    const auto c = GetParam();
    SimProcess sim;
    const Status started = sim.start({"--crystal", c.crystal});
    ASSERT_TRUE(started) << started.error();
    PtyClient port(sim.device_path());
    std::vector<double> db;
    for (int k = 0; k < 10; ++k) {
        // Section k covers 5 MHz from 1 + 5k MHz, so the last runs from 46 to 51 MHz.
        const long start = 1000000L + k * 5000000L;
        port.send(std::to_string(start) + ";" + std::to_string(start + 5000000) + ";500\n");
        const DecodedSweep section = decode_sweep(port.read_replies());
        ASSERT_EQ(section.problem, "") << "section " << k;
        ASSERT_EQ(section.db.size(), 10001u) << "section " << k;
        // Each later section begins at the frequency where the previous one ended. Dropping that
        // repeated point gives 10001 + 9 * 10000 = 100001 points and keeps index i at 1 MHz + 500
        // Hz * i; otherwise the peaks would drift by one point per section.
        db.insert(db.end(), section.db.begin() + (k > 0 ? 1 : 0), section.db.end());
    }
    ASSERT_EQ(db.size(), 100001u);

    std::vector<double> peaks;
    const size_t d = c.half_width;
    for (size_t i = 1; i + 1 < db.size(); ++i) {
        bool peak = true;
        // Both ends of the window are clamped: i - d is unsigned and would wrap for small i. A tie
        // with any other point disqualifies i, so a flat top yields no peak.
        for (size_t j = (i > d ? i - d : 0); j <= std::min(db.size() - 1, i + d) && peak; ++j)
            peak = j == i || db[i] > db[j];
        if (peak)
            peaks.push_back(1e6 + 500.0 * double(i));
    }
    // This has to stop the test on a mismatch, because the loop below indexes both lists together.
    ASSERT_EQ(peaks.size(), c.overtones.size());
    const double nominal = std::stod(c.crystal) * 1e6;
    for (size_t i = 0; i < peaks.size(); ++i)
        EXPECT_NEAR(peaks[i], c.overtones[i] * nominal, 0.002 * c.overtones[i] * nominal);
}

// The lists hold the odd overtones inside the swept range: the eleventh of 5 MHz would be at 55
// MHz and the seventh of 10 MHz at 70 MHz, both above 51 MHz.
INSTANTIATE_TEST_SUITE_P(Crystals, SimCalibration,
                         ::testing::Values(CalibrationCase{"5", 16000, {1, 3, 5, 7, 9}},
                                           CalibrationCase{"10", 20000, {1, 3, 5}}),
                         [](const auto& info) {
                             return std::string("crystal") + info.param.crystal + "MHz";
                         });

TEST(SimScenario, MassStepShiftsEachOvertoneByItsNumberAndDampingFlattensThePeak) {
    SimProcess sim;
    // One scenario second per sweep: sweeps 1 and 2 before the steps, 3 and 4 after.
    const Status started =
        sim.start({"--f0", "9999000", "--anharmonic", "0", "--sweep-clock", "1", "--mass-step",
                   "-150@2", "--diss-step", "600@2", "--noise-db", "0.005"});
    ASSERT_TRUE(started) << started.error();
    PtyClient port(sim.device_path());
    DecodedSweep before;
    DecodedSweep after;
    EXPECT_NEAR(peak_of_window(port, 10000000, &before), 9999000, 20);
    EXPECT_NEAR(peak_of_window(port, 30000000), 29997000, 40);
    // The -150 Hz step scales with the overtone number: 9999000 - 150 = 9998850 here, and 29997000
    // - 3 * 150 = 29996550 at the third overtone.
    EXPECT_NEAR(peak_of_window(port, 10000000, &after), 9998850, 20);
    EXPECT_NEAR(peak_of_window(port, 30000000), 29996550, 40);

    // The top is a raw maximum and the baseline a single point, so the result leans on the low
    // noise level passed to start.
    const auto height = [](const DecodedSweep& s) {
        return *std::max_element(s.db.begin(), s.db.end()) - s.db.front();
    };
    // At 1 Hz per point, the count above half height is the peak's width in Hz, so damping must
    // both lower the peak and raise this number.
    const auto points_above_half = [&](const DecodedSweep& s) {
        const double half = s.db.front() + height(s) / 2;
        return std::count_if(s.db.begin(), s.db.end(), [&](double v) { return v > half; });
    };
    EXPECT_LT(height(after), height(before) - 0.5);
    EXPECT_GT(points_above_half(after), points_above_half(before) + 300);
}

TEST(SimScenario, SameSeedGivesTheSameBytesAndStreamedRepliesAreWhole) {
    // Each call runs a new process, so no state carries over between sweeps. The start check is an
    // EXPECT because a fatal assertion cannot be used in a function that returns a value.
    const auto one_sweep = [](std::vector<std::string> args) {
        SimProcess sim;
        const Status started = sim.start(args);
        EXPECT_TRUE(started) << started.error();
        PtyClient port(sim.device_path());
        port.send("9988000.0;10006000.0;1\n");
        return port.read_replies();
    };
    const std::string first = one_sweep({"--seed", "7"});
    // Compares a second process with the same seed and, at once, shows that a point time changes
    // only the pace and not the bytes.
    EXPECT_EQ(one_sweep({"--seed", "7", "--point-time-us", "20"}), first);
    EXPECT_NE(one_sweep({"--seed", "8"}), first);
}

// Status control flow of the TEC: off (0), approaching (1), in range (2), off again; the
// set commands answer nothing, so the first bytes after them belong to F.
TEST(SimTemperature, ControllerApproachesTheSetPointAndReportsItsState) {
    SimProcess sim;
    // Ten scenario seconds per sweep put 110 seconds between the first and the twelfth status,
    // time for the controller to settle without a real wait.
    const Status started = sim.start({"--sweep-clock", "10", "--ambient", "22"});
    ASSERT_TRUE(started) << started.error();
    PtyClient port(sim.device_path());
    // T counts in thousandths of a degree, so T30000 is the 30.0 expected at the end.
    port.send("T30000\nC50\nP500\nI50\nD300\nX1\nF\n");
    EXPECT_EQ(port.read_until([](const std::string& b) { return b.find('\n') != b.npos; }),
              "0.1.5\r\n");

    std::vector<StatusFields> states;
    for (int i = 0; i < 12; ++i) {
        port.send("10000000;10000010;1\n");
        const auto sweep = decode_sweep(port.read_replies());
        ASSERT_EQ(sweep.problem, "");
        states.push_back(status_fields(sweep.status));
    }
    EXPECT_EQ(states.front().status, "1");
    EXPECT_NEAR(states.front().temperature, 22.0, 0.1);
    EXPECT_EQ(states.back().status, "2");
    EXPECT_NEAR(states.back().temperature, 30.0, 0.1);
    for (size_t i = 1; i < states.size(); ++i)
        EXPECT_GE(states[i].temperature, states[i - 1].temperature - 0.05);

    // Both refused settings must show in one register: 8 for C5 plus 8192 for T90000 makes 8200.
    // X0 comes first, so the status reads off in the same reply.
    port.send("X0\nC5\nT90000\n10000000;10000010;1\n");
    const auto off = status_fields(decode_sweep(port.read_replies()).status);
    EXPECT_EQ(off.status, "0");
    EXPECT_EQ(off.reg, (1 << 3) | (1 << 13)); // cycling time too small, value out of range
}

} // namespace
