#include "common/fileStorage.h"

#include "common/fileManager.h"
#include "common/numberTable.h"
#include "core/constants.h"

Status FileStorage::TXT_sweeps_save(const std::string& filename, const std::string& path,
                                    const std::vector<double>& data_save1,
                                    const std::vector<double>& data_save2,
                                    const std::vector<double>& data_save3) {
    const std::string full_path =
        FileManager::create_full_path(filename, Constants::txt_extension, path);
    if (data_save1.size() != data_save2.size() || data_save1.size() != data_save3.size())
        return Status::failure("Cannot write the file " + full_path +
                               ": its three columns differ in length");
    if (!FileManager::create_dir(path))
        return Status::failure("Cannot create the folder " + path);
    return NumberTableText::write_atomically(
        full_path, NumberTableText::exponent_rows({&data_save1, &data_save2, &data_save3}));
}

Status FileStorage::TXT_sweeps_save(long long filename, const std::string& path,
                                    const std::vector<double>& data_save1,
                                    const std::vector<double>& data_save2,
                                    const std::vector<double>& data_save3) {
    return TXT_sweeps_save(std::to_string(filename), path, data_save1, data_save2, data_save3);
}
