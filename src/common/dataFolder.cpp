/*
 * Checks and prepares a folder in steps, then moves the whole process into it; a failure at any
 * step returns before the working directory changes.
 */
#include "common/dataFolder.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include <unistd.h>

namespace data_folder {

Status enter(const std::string& folder) {
    if (folder.empty())
        return Status::failure("The data folder is empty");
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error)
        return Status::failure("Cannot make the data folder " + folder + ": " + error.message());
    // Creating entries in a folder needs both write and search permission, and an existing folder
    // passes the step above whatever its permissions.
    if (::access(folder.c_str(), W_OK | X_OK) != 0)
        return Status::failure("The data folder " + folder +
                               " cannot be written: " + std::strerror(errno));
    std::filesystem::current_path(folder, error);
    if (error)
        return Status::failure("Cannot enter the data folder " + folder + ": " + error.message());
    return Status::success();
}

} // namespace data_folder
