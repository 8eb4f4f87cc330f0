#include "singleinstance.h"

#include "appid.h"
#include "foreignname.h"
#include "log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QProcess>
#include <QSysInfo>
#include <cerrno>
#include <csignal>

QString LockFilePath(const QString& appname, const QString& appid) {
    return QDir(QDir::tempPath()).absolutePath() + QLatin1Char('/') + appname + QLatin1Char('_') +
           appid + QLatin1String("-lockfile");
}

QString HostLockFilePath() {
    return LockFilePath(QLatin1String(AppId::kHostProgram), QLatin1String(AppId::kHost));
}

QStringList LockProtocolPaths(const QString& path) {
    return {path, path + QLatin1String(".rmlock")};
}

bool LockHolderGone(const QLockFile& lock) {
    qint64 pid = 0;
    QString host, app;
    if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0)
        return false;
    if (!host.isEmpty() && host != QSysInfo::machineHostName())
        return false;   // a process elsewhere cannot be asked
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return errno == ESRCH;
    // The id runs: the holder still, unless it now belongs to another program.
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    return !app.isEmpty() && !exe.isEmpty() && QFileInfo(exe).fileName() != QFileInfo(app).fileName();
}

LockState TestLock(const QString& path) {
    if (path.isEmpty())
        return LockState::Free;
    const ForeignName foreign = ForeignName::FirstOf(LockProtocolPaths(path));
    if (foreign.IsSet()) {
        foreign.Log("lock file");
        return LockState::Foreign;
    }
    // One attempt: a holder that runs answers at once, and this is called
    // on the GUI thread every few seconds.
    QLockFile lock(path);
    if (lock.tryLock(0)) {
        lock.unlock();
        return LockState::Free;
    }
    // Not taken: held, or the folder took no write (full, read-only), which
    // also keeps a stale lock from being removed. Only a live holder holds.
    const QByteArray name = QFile::encodeName(path);
    if (!QFileInfo::exists(path)) {
        LogManager::GetInstance()->Msg(3, "lock %s cannot be written (error %d): nobody holds it", name.constData(),
                                       static_cast<int>(lock.error()));
        return LockState::Free;
    }
    if (LockHolderGone(lock)) {
        LogManager::GetInstance()->Msg(3, "lock %s cannot be taken over, but its holder is gone", name.constData());
        return LockState::Free;
    }
    return LockState::Held;
}

bool CheckAppRunning(const QString& appname, const QString& appid) {
    if (TestLock(LockFilePath(appname, appid)) == LockState::Held)
        return true;
    LogManager::GetInstance()->Msg(3, "%s has not run!", appname.toUtf8().constData());
    return false;
}

bool IsHostRunning() {
    if (TestLock(HostLockFilePath()) == LockState::Held)
        return true;
    LogManager::GetInstance()->Msg(3, "kestu is not runing!");
    return false;
}

bool StartHostProgram(QProcess* process, const char* failureLog) {
    static QMutex mutex;
    static QElapsedTimer lastStart;
    QMutexLocker lock(&mutex);
    if (lastStart.isValid() && lastStart.elapsed() < kHostStartIntervalMs) {
        LogManager::GetInstance()->Msg(1, "the host was started %lld ms ago: not started again",
                                       static_cast<long long>(lastStart.elapsed()));
        return true;
    }
    lastStart.start();
    bool started = false;
    if (process) {
        process->setProgram(QLatin1String(AppId::kHostProgram));
        process->setArguments({});
        started = process->startDetached();
    } else {
        started = QProcess::startDetached(QLatin1String(AppId::kHostProgram), {});
    }
    if (!started)
        LogManager::GetInstance()->Msg(1, "%s", failureLog);
    return started;
}

void RunMain(QProcess* pMain) {
    if (!pMain)
        return;
    const LockState host = TestLock(HostLockFilePath());
    if (host == LockState::Held)
        return;
    if (host == LockState::Foreign)
        return;   // logged; a host could not take it either
    LogManager::GetInstance()->Msg(3, "%s has not run!", AppId::kHostProgram);
    StartHostProgram(pMain, "boot support failed!");
}
