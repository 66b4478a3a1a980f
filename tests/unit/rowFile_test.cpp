#include <gtest/gtest.h>

#include <QDir>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../support/smallDisk.h"
#include "common/rowFile.h"

namespace {

const std::string kHeader = "time,value\r\n";

// Rows long enough that a few cross a page of the small disk, so writes are cut part-way.
std::string row(int i) {
    return std::to_string(i) + "," + std::string(700, char('a' + i % 26)) + "\r\n";
}

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string rows(int from, int to) {
    std::string text;
    for (int i = from; i < to; ++i)
        text += row(i);
    return text;
}

} // namespace

TEST(RowFile, FullDiskKeepsWholeRowsAndWritesTheRestWhenSpaceReturns) {
    SmallDisk disk(64);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why_not();
    RowFile file(disk.path() + "/run.csv", kHeader);
    ASSERT_TRUE(file.append(row(0), 0));
    disk.fill();
    int made = 1;
    Status last = Status::success();
    for (; made < 40 && last; ++made)
        last = file.append(row(made), made);
    ASSERT_FALSE(last) << "the disk never filled";
    EXPECT_NE(last.error().find("No space left on device"), std::string::npos) << last.error();
    // What is in the file is whole rows, in order: never half of the one that failed.
    const std::string partial = read(file.path());
    ASSERT_GE(partial.size(), kHeader.size());
    EXPECT_EQ(partial, kHeader + rows(0, int(file.written())));
    EXPECT_GT(file.kept(), 0u);

    disk.free_up();
    ASSERT_TRUE(file.append(row(made), made));
    EXPECT_EQ(read(file.path()), kHeader + rows(0, made + 1));
    EXPECT_EQ(file.kept(), 0u);
    EXPECT_EQ(file.lost(), 0);
    EXPECT_TRUE(file.take_gaps().empty());
}

TEST(RowFile, ReadOnlyOrVanishedFolderKeepsRowsUntilItWorksAgain) {
    SmallDisk disk(256);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why_not();
    const std::string folder = disk.path() + "/logged_data";
    RowFile file(folder + "/run.csv", kHeader);
    ASSERT_TRUE(file.append(row(0), 0)); // makes the folder

    ASSERT_TRUE(disk.set_read_only(true));
    const Status refused = file.append(row(1), 1);
    EXPECT_NE(refused.error().find("Read-only file system"), std::string::npos) << refused.error();
    ASSERT_TRUE(disk.set_read_only(false));
    ASSERT_TRUE(file.append(row(2), 2));
    EXPECT_EQ(read(file.path()), kHeader + rows(0, 3));

    // A folder that goes away is not made again (it may be a stick's mount point): the rows
    // wait for it, and a new file there starts with the header.
    ASSERT_TRUE(QDir(QString::fromStdString(folder)).removeRecursively());
    const Status gone = file.append(row(3), 3);
    EXPECT_NE(gone.error().find("No such file or directory"), std::string::npos) << gone.error();
    EXPECT_FALSE(QDir(QString::fromStdString(folder)).exists());
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder)));
    ASSERT_TRUE(file.append(row(4), 4));
    EXPECT_EQ(read(file.path()), kHeader + rows(3, 5));
}

TEST(RowFile, RowsBeyondTheBoundAreDroppedAsOneGapClosedWhenWritingWorks) {
    SmallDisk disk(4096);
    if (!disk.mounted())
        GTEST_SKIP() << disk.why_not();
    RowFile file(disk.path() + "/run.csv", kHeader);
    ASSERT_TRUE(file.append(row(0), 0));
    ASSERT_TRUE(disk.set_read_only(true));
    // A row every 60 s for 90 minutes: the first half hour's rows cannot all be kept.
    for (int i = 1; i <= 90; ++i)
        EXPECT_FALSE(file.append(row(i), i * 60.0));
    EXPECT_TRUE(file.take_gaps().empty()) << "a gap still growing is not told yet";
    ASSERT_TRUE(disk.set_read_only(false));
    ASSERT_TRUE(file.flush());

    const std::vector<RowFile::Gap> gaps = file.take_gaps();
    ASSERT_EQ(gaps.size(), 1u);
    EXPECT_EQ(gaps[0].from, 60.0);
    EXPECT_EQ(gaps[0].to, 1740.0);
    EXPECT_EQ(gaps[0].rows, 29);
    EXPECT_EQ(file.lost(), 29);
    EXPECT_EQ(read(file.path()), kHeader + row(0) + rows(30, 91));

    // At the run's end rows that still cannot be written are lost, and say so.
    ASSERT_TRUE(disk.set_read_only(true));
    EXPECT_FALSE(file.append(row(91), 91 * 60.0));
    file.abandon();
    const std::vector<RowFile::Gap> last = file.take_gaps();
    ASSERT_EQ(last.size(), 1u);
    EXPECT_EQ(last[0].from, 91 * 60.0);
    EXPECT_EQ(last[0].rows, 1);
    ASSERT_TRUE(disk.set_read_only(false));
}
