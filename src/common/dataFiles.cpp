/*
 * Finds a program file by trying the name as given, then the same name under the installed folder.
 */
#include "common/dataFiles.h"

#include <filesystem>
#include <system_error>

#include "common/architecture.h"

namespace data_files {

std::string installed_dir(const std::string& bin_dir) {
    // The folder must come without a trailing slash: "/usr/bin" gives "/usr/share/velmora", while
    // "/usr/bin/" would keep "bin" in the result.
    return (std::filesystem::path(bin_dir).parent_path() / "share" / "velmora").string();
}

std::string locate(const std::string& relative) {
    std::error_code ec;
    if (std::filesystem::exists(relative, ec))
        return relative;
    const std::filesystem::path installed =
        std::filesystem::path(installed_dir(Architecture::get_path())) / relative;
    if (std::filesystem::exists(installed, ec))
        return installed.string();
    return relative;
}

} // namespace data_files
