#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "base/constants.h"
#include "common/atomicFile.h"
#include "common/dataFolderLock.h"
#include "common/fileManager.h"
#include "common/fileStorage.h"
#include "common/logger.h"
#include "common/rowFile.h"
#include "tempDir.h"

// A symbolic link planted where the data folder's files go (by another user of a shared
// folder, or a file copied in from elsewhere) must never make a run write to where it points.

namespace {

namespace fs = std::filesystem;

std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The Logger tells its trouble on standard error, the others by their outcome.
Status logged(const std::string& record) {
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    {
        Logger logger(LoggerLevel::INFO, false);
        Logger::i("", record);
        Logger::close();
    }
    testing::internal::GetCapturedStdout();
    const std::string told = testing::internal::GetCapturedStderr();
    return told.empty() ? Status::success() : Status::failure(told);
}

} // namespace

// Files that grow (the lock, the log, the CSV rows) refuse a link with a message that says
// so; files replaced whole put a new file in the link's place. Either way the file the link
// points to keeps every byte.
TEST(PlantedLinks, NoWriterWritesThroughALinkAtItsPath) {
    const struct {
        const char* what;
        std::string path; // in the data folder
        std::function<Status(const std::string& path)> write;
        bool replaced; // the link gives way to the new file
    } cases[] = {
        {"lock", "Velmora/run.lock",
         [](const std::string&) {
             DataFolderLock lock;
             return lock.take(".");
         },
         false},
        {"log", Logger::log_path(), [](const std::string&) { return logged("a record"); }, false},
        {"measurement rows", "logged_data/run_multi_.csv",
         [](const std::string& path) {
             return RowFile(path, "time,value\r\n").append("1,2\r\n", 1);
         },
         false},
        {"single-overtone CSV", "logged_data/run_3th Overtone.csv",
         [](const std::string&) {
             return FileStorage::CSVsave("run_3th Overtone", "logged_data", 1, 25, 15e6, 1e-6);
         },
         false},
        {"instrument file", "Velmora/PeakFrequencies.txt",
         [](const std::string& path) { return atomic_file::replace(path, "1.5e+07\n"); }, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TempWorkingDir dir;
        fs::create_directories("Velmora");
        fs::create_directories("logged_data");
        const std::string target = dir.path() + "/elsewhere.txt";
        std::ofstream(target) << "a file of someone else\n";
        fs::create_symlink(target, c.path);

        const Status written = c.write(c.path);
        EXPECT_EQ(read(target), "a file of someone else\n");
        if (c.replaced) {
            EXPECT_TRUE(written) << written.error();
            EXPECT_FALSE(fs::is_symlink(c.path));
            EXPECT_EQ(read(c.path), "1.5e+07\n");
        } else {
            EXPECT_FALSE(written);
            EXPECT_NE(written.error().find(c.path + ": it is a symbolic link"), std::string::npos)
                << written.error();
            EXPECT_TRUE(fs::is_symlink(c.path));
        }
    }
}
