#pragma once

#include <string>
#include <string_view>

// The system's own file calls for the writers that must never leave half a file: every failure
// keeps the system's reason (errno), a write cut short can be cut off again, and a new file is
// renamed over the old one only once it is whole on the disk. POSIX, or the C runtime's twins
// on Windows. Descriptors are plain ints; -1 and errno on failure, as the system gives them.
namespace system_file {

// Opens the file for appending, making it when missing. A symbolic link at `path` is refused
// (ELOOP), never followed: a link planted in a data folder must not send a run's rows, its log
// or its lock elsewhere.
int open_for_append(const std::string& path);
// The system's words for a failure to open or write `path`, after "PATH: "; a refused link
// says what it is.
std::string reason(int error);
long long file_size(int fd);
bool cut(int fd, long long size); // truncates to `size`
int close_file(int fd);
// Writes all of `text`: 0, or the reason it stopped (errno).
int write_all(int fd, std::string_view text);

// Writes `content` to a new file beside `path` and renames it over `path` once it is on the
// disk: 0, or the reason it failed, and then `path` is as it was. Whatever was at `path`, a
// link included, is replaced, never written through.
int replace_whole(const std::string& path, const std::string& content);

// The steps of replace_whole for a content written piece by piece. `create_beside` makes a
// new file beside `path` under a name no file had (a name planted in advance cannot redirect
// it) and gives its descriptor and name, or -1 and errno; `put_in_place` puts it on the disk,
// closes it and renames it over `path`: 0, or the reason, and then the new file is gone;
// `discard` closes and removes a new file that is not wanted.
int create_beside(const std::string& path, std::string& temp);
int put_in_place(int fd, const std::string& temp, const std::string& path);
void discard(int fd, const std::string& temp);

} // namespace system_file
