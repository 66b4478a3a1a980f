/*
 * Keeps a command's output off the files of a run: files_of_run() derives their paths from the
 * CSV's, and refusal() compares each with the output once final_path() has resolved both.
 */
#include "runFileGuard.h"

#include <QDir>
#include <QFileInfo>

#include "run_files/runEvents.h"
#include "run_files/runMetadata.h"
#include "run_files/sweepsFile.h"

namespace run_file_guard {

std::vector<RunFile> files_of_run(const QString& csv) {
    const std::string path = csv.toStdString();
    const QFileInfo info(csv);
    // completeBaseName drops only the last suffix: "a.b.csv" leads to "a.b.h5".
    const QString archive = info.dir().filePath(info.completeBaseName() + ".h5");
    return {
        {csv, "the run's measurement CSV file"},
        {QString::fromStdString(sweeps_file::path_beside(path)),
         "the run's per-sweep results file"},
        {QString::fromStdString(run_metadata::path_for(path)), "the run's metadata file"},
        {archive, "the run's raw-sweep archive"},
        {QString::fromStdString(run_metadata::events_path_for(path)), "the run's events file"},
    };
}

QString final_path(const QString& path) {
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalFilePath();
    // Not there yet: its folder's final path, climbing to the first folder that exists.
    const QString folder = info.absolutePath();
    // A root is its own folder, so the climb has to stop here or it would never end.
    if (folder == info.absoluteFilePath())
        return QDir::cleanPath(folder);
    return final_path(folder) + "/" + info.fileName();
}

std::optional<std::string> refusal(const QString& output, const std::vector<RunFile>& run) {
    const QString target = final_path(output);
    for (const RunFile& file : run)
        if (final_path(file.path) == target)
            return output.toStdString() + " is " + file.what + " (" + file.path.toStdString() +
                   "); choose another with -o";
    return std::nullopt;
}

} // namespace run_file_guard
