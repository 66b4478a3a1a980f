#include <gtest/gtest.h>

#include <QDir>

#include <fstream>
#include <sstream>
#include <string>

#include "../support/smallDisk.h"
#include "common/atomicFile.h"

namespace {

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

// A rewrite that cannot finish leaves the old file whole, whatever stopped it, and says why in
// the system's words.
TEST(AtomicFile, FailedRewriteLeavesTheOldContentAndGivesTheReason) {
    SmallDisk disk(128);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why_not();
    const std::string path = disk.path() + "/PeakFrequenciesRT.txt";
    const std::string old_text = "1.500150000000000000e+07\n";
    ASSERT_TRUE(atomic_file::replace(path, old_text));
    const std::string big(64 * 1024, '7');

    disk.fill(16 * 1024);
    const Status full = atomic_file::replace(path, big);
    EXPECT_NE(full.error().find("No space left on device"), std::string::npos) << full.error();
    EXPECT_EQ(read(path), old_text);
    disk.free_up();

    ASSERT_TRUE(disk.set_read_only(true));
    const Status read_only = atomic_file::replace(path, big);
    EXPECT_NE(read_only.error().find("Read-only file system"), std::string::npos)
        << read_only.error();
    EXPECT_EQ(read(path), old_text);
    ASSERT_TRUE(disk.set_read_only(false));

    // Nothing is left beside it, and a rewrite with room works.
    EXPECT_EQ(
        QDir(QString::fromStdString(disk.path())).entryList(QDir::Files | QDir::Hidden).size(), 1);
    ASSERT_TRUE(atomic_file::replace(path, big));
    EXPECT_EQ(read(path), big);
}
