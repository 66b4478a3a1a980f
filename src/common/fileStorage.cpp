/*
 * Stores measurement data in two ways: a sweep replaces its whole text file in one go, while a
 * measurement row is added to the end of a CSV file that is opened and closed for each row. Both
 * CSV writers build their header and row as text and hand them to one shared append routine, which
 * decides whether the header is needed. No state is kept between calls, so the file's existence
 * alone tells a first row from a later one.
 */
#include "common/fileStorage.h"

#include <cerrno>
#include <iostream>

#include "base/constants.h"
#include "base/localClock.h"
#include "common/csvRows.h"
#include "common/fileManager.h"
#include "common/logger.h"
#include "common/numberTable.h"
#include "common/systemFile.h"

Status FileStorage::TXT_sweeps_save(const std::string& filename, const std::string& path,
                                    const std::vector<double>& data_save1,
                                    const std::vector<double>& data_save2,
                                    const std::vector<double>& data_save3) {
    const std::string full_path =
        FileManager::create_full_path(filename, Constants::txt_extension, path);
    // Checked before the folder or file is touched, so columns of unequal length leave an earlier
    // sweep as it was.
    if (data_save1.size() != data_save2.size() || data_save1.size() != data_save3.size())
        return Status::failure("Cannot write the file " + full_path +
                               ": its three columns differ in length");
    if (!FileManager::create_dir(path))
        return Status::failure("Cannot create the folder " + path);
    return number_table_text::write_atomically(
        full_path, number_table_text::exponent_rows({&data_save1, &data_save2, &data_save3}));
}

Status FileStorage::TXT_sweeps_save(long long filename, const std::string& path,
                                    const std::vector<double>& data_save1,
                                    const std::vector<double>& data_save2,
                                    const std::vector<double>& data_save3) {
    // The number becomes the file name in decimal: 5 is stored as "5" plus the extension.
    return TXT_sweeps_save(std::to_string(filename), path, data_save1, data_save2, data_save3);
}

void FileStorage::tell_storing_in(const std::string& full_path) {
    std::cout << "\n\n";
    console("Exporting data to CSV file...");
    console("Storing in: " + full_path);
    Logger::i("", "Storing in: " + full_path);
}

Status FileStorage::append_row(const std::string& full_path, const std::string& header,
                               const std::string& row) {
    // Must be asked before the open below, which may create the file and so hide that it was new.
    const bool is_new = !FileManager::file_exists(full_path);
    if (is_new)
        tell_storing_in(full_path);
    // Binary: the rows carry their own CRLF on every system. A link at the path is refused.
    const int fd = system_file::open_for_append(full_path);
    if (fd < 0)
        return Status::failure("Cannot open " + full_path + ": " + system_file::reason(errno));
    // Header and first row go out in a single write call. An existing file gets the row alone, and
    // its header is not compared, so one file must keep to one kind of row.
    const std::string text = is_new ? header + row : row;
    int why = system_file::write_all(fd, text);
    // The close stands first in the condition so that it runs even after a failed write. Its own
    // error counts only when the write succeeded, which keeps the first cause in the message.
    if (system_file::close_file(fd) != 0 && why == 0)
        why = errno;
    if (why != 0)
        return Status::failure("Cannot write to " + full_path + ": " + system_file::reason(why));
    return Status::success();
}

Status FileStorage::CSVsave(const std::string& filename, const std::string& path,
                            double relative_time, double temperature, double frequency,
                            double dissipation, const std::optional<std::tm>& local) {
    const std::string full_path =
        FileManager::create_full_path(filename, Constants::csv_extension, path);
    // Without a given time the row is stamped with the clock at this call, not with the moment the
    // values were measured.
    return append_row(full_path, csv_rows::single_header(),
                      csv_rows::single_row(local.value_or(local_clock::now().calendar),
                                           relative_time, temperature, frequency, dissipation));
}

Status FileStorage::CSVsave_Multi(const std::string& filename, const std::string& path,
                                  double relative_time, double temperature,
                                  const std::array<double, 5>& frequencies,
                                  const std::array<double, 5>& dissipations, std::size_t overtones,
                                  const std::optional<std::tm>& local) {
    const std::string full_path =
        FileManager::create_full_path(filename, Constants::csv_extension, path);
    // The header has five pairs whatever `overtones` is, so a shorter row simply ends before the
    // last columns.
    return append_row(full_path, csv_rows::multi_header(),
                      csv_rows::multi_row(local.value_or(local_clock::now().calendar),
                                          relative_time, temperature, frequencies, dissipations,
                                          overtones));
}
