#pragma once

#include <string>

// The program's own read-only files (window images, icons), named relative to the working
// folder as in a source checkout. An installed program has none there and reads the copies
// in <prefix>/share/velmora next to its bin/ folder instead.
namespace data_files {

// The working folder's copy when it exists, else the installed copy when that exists,
// else the name unchanged.
std::string locate(const std::string& relative);

// Where the installed copies live for a program in the folder bin_dir.
std::string installed_dir(const std::string& bin_dir);

} // namespace data_files
