/*
 * Small helpers that join file names and query or create folders, reporting trouble as a plain
 * false instead of an exception.
 */
#include "common/fileManager.h"

#include <filesystem>

#include "common/architecture.h"

namespace fs = std::filesystem;

bool FileManager::create_dir(const std::string& path) {
    std::error_code ec;
    if (!fs::is_directory(path, ec))
        fs::create_directories(path, ec);
    // The final state decides, not the creation's own error: a folder made meanwhile by another
    // process counts as success, and a regular file at the path gives false.
    return fs::is_directory(path, ec);
}

std::string FileManager::create_full_path_for(OSType os, const std::string& filename,
                                              const std::string& extension,
                                              const std::string& path) {
    // Without this case an empty folder would yield "/name.txt", a path at the root.
    if (path.empty())
        return filename + "." + extension;
    const bool forward = os == OSType::linux || os == OSType::macosx;
    return path + (forward ? "/" : "\\") + filename + "." + extension;
}

std::string FileManager::create_full_path(const std::string& filename, const std::string& extension,
                                          const std::string& path) {
    // The system is asked once, on the first call.
    static const OSType os = Architecture::get_os();
    return create_full_path_for(os, filename, extension, path);
}

std::string FileManager::create_full_path(long long filename, const std::string& extension,
                                          const std::string& path) {
    return create_full_path(std::to_string(filename), extension, path);
}

bool FileManager::file_exists(const std::string& filename) {
    if (filename.empty())
        return false;
    std::error_code ec;
    // A link to a regular file counts as one; a folder does not.
    return fs::is_regular_file(filename, ec);
}
