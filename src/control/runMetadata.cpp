/*
 * Finds the JSON file that belongs to a measurement CSV and reads the crystal's nominal frequency
 * from it, with nothing as the answer to every kind of failure.
 */
#include "control/runMetadata.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace run_metadata {

std::string path_for(const std::string& csv_path) {
    const std::string csv = ".csv";
    // The length is tested first, since the subtraction would wrap for a name shorter than the
    // suffix. Case counts: "a.csv" gives "a.json", but "a.CSV" gives "a.CSV.json".
    if (csv_path.size() >= csv.size() &&
        csv_path.compare(csv_path.size() - csv.size(), csv.size(), csv) == 0)
        return csv_path.substr(0, csv_path.size() - csv.size()) + ".json";
    return csv_path + ".json";
}

std::optional<double> nominal_frequency_hz(const std::string& csv_path) {
    QFile file(QString::fromStdString(path_for(csv_path)));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    // Broken JSON or a missing key needs no test of its own: Qt yields empty objects and at last
    // an undefined value, which isDouble() rejects.
    const QJsonValue f0 = doc.object().value("crystal").toObject().value("nominal_frequency_hz");
    if (!f0.isDouble() || f0.toDouble() <= 0)
        return std::nullopt;
    return f0.toDouble();
}

} // namespace run_metadata
