#pragma once

#include <QString>

#include <optional>
#include <string>
#include <vector>

// The files of a stored run that an offline tool must never replace: what it reads and what
// the run keeps beside it. Paths are compared by what they finally name, through symbolic
// links and "..", also for files not made yet.
namespace run_file_guard {

struct RunFile {
    QString path;
    const char* what; // "the run's measurement CSV file", ...
};

// The run of the measurement CSV `csv`: the CSV, its per-sweep results file, its metadata
// file, its raw-sweep archive and its events file, whether they exist or not.
std::vector<RunFile> files_of_run(const QString& csv);

// The path an existing file or folder finally names; for one not there yet, its folder's
// final path and its name.
QString final_path(const QString& path);

// Why `output` may not be written: "OUT is the run's …; choose another with -o". None when it
// names none of `run`.
std::optional<std::string> refusal(const QString& output, const std::vector<RunFile>& run);

} // namespace run_file_guard
