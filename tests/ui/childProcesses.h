#pragma once

#include <QFile>
#include <QList>

#include <sys/types.h>
#include <unistd.h>

// Processes this test program started and has not reaped, except the simulator: the
// acquisition children.
inline QList<pid_t> acquisitionChildren(pid_t sim) {
    QFile f(QString("/proc/%1/task/%1/children").arg(::getpid()));
    QList<pid_t> out;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& id : f.readAll().split(' '))
            if (const pid_t pid = pid_t(id.trimmed().toLongLong()); pid > 0 && pid != sim)
                out << pid;
    return out;
}
