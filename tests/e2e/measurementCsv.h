#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <algorithm>

// The whole text of the one file in folder that matches pattern, the per-sweep results file
// beside it left out; a missing, second or unreadable file, or a last row cut short, fails the
// calling test.
inline QByteArray one_measurement_file(const QString& folder, const QString& pattern) {
    QStringList names = QDir(folder).entryList({pattern});
    names.erase(std::remove_if(names.begin(), names.end(),
                               [](const QString& n) { return n.endsWith(".sweeps.csv"); }),
                names.end());
    if (names.size() != 1) {
        ADD_FAILURE() << names.size() << " " << pattern.toStdString() << " files in "
                      << folder.toStdString();
        return {};
    }
    QFile f(folder + "/" + names.front());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = f.readAll();
    EXPECT_TRUE(text.endsWith("\r\n")) << "the last row is complete";
    return text;
}

// The data rows of the one measurement file in folder, read as a user's program would:
// every row ends with CRLF, has six fields, numbers or nan from the third on, and the
// relative time never goes back. Each broken rule fails the calling test.
inline QList<QByteArray> measurement_rows(const QString& folder) {
    const QByteArray text = one_measurement_file(folder, "*.csv");
    QList<QByteArray> lines = text.split('\n');
    lines.removeLast();
    static const QRegularExpression number(R"(^(-?\d+(\.\d+)?(e[-+]\d\d+)?|nan)$)");
    QList<QByteArray> data;
    double previous = -1;
    for (int i = 1; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i].endsWith('\r')) << lines[i].constData();
        const QByteArray row = lines[i].chopped(1);
        const QList<QByteArray> fields = row.split(',');
        EXPECT_EQ(fields.size(), 6) << row.constData();
        for (int j = 2; j < fields.size(); ++j)
            EXPECT_TRUE(number.match(QString(fields[j])).hasMatch()) << row.constData();
        if (fields.size() > 2) {
            EXPECT_GE(fields[2].toDouble(), previous) << "rows in time order";
            previous = fields[2].toDouble();
        }
        data << row;
    }
    return data;
}
