#pragma once

#include <gtest/gtest.h>

#include <QFile>

#include "../tempDir.h"
#include "common/fileManager.h"
#include "common/instrumentFiles.h"

// A fresh working folder for a run with the stand-in child (worker_producer): the data
// folders, a peak list of a 5 MHz crystal, and a port file that is listed but never opened.
struct ProducerFolder {
    ProducerFolder() {
        FileManager::create_dir("logged_data");
        FileManager::create_dir("Velmora");
        ready = instrument_files::write_frequencies_file(
                    {4999500, 14998500, 24997500, 34996500, 44995500},
                    Constants::cvs_peakfrequencies_path) &&
                QFile(port_file()).open(QIODevice::WriteOnly);
        qputenv("VELMORA_PORT_GLOB", QByteArray::fromStdString(dir.path() + "/ttyACM*"));
    }
    ~ProducerFolder() { qunsetenv("VELMORA_PORT_GLOB"); }
    std::string port() const { return dir.path() + "/ttyACM0"; }
    static QString port_file() { return QStringLiteral("ttyACM0"); }

    TempWorkingDir dir;
    bool ready = false;
};
