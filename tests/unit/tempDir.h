#pragma once

#include <QDir>
#include <QTemporaryDir>

#include <string>

// Runs a test in a fresh working directory, so relative data paths land in it.
class TempWorkingDir {
public:
    TempWorkingDir() : _old(QDir::currentPath()) { QDir::setCurrent(_dir.path()); }
    ~TempWorkingDir() { QDir::setCurrent(_old); }
    std::string path() const { return _dir.path().toStdString(); }

private:
    QTemporaryDir _dir;
    QString _old;
};
