#pragma once

#include <string>
#include <vector>

#include "common/result.h"

// Writers of the files that outlive a run; no state.
class FileStorage {
public:
    // Replaces "<path>/<filename>.txt" with one line per point holding frequency,
    // magnitude and phase in exponent form; creates the folder when missing.
    static Status TXT_sweeps_save(const std::string& filename, const std::string& path,
                                  const std::vector<double>& data_save1,
                                  const std::vector<double>& data_save2,
                                  const std::vector<double>& data_save3);
    static Status TXT_sweeps_save(long long filename, const std::string& path,
                                  const std::vector<double>& data_save1,
                                  const std::vector<double>& data_save2,
                                  const std::vector<double>& data_save3);
};
