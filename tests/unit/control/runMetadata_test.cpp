#include <gtest/gtest.h>

#include <fstream>

#include "../tempDir.h"
#include "run_files/runMetadata.h"

// The crystal's nominal frequency scales every shift and mass read from a run: one that no
// crystal of the instrument has is refused where the metadata is read, with the reason.
TEST(RunMetadata, NominalFrequencyOutsideTheCrystalsIsRefused) {
    TempWorkingDir dir;
    const struct {
        const char* value;
        std::optional<double> read;
        bool refused;
    } cases[] = {
        {"5000000", 5e6, false},
        {"1e6", 1e6, false},
        {"1e8", 1e8, false},
        {"1e300", std::nullopt, true},
        {"999999", std::nullopt, true},
        {"100000001", std::nullopt, true},
        {"-5e6", std::nullopt, true},
        {"0", std::nullopt, true},
        {"null", std::nullopt, false},
        {"\"5e6\"", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        std::ofstream(dir.path() + "/run.json")
            << R"({"crystal": {"nominal_frequency_hz": )" << c.value << "}}";
        const auto notes = run_metadata::read_notes(dir.path() + "/run.csv");
        EXPECT_EQ(notes.nominal_frequency_hz, c.read);
        EXPECT_EQ(run_metadata::nominal_frequency_hz(dir.path() + "/run.csv"), c.read);
        EXPECT_EQ(notes.refused.empty(), !c.refused) << notes.refused;
        if (c.refused) {
            EXPECT_NE(notes.refused.find("nominal_frequency_hz"), std::string::npos);
            EXPECT_NE(notes.refused.find("1-100 MHz"), std::string::npos);
        }
    }
}
