/*
 * Writes the CSV through one stdio handle. open must succeed before append, and both flush, so a
 * write that fails there comes back as a failed Status.
 */
#include "truthLog.h"

#include <cerrno>
#include <cstring>

namespace sim {

Status TruthLog::open(const std::string& path) {
    _path = path;
    _file.reset(std::fopen(path.c_str(), "a"));
    if (!_file)
        return Status::failure("cannot open the truth log " + path + ": " + std::strerror(errno));
    // The position after opening for append need not be the end, so it is moved there first; 0
    // then means an empty file, the one case that gets the header.
    if (std::fseek(_file.get(), 0, SEEK_END) == 0 && std::ftell(_file.get()) == 0)
        std::fprintf(_file.get(), "%s\n", kHeader);
    if (std::fflush(_file.get()) != 0)
        return Status::failure("cannot write the truth log " + path + ": " + std::strerror(errno));
    return Status::success();
}

Status TruthLog::append(double time_s, double unix_time, const OvertoneResonance& overtone) {
    if (!_file)
        return Status::failure("the truth log is not open");
    // A width of 250 gives a gamma of 125.
    std::fprintf(_file.get(), "%.6f,%.6f,%d,%.6f,%.6f,%.6f\n", time_s, unix_time, overtone.number,
                 overtone.frequency, overtone.width, overtone.width / 2.0);
    if (std::fflush(_file.get()) != 0)
        return Status::failure("cannot write the truth log " + _path + ": " + std::strerror(errno));
    return Status::success();
}

} // namespace sim
