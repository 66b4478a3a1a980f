#include "common/atomicFile.h"

#include <cstring>

#include "common/systemFile.h"

namespace atomic_file {

Status replace(const std::string& path, const std::string& content) {
    if (const int why = system_file::replace_whole(path, content); why != 0)
        return Status::failure("Cannot write the file " + path + ": " + std::strerror(why));
    return Status::success();
}

} // namespace atomic_file
