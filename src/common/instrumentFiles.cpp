/*
 * Reads and writes the instrument's small number tables: temperature settings, peak lists and
 * calibration sweeps. Reading goes through one table parser and then checks the shape that the
 * kind of file needs, handing any error up with its text. Single files are written atomically,
 * while a calibration changes three files that must agree, so it goes through a staged replacement
 * that can be undone. The peak list also selects the calibration file, by way of the crystal type
 * found from its values.
 */
#include "common/instrumentFiles.h"

#include <filesystem>
#include <optional>

#include "base/numberText.h"
#include "base/switcher.h"
#include "common/fileManager.h"
#include "common/numberTable.h"

// Compares exactly, without a tolerance; a NaN in any field makes the settings unequal even to
// themselves.
bool TemperatureSettings::operator==(const TemperatureSettings& o) const {
    return set_point == o.set_point && cycling_time == o.cycling_time && p_share == o.p_share &&
           i_share == o.i_share && d_share == o.d_share && pid_pending == o.pid_pending &&
           control == o.control;
}

namespace instrument_files {

Result<TemperatureSettings> read_config(const std::string& path) {
    const auto table = number_table_text::read(path);
    if (!table)
        return Result<TemperatureSettings>::failure(table.error());
    if (table->columns != 1 || table->rows() != 7)
        return Result<TemperatureSettings>::failure(
            "The file " + path + " is malformed: it must hold seven values, one per line");
    const auto& v = table->values;
    TemperatureSettings s;
    // Position is the only thing that identifies a value, so this order must match the list in
    // write_config.
    s.set_point = v[0];
    s.cycling_time = v[1];
    s.p_share = v[2];
    s.i_share = v[3];
    s.d_share = v[4];
    s.pid_pending = v[5];
    s.control = v[6];
    return s;
}

Status write_config(const TemperatureSettings& s, const std::string& path) {
    std::string content;
    // One value per line in the order read_config expects; moving an entry would swap settings
    // without any error on reading.
    for (double value :
         {s.set_point, s.cycling_time, s.p_share, s.i_share, s.d_share, s.pid_pending, s.control}) {
        // A fractional value such as 2.5 stops the loop before anything is written, so the file
        // keeps its former content.
        const auto text = number_text::integer(value);
        if (!text)
            return Status::failure("Cannot write the file " + path + ": " +
                                   number_text::shortest(value) + " is not a whole number");
        content += *text + number_table_text::line_break();
    }
    return number_table_text::write_atomically(path, content);
}

Result<std::vector<double>> load_frequencies_file(const std::string& path) {
    const auto table = number_table_text::read(path);
    if (!table)
        return Result<std::vector<double>>::failure(table.error());
    // Only the first column counts; in a peak file the second one repeats it.
    return table->column(0);
}

Result<std::vector<double>> load_frequencies_file_RT(const std::string& path) {
    return load_frequencies_file(path);
}

namespace {

// A peak file holds every peak twice on its row, in exponent form.
std::string peak_file_text(const std::vector<double>& peaks) {
    return number_table_text::exponent_rows({&peaks, &peaks});
}

} // namespace

Status write_frequencies_file(const std::vector<double>& peaks, const std::string& path) {
    return number_table_text::write_atomically(path, peak_file_text(peaks));
}

// Changes one peak by reading the whole list, replacing one entry and writing all rows back. The
// file must therefore already exist and have a row for that overtone.
Status set_frequencies_RT(int overtone, double frequency, const std::string& path) {
    auto peaks = load_frequencies_file_RT(path);
    if (!peaks)
        return Status::failure(peaks.error());
    // The sign is tested before the cast, which would turn -1 into a huge index. With three peaks,
    // indexes 0 to 2 pass and 3 is refused.
    if (overtone < 0 || std::size_t(overtone) >= peaks->size())
        return Status::failure("The file " + path + " has no row for overtone index " +
                               std::to_string(overtone));
    peaks.value()[std::size_t(overtone)] = frequency;
    return write_frequencies_file(*peaks, path);
}

// Overwrites the whole second file, so every change made there by set_frequencies_RT is lost.
Status restore_frequencies_RT(const std::string& peaks_path, const std::string& rt_path) {
    const auto peaks = load_frequencies_file(peaks_path);
    if (!peaks)
        return Status::failure(peaks.error());
    return write_frequencies_file(*peaks, rt_path);
}

// Replaces several files as a group in three stages: write all new contents beside their targets,
// rename them into place one by one while keeping the old contents, then drop the old copies. A
// reported failure at any point puts back what was already swapped. The undo itself ignores
// errors, and a process that ends midway runs no undo.
Status replace_together(const std::vector<FileReplacement>& files) {
    namespace fs = std::filesystem;
    std::error_code ignored;
    std::vector<std::string> staged;
    const auto discard_staged = [&] {
        for (const auto& path : staged)
            fs::remove(path, ignored);
    };
    for (const auto& file : files) {
        // A bare file name has an empty parent and needs no folder made.
        const std::string folder = fs::path(file.path).parent_path().string();
        if (!folder.empty() && !FileManager::create_dir(folder)) {
            discard_staged();
            return Status::failure("Cannot create the folder " + folder);
        }
        // Staged next to its target, so the later rename stays within one folder.
        const std::string next = file.path + ".new";
        const Status written = number_table_text::write_atomically(next, file.content);
        if (!written) {
            // This name is not in the staged list yet, so discard_staged would miss it.
            fs::remove(next, ignored);
            discard_staged();
            return Status::failure("Cannot write the file " + file.path + ": " + written.error());
        }
        staged.push_back(next);
    }

    // A target already replaced. An empty old_copy means that nothing existed there before, so
    // undoing it means removing the file.
    struct Swapped {
        std::string path;
        std::optional<std::string> old_copy;
    };
    std::vector<Swapped> swapped;
    const auto roll_back = [&] {
        // Undone last first. If the third of three renames fails, the second target is restored
        // and then the first, each from its ".old" copy or by removal.
        for (auto it = swapped.rbegin(); it != swapped.rend(); ++it) {
            if (it->old_copy)
                fs::rename(*it->old_copy, it->path, ignored);
            else
                fs::remove(it->path, ignored);
        }
        // Staged names already renamed no longer exist, and their removal is ignored; this clears
        // the ones not yet used.
        discard_staged();
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& path = files[i].path;
        std::error_code ec;
        std::optional<std::string> old_copy;
        // Looks at the name itself without following a link, so even a link that points nowhere
        // counts as existing.
        if (fs::exists(fs::symlink_status(path, ignored))) {
            // A hard link keeps the old content at no cost of space; a copy where links fail.
            old_copy = path + ".old";
            // A copy left by an interrupted run would make the hard link fail, because a link
            // cannot replace an existing name.
            fs::remove(*old_copy, ignored);
            fs::create_hard_link(path, *old_copy, ec);
            if (ec) {
                ec.clear();
                fs::copy_file(path, *old_copy, fs::copy_options::overwrite_existing, ec);
            }
            if (ec) {
                fs::remove(*old_copy, ignored);
                roll_back();
                return Status::failure("Cannot replace the file " + path + ": " + ec.message());
            }
        }
        // Index i matches because the first loop stages exactly one name per file, in order, or
        // returns.
        fs::rename(staged[i], path, ec);
        if (ec) {
            // The rename failed, so the target still has its old content and the extra copy can
            // go. This file is not in the swapped list, so roll_back leaves it alone.
            if (old_copy)
                fs::remove(*old_copy, ignored);
            roll_back();
            return Status::failure("Cannot replace the file " + path + ": " + ec.message());
        }
        swapped.push_back({path, old_copy});
    }
    // Only now are the old copies disposable; until the last rename succeeds, roll_back depends on
    // them.
    for (const auto& s : swapped)
        if (s.old_copy)
            fs::remove(*s.old_copy, ignored);
    return Status::success();
}

Status write_calibration(const std::vector<double>& peaks, const std::string& calibration_path,
                         const std::vector<double>& frequency, const std::vector<double>& magnitude,
                         const std::vector<double>& phase, const std::string& peaks_path,
                         const std::string& rt_path) {
    if (frequency.size() != magnitude.size() || frequency.size() != phase.size())
        return Status::failure("Cannot write the file " + calibration_path +
                               ": its three columns differ in length");
    const std::string peak_rows = peak_file_text(peaks);
    // Both peak files get identical rows, so the second starts out equal to the new peaks. If any
    // of the three cannot be replaced, the group returns to its former contents.
    return replace_together(
        {{peaks_path, peak_rows},
         {rt_path, peak_rows},
         {calibration_path, number_table_text::exponent_rows({&frequency, &magnitude, &phase})}});
}

Result<std::string> calibration_path_for(const std::vector<double>& peaks,
                                         const std::string& source,
                                         const std::string& calibration_5MHz_path,
                                         const std::string& calibration_10MHz_path) {
    switch (crystal_type(peaks)) {
    case CrystalType::MHz5:
        return calibration_5MHz_path;
    case CrystalType::MHz10:
        return calibration_10MHz_path;
    case CrystalType::none:
        break;
    }
    // An empty list has no front element to read, so the message says "nothing" instead.
    const std::string first =
        peaks.empty() ? "nothing" : number_text::shortest(peaks.front()) + " Hz";
    return Result<std::string>::failure("The peak list in " + source +
                                        " belongs to no known crystal (first value: " + first +
                                        "), so no calibration file can be chosen");
}

Result<CalibrationSweep> read_calibration_sweep(const std::string& path) {
    const auto table = number_table_text::read(path);
    if (!table)
        return Result<CalibrationSweep>::failure(table.error());
    // Checked before the columns are taken, since the second and third are read by position.
    if (table->columns != 3)
        return Result<CalibrationSweep>::failure(
            "The file " + path +
            " is malformed: each line must hold frequency, magnitude and phase");
    return CalibrationSweep{table->column(0), table->column(1), table->column(2)};
}

Result<CalibrationSweep> load_calibration_file(const std::string& peaks_path,
                                               const std::string& calibration_5MHz_path,
                                               const std::string& calibration_10MHz_path) {
    const auto peaks = load_frequencies_file(peaks_path);
    if (!peaks)
        return Result<CalibrationSweep>::failure(peaks.error());
    // The peaks decide which of the two files is read, so a list of no known crystal fails here
    // before any calibration file is opened.
    const auto path =
        calibration_path_for(*peaks, peaks_path, calibration_5MHz_path, calibration_10MHz_path);
    if (!path)
        return Result<CalibrationSweep>::failure(path.error());
    return read_calibration_sweep(*path);
}

} // namespace instrument_files
