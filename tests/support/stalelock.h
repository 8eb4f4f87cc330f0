// A lock file left behind by a holder that is gone, as a killed or crashed
// program leaves it: in the lock protocol's format, naming a process of
// this machine that has ended.
#pragma once

#include <QFile>
#include <QString>
#include <QSysInfo>
#include <sys/wait.h>
#include <unistd.h>

inline bool PlantStaleLock(const QString& path, const QString& app) {
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
    if (pid == 0)
        ::_exit(0);
    ::waitpid(pid, nullptr, 0);   // ended and reaped: its id names nobody
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return false;
    const QByteArray content = QByteArray::number(pid) + '\n' + app.toUtf8() + '\n' +
                               QSysInfo::machineHostName().toUtf8() + '\n';
    return file.write(content) == content.size() && file.flush();
}
