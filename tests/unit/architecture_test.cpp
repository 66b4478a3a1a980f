/*
 * Checks how a platform description maps to an OSType and how a version text is held against a
 * required major and minor number. Both tests call static functions of Architecture with literal
 * input, then ones that ask the running host, so they pass only on Linux with a runtime that meets
 * 3.2.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "common/architecture.h"

TEST(Architecture, SystemFromPlatformDescription) {
    const struct {
        const char* description;
        OSType os;
    } cases[] = {
        {"Linux-6.1.0-18-amd64-x86_64-with-glibc2.36", OSType::linux},
        {"Windows-10-10.0.19045-SP0", OSType::windows},
        {"Darwin-23.1.0-arm64", OSType::macosx},
        {"macOS-14.1-arm64-arm-64bit", OSType::macosx},
        {"Linux under Windows", OSType::linux}, // the first rule that matches decides
        {"FreeBSD-14.0-RELEASE", OSType::unknown},
        {"linux-lowercase", OSType::unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Architecture::os_from_description(c.description), c.os) << c.description;
    EXPECT_EQ(Architecture::get_os(), OSType::linux);
}

TEST(Architecture, RuntimeGateComparesEachComponent) {
    EXPECT_TRUE(Architecture::version_at_least("5.15.8", 3, 2));
    EXPECT_TRUE(Architecture::version_at_least("3.2.0", 3, 2));
    EXPECT_FALSE(Architecture::version_at_least("3.1.9", 3, 2));
    // The major number alone fails here: 2 is below 3, though 9 is at least 2.
    EXPECT_FALSE(Architecture::version_at_least("2.9.0", 3, 2));
    EXPECT_FALSE(Architecture::version_at_least("6.0.1", 3, 2)); // minor checked on its own
    EXPECT_TRUE(Architecture::is_runtime_version(3, 2));
    const std::string version = Architecture::get_runtime_version();
    EXPECT_EQ(std::count(version.begin(), version.end(), '.'), 2) << version;
}
