#include "singleinstance.h"

#include "appid.h"
#include "foreignname.h"
#include "log.h"

#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>
#include <QMutex>
#include <QProcess>

QString LockFilePath(const QString& appname, const QString& appid) {
    return QDir(QDir::tempPath()).absolutePath() + QLatin1Char('/') + appname + QLatin1Char('_') +
           appid + QLatin1String("-lockfile");
}

QString HostLockFilePath() {
    return LockFilePath(QLatin1String(AppId::kHostProgram), QLatin1String(AppId::kHost));
}

LockState TestLock(const QString& path) {
    if (path.isEmpty())
        return LockState::Free;
    const ForeignName foreign = ForeignName::Of(path);
    if (foreign.IsSet()) {
        foreign.Log("lock file");
        return LockState::Foreign;
    }
    // One attempt: a holder that runs answers at once, and this is called
    // on the GUI thread every few seconds.
    QLockFile lock(path);
    if (!lock.tryLock(0))
        return LockState::Held;
    lock.unlock();
    return LockState::Free;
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
