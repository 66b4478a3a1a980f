/*
 * Reads the nominal crystal frequency and the marked events from the JSON file that shares a
 * measurement's base name.
 */
#include "data_view/runNotes.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace run_notes {

Notes read(const QString& csv_path) {
    QString path = csv_path;
    // "run.csv" becomes "run.json"; a path without that ending keeps its whole name and gains
    // ".json".
    if (path.endsWith(QLatin1String(".csv")))
        path.chop(4);
    QFile file(path + QStringLiteral(".json"));
    Notes notes;
    if (!file.open(QIODevice::ReadOnly))
        return notes;
    // Text that does not parse gives an empty object, so the lookups below find nothing and the
    // notes stay empty.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    const QJsonValue nominal = root.value(QStringLiteral("crystal"))
                                   .toObject()
                                   .value(QStringLiteral("nominal_frequency_hz"));
    if (nominal.isDouble() && nominal.toDouble() > 0)
        notes.nominal_frequency_hz = nominal.toDouble();
    for (const QJsonValue& item : root.value(QStringLiteral("events")).toArray()) {
        const QJsonObject event = item.toObject();
        const QJsonValue time = event.value(QStringLiteral("time_s"));
        // An event without a numeric time is skipped; a missing label becomes an empty string.
        if (time.isDouble())
            notes.events.push_back(
                {time.toDouble(), event.value(QStringLiteral("label")).toString()});
    }
    return notes;
}

} // namespace run_notes
