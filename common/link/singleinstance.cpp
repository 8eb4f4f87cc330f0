#include "singleinstance.h"

#include "appid.h"
#include "foreignname.h"
#include "lockholder.h"
#include "log.h"
#include "tempfolder.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QMutex>
#include <QProcess>

QString LockFilePath(const QString& appname, const QString& appid) {
    return TempFolder::Path() + QLatin1Char('/') + appname + QLatin1Char('_') + appid +
           QLatin1String("-lockfile");
}

QString HostLockFilePath() {
    return LockFilePath(QLatin1String(AppId::kHostProgram), QLatin1String(AppId::kHost));
}

QStringList LockProtocolPaths(const QString& path) {
    return {path, path + QLatin1String(".rmlock")};
}

LockState TestLock(const QString& path) {
    if (path.isEmpty())
        return LockState::Free;
    const ForeignName foreignLock = ForeignName::Of(path);
    if (foreignLock.IsSet()) {
        foreignLock.Log("lock file");
        return LockState::Foreign;
    }
    // Judged from one look at the file, never waiting (this is called on the
    // GUI thread every few seconds), and without the lock protocol's own
    // attempt: that reads whatever stands at the name when it finds the
    // name taken, and another user may swap a FIFO in there meanwhile,
    // which keeps a reader waiting for ever. The answer is the protocol's
    // (LockHolder), also where the folder is full or read-only and a stale
    // lock can be neither taken over nor removed.
    const QByteArray name = QFile::encodeName(path);
    const LockHolder holder = LockHolder::Of(path, QLockFile(path).staleLockTime());
    const ForeignName foreignRemoval = ForeignName::FirstOf(LockProtocolPaths(path).mid(1));
    if (foreignRemoval.IsSet()) {
        // It keeps a stale lock from being taken over, but says nothing of
        // a live holder, which still holds.
        if (holder.read && !holder.Gone()) {
            LogManager::GetInstance()->Msg(3, "lock %s is held beside another user's removal file",
                                           name.constData());
            return LockState::Held;
        }
        foreignRemoval.Log("lock file");
        return LockState::Foreign;
    }
    if (!holder.present)
        return LockState::Free;
    if (holder.Gone()) {
        LogManager::GetInstance()->Msg(3, "lock %s is left by a holder that is gone", name.constData());
        return LockState::Free;
    }
    if (!holder.read)
        LogManager::GetInstance()->Msg(3, "lock %s: no lock file of this user stands at its name", name.constData());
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
