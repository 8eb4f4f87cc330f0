// Lock files as the lock protocol (QLockFile) writes them: one left behind
// by a holder that is gone, as a killed or crashed program leaves it, or
// one naming a given process of this machine.
#pragma once

#include <QFile>
#include <QString>
#include <QSysInfo>
#include <sys/wait.h>
#include <unistd.h>

// A lock file at `path` naming process `pid` of this machine, running the
// program named `app`.
inline bool PlantLock(const QString& path, qint64 pid, const QString& app) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray content = QByteArray::number(pid) + '\n' + app.toUtf8() + '\n' +
                               QSysInfo::machineHostName().toUtf8() + '\n';
    return file.write(content) == content.size() && file.flush();
}

inline bool PlantStaleLock(const QString& path, const QString& app) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);   // ended and reaped: its id names nobody
    return PlantLock(path, pid, app);
}
