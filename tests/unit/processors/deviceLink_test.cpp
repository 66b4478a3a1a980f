#include "device/deviceLink.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

struct PortGlobTest : ::testing::Test {
    QTemporaryDir dir;
    std::string folder;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path().toStdString() + "/";
        for (const char* name : {"ttyACM0", "ttyACM1", "ttyACM10", "ttyUSB0", ".ttyACM7"})
            std::ofstream(folder + name) << "";
        std::filesystem::create_symlink("/dev/null", folder + "ttyACM5");
        // The target of this link does not exist, so the name matches the pattern but must not be
        // listed.
        std::filesystem::create_symlink(folder + "gone", folder + "ttyACM6");
    }
    void TearDown() override { unsetenv(DeviceLink::PORT_GLOB_ENV); }

    // What the file system lists for the pattern "ttyACM*", in its own order.
    std::vector<std::string> listed() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            // exists() follows links, which drops ttyACM6 and keeps ttyACM5. The prefix test drops
            // ttyUSB0 and the hidden .ttyACM7.
            if (name.rfind("ttyACM", 0) == 0 && std::filesystem::exists(entry.path()))
                names.push_back(folder + name);
        }
        return names;
    }
};

TEST_F(PortGlobTest, PatternListsMatchingDevicesInDirectoryOrder) {
    const auto ports = DeviceLink::glob(folder + "ttyACM*");
    EXPECT_EQ(ports, listed());
    EXPECT_EQ(ports.size(), 4u); // ACM0, ACM1, ACM10 and the link to a device, not the dangling one
    // The question mark stands for exactly one character: ttyACM0, ttyACM1 and ttyACM5 match,
    // ttyACM10 is too long.
    EXPECT_EQ(DeviceLink::glob(folder + "ttyACM?").size(), 3u);
    EXPECT_TRUE(DeviceLink::glob(folder + "nothing*").empty());
    EXPECT_TRUE(DeviceLink::glob("/no/such/folder/ttyACM*").empty());
}

TEST_F(PortGlobTest, EnvironmentPatternReplacesDiscoveryOnEverySystem) {
    setenv(DeviceLink::PORT_GLOB_ENV, (folder + "ttyACM*").c_str(), 1);
    for (OSType os : {OSType::linux, OSType::macosx, OSType::windows, OSType::unknown})
        EXPECT_EQ(DeviceLink::get_ports(os), listed());
    // A port counts as available when its full path is in the list, so the bare name below is
    // refused.
    EXPECT_TRUE(DeviceLink::_is_port_available(folder + "ttyACM1"));
    EXPECT_FALSE(DeviceLink::_is_port_available(folder + "ttyUSB0"));
    EXPECT_FALSE(DeviceLink::_is_port_available("ttyACM1"));

    setenv(DeviceLink::PORT_GLOB_ENV, "", 1);
    // Both sides search the real /dev, so the result does not depend on which devices the machine
    // has.
    EXPECT_EQ(DeviceLink::get_ports(OSType::linux), DeviceLink::glob("/dev/ttyACM*"));
    EXPECT_EQ(DeviceLink::get_ports(OSType::macosx), DeviceLink::glob("/dev/tty.usbmodem*"));
}

} // namespace
