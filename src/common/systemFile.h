#pragma once

#include <string>

// The system's own file calls for the writers that must never leave half a file: every failure
// keeps the system's reason (errno), a write cut short can be cut off again, and a new file is
// renamed over the old one only once it is whole on the disk. POSIX, or the C runtime's twins
// on Windows. Descriptors are plain ints; -1 and errno on failure, as the system gives them.
namespace system_file {

int open_for_append(const std::string& path);
long long file_size(int fd);
bool cut(int fd, long long size); // truncates to `size`
int close_file(int fd);
// Writes all of `text`: 0, or the reason it stopped (errno).
int write_all(int fd, const std::string& text);

// Writes `content` to a new file beside `path` and renames it over `path` once it is on the
// disk: 0, or the reason it failed, and then `path` is as it was.
int replace_whole(const std::string& path, const std::string& content);

} // namespace system_file
