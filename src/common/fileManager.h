#pragma once

#include <string>

#include "base/osType.h"

// Path operations on folders and files relative to the working directory; no state.
class FileManager {
public:
    // Creates the folder and its missing parents; true when it is a folder afterwards.
    static bool create_dir(const std::string& path);
    // "name.ext" without a folder, else "folder<sep>name.ext"; the separator is "/" on
    // Linux and macOS and "\" on every other system.
    static std::string create_full_path(const std::string& filename,
                                        const std::string& extension = "txt",
                                        const std::string& path = "");
    static std::string create_full_path(long long filename, const std::string& extension = "txt",
                                        const std::string& path = "");
    // The same join for a given system, so every form can be checked anywhere.
    static std::string create_full_path_for(OSType os, const std::string& filename,
                                            const std::string& extension, const std::string& path);
    // True when the name is an existing regular file; false for an empty name.
    static bool file_exists(const std::string& filename);
};
