#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// The real velmora-cli run as a child process: its exit status and what it printed.
struct CliRun {
    int status = -1;
    QByteArray out, err;
};

inline CliRun run_cli(const QStringList& args) {
    QProcess p;
    p.start(QString(VELMORA_BIN_DIR) + "/velmora-cli", args);
    CliRun r;
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit)
        r.status = p.exitCode();
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}
