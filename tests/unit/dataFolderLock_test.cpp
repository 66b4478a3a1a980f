/*
 * Checks that one run at a time holds a data folder, and that entering a folder makes it or
 * explains why not. Since a crash cannot be staged within the test's own process, Holder forks a
 * child that takes the lock and then waits to be killed or exits without cleaning up. A pipe tells
 * the parent when the lock is taken, so the parent's own attempt cannot come too early. The later
 * tests need no child and use two locks, or a plain file in the way.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

#include "common/dataFolder.h"
#include "common/dataFolderLock.h"
#include "tempDir.h"

namespace {

// A process that takes the lock of `folder` and keeps it until it is killed, or ends at once
// without giving it back, as a crashed run would.
struct Holder {
    // -1 while there is no child to end or to wait for.
    pid_t pid = -1;

    // Returns once the child has reported, so after a success the lock is known to be taken. With
    // `stay` false the child may still be on its way out, and the caller has to wait for it.
    Status start(const std::string& folder, bool stay) {
        int ready[2];
        if (::pipe(ready) != 0)
            return Status::failure("no pipe");
        pid = ::fork();
        if (pid == 0) {
            ::close(ready[0]);
            // Lives in the child alone. Neither way out of the child runs its destructor, so the
            // lock is not given back.
            DataFolderLock lock;
            const char taken = lock.take(folder) ? '1' : '0';
            [[maybe_unused]] const auto sent = ::write(ready[1], &taken, 1);
            if (!stay)
                ::_exit(0); // no destructor: the lock file stays behind
            for (;;)
                ::pause();
        }
        ::close(ready[1]);
        char taken = '0';
        // If the child dies before it writes, read returns 0, because the parent has closed its
        // own copy of the writing end. Without that close it would wait for ever.
        const bool read = ::read(ready[0], &taken, 1) == 1;
        ::close(ready[0]);
        return read && taken == '1' ? Status::success() : Status::failure("the child took no lock");
    }
    // SIGKILL cannot be caught, so the child gets no chance to release. The wait then collects it;
    // until that is done its process id still exists and could pass for a living holder.
    void kill() {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // Keeps the destructor from signalling an id that the system may have given to another
        // process.
        pid = -1;
    }
    // A failed ASSERT leaves the test early, and the paused child would otherwise outlive it.
    ~Holder() {
        if (pid > 0)
            kill();
    }
};

TEST(DataFolderLock, ASecondRunIsRefusedNamingTheHolderAndALockOfAGoneProcessIsTakenOver) {
    const struct {
        const char* how;
        bool stay; // killed by SIGKILL while holding, or ended without releasing
    } cases[] = {{"killed", true}, {"ended", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        QTemporaryDir dir;
        // Not there yet: taking the lock has to make the folder, or canonical() below would throw.
        const std::string folder = dir.path().toStdString() + "/data";
        Holder holder;
        ASSERT_TRUE(holder.start(folder, c.stay));
        // Kept apart, because ending the holder resets its own `pid`.
        const pid_t holder_pid = holder.pid;

        DataFolderLock mine;
        if (c.stay) {
            const Status refused = mine.take(folder, "--data-folder");
            ASSERT_FALSE(refused);
            // The message names the resolved path, which differs from `folder` when the temporary
            // directory is reached through a link.
            const std::string canonical = std::filesystem::canonical(folder).string();
            EXPECT_EQ(refused.error().rfind("The data folder " + canonical + " is in use by ", 0),
                      0u)
                << refused.error();
            EXPECT_NE(refused.error().find("(process " + std::to_string(holder_pid) + " on host "),
                      std::string::npos)
                << refused.error();
            EXPECT_NE(refused.error().find("common_tests"), std::string::npos) << refused.error();
            EXPECT_NE(refused.error().find("; start this run in another folder (--data-folder)"),
                      std::string::npos)
                << refused.error();
            EXPECT_FALSE(mine.held());
            holder.kill();
        } else {
            ::waitpid(holder.pid, nullptr, 0);
            holder.pid = -1;
            // Shows that the file really was left behind, so the take below is a takeover and not
            // a first lock.
            ASSERT_TRUE(std::filesystem::exists(DataFolderLock::path_of(folder)));
        }
        // In the killed case this is the same object that was refused before, so a refusal must
        // not spoil a later try.
        const Status taken = mine.take(folder);
        EXPECT_TRUE(taken) << taken.error();
        EXPECT_TRUE(mine.held());
    }
}

TEST(DataFolderLock, OneRunAtATimeInTheSameProcessAndTheFolderIsFreeAfterRelease) {
    TempWorkingDir dir;
    DataFolderLock first;
    DataFolderLock second;
    ASSERT_TRUE(first.take("")); // the working directory
    // The holder may take its own folder again, under any name that leads there.
    EXPECT_TRUE(first.take(dir.path())) << "the same folder by another name is already held";
    // A second object is refused even within one process, and the message then names the test's
    // own process id.
    const Status refused = second.take(".");
    ASSERT_FALSE(refused);
    EXPECT_NE(refused.error().find("(process " + std::to_string(::getpid())), std::string::npos)
        << refused.error();

    first.release();
    EXPECT_FALSE(std::filesystem::exists(DataFolderLock::path_of(""))) << "no lock file is left";
    EXPECT_TRUE(second.take("."));
    // The roles are now swapped: having held the folder before gives `first` no right to it.
    EXPECT_FALSE(first.take(dir.path()));
}

TEST(DataFolder, EnterMakesTheFolderOrRefusesWithTheSystemsReason) {
    TempWorkingDir dir;
    std::ofstream(dir.path() + "/plain") << "a file, not a folder\n";
    const struct {
        std::string folder;
        std::string error;  // empty: entered
        bool system_reason; // the system's words follow
    } cases[] = {
        {dir.path() + "/new/data", "", false},
        {dir.path() + "/plain/data",
         "Cannot make the data folder " + dir.path() + "/plain/data: ", true},
        {"", "The data folder is empty", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder);
        const Status entered = data_folder::enter(c.folder);
        if (c.error.empty()) {
            ASSERT_TRUE(entered) << entered.error();
            // Entering also changes the working directory, not just the disk.
            EXPECT_EQ(std::filesystem::current_path(), std::filesystem::path(c.folder));
        } else {
            ASSERT_FALSE(entered);
            // The error must begin with the expected text, and the sizes compared next tell
            // whether more follows. The system's own words vary, so their presence is checked and
            // not their wording.
            EXPECT_EQ(entered.error().rfind(c.error, 0), 0u) << entered.error();
            EXPECT_EQ(entered.error().size() > c.error.size(), c.system_reason) << entered.error();
        }
    }
}

} // namespace
