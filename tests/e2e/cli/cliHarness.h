#pragma once

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include <csignal>

#include "simHarness.h"

namespace {

// velmora-cli run in the simulator's folder, with the simulator as the only instrument.
struct Cli {
    sim_harness::SimProcess sim;
    Status started;

    explicit Cli(const std::vector<std::string>& sim_args)
        : started(sim.start(sim_args, sim_harness::with_link())) {}

    QProcess* start(const QStringList& args) {
        auto* p = new QProcess;
        p->setWorkingDirectory(QString::fromStdString(sim.work_dir()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELMORA_PORT_GLOB", QString::fromStdString(sim.link_glob()));
        p->setProcessEnvironment(env);
        p->start(QString(VELMORA_BIN_DIR) + "/velmora-cli", args);
        return p;
    }
    // Runs to the end; the exit status, the output in `out`.
    int run(const QStringList& args, QByteArray* out = nullptr, int ms = 120000) {
        std::unique_ptr<QProcess> p(start(args));
        p->waitForFinished(ms);
        if (out)
            *out = p->readAllStandardOutput() + p->readAllStandardError();
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    }
    // Runs until the CSV file ending with `suffix` holds `lines` lines (its header included),
    // then stops the run with Ctrl-C as a user would; the exit status, the output in `out`.
    int run_until_lines(const QStringList& args, const QString& suffix, int lines, QByteArray* out,
                        int ms = 300000) {
        std::unique_ptr<QProcess> p(start(args));
        QElapsedTimer clock;
        clock.start();
        while (p->state() != QProcess::NotRunning && csv(suffix).count('\n') < lines &&
               clock.elapsed() < ms)
            p->waitForFinished(200);
        if (p->state() != QProcess::NotRunning)
            ::kill(pid_t(p->processId()), SIGINT);
        p->waitForFinished(60000);
        *out = p->readAllStandardOutput() + p->readAllStandardError();
        return p->exitStatus() == QProcess::NormalExit ? p->exitCode() : -1;
    }
    QString port() const { return QString::fromStdString(sim.link_path()); }
    QString path(const QString& relative) const {
        return QString::fromStdString(sim.work_dir()) + "/" + relative;
    }
    QByteArray file(const QString& relative) const {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // The one CSV file whose name ends with `suffix`.
    QByteArray csv(const QString& suffix) const {
        const auto names = QDir(path("logged_data")).entryList({"*" + suffix});
        return names.size() == 1 ? file("logged_data/" + names.front()) : QByteArray();
    }
    bool calibrate(const QString& crystal) {
        return run({"acquire", "--source", "calibration", "--port", port(), "--speed", crystal}) ==
               0;
    }
};

// The rows of a CSV file; false when a line does not end with CRLF.
inline bool crlf_rows(const QByteArray& text, QList<QByteArray>& rows) {
    if (!text.endsWith("\r\n"))
        return false;
    rows = text.left(text.size() - 2).split('\n');
    for (auto& r : rows) {
        if (!r.endsWith('\r') && &r != &rows.back())
            return false;
        if (r.endsWith('\r'))
            r.chop(1);
    }
    return true;
}

} // namespace
