/*
 * Checks how FileManager builds paths for each system, creates folders and tells files from
 * folders. The path test is pure string work, while the folder test runs in a temporary working
 * directory.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "common/fileManager.h"
#include "tempDir.h"

TEST(FileManager, FullPathFormsPerSystem) {
    // The system is passed in, so the Windows form can be checked on another host. An empty folder
    // adds no separator, and an unknown system joins with a backslash as Windows does.
    const struct {
        OSType os;
        const char* name;
        const char* ext;
        const char* folder;
        const char* path;
    } cases[] = {
        {OSType::linux, "PeakFrequencies", "txt", "", "PeakFrequencies.txt"},
        {OSType::windows, "PeakFrequencies", "txt", "", "PeakFrequencies.txt"},
        {OSType::linux, "3", "txt", "Velmora/sweep_data", "Velmora/sweep_data/3.txt"},
        {OSType::macosx, "3", "txt", "Velmora/sweep_data", "Velmora/sweep_data/3.txt"},
        {OSType::windows, "3", "txt", "Velmora\\sweep_data", "Velmora\\sweep_data\\3.txt"},
        {OSType::unknown, "run", "csv", "logged_data", "logged_data\\run.csv"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileManager::create_full_path_for(c.os, c.name, c.ext, c.folder), c.path);
    // These overloads take the running system's form. A number serves as a name, and the extension
    // defaults to txt.
    EXPECT_EQ(FileManager::create_full_path(9, "txt", "Velmora/sweep_data"),
              "Velmora/sweep_data/9.txt");
    EXPECT_EQ(FileManager::create_full_path("config"), "config.txt");
}

TEST(FileManager, CreatesFoldersAndTellsFilesApart) {
    TempWorkingDir dir;
    EXPECT_TRUE(FileManager::create_dir("Velmora/sweep_data"));
    EXPECT_TRUE(FileManager::create_dir("Velmora/sweep_data")); // already there
    EXPECT_TRUE(std::filesystem::is_directory("Velmora/sweep_data"));

    std::ofstream("Velmora/file.txt") << "1\n";
    EXPECT_FALSE(FileManager::create_dir("Velmora/file.txt")); // a file is in the way
    EXPECT_TRUE(FileManager::file_exists("Velmora/file.txt"));
    // An existing folder does not count as a file.
    EXPECT_FALSE(FileManager::file_exists("Velmora"));
    EXPECT_FALSE(FileManager::file_exists("Velmora/missing.txt"));
    EXPECT_FALSE(FileManager::file_exists(""));
}
