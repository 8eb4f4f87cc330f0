#include "singleinstance.h"

#include "appid.h"
#include "log.h"

#include <QDir>
#include <QLockFile>
#include <QProcess>

QString LockFilePath(const QString& appname, const QString& appid) {
    return QDir(QDir::tempPath()).absolutePath() + QLatin1Char('/') + appname + QLatin1Char('_') +
           appid + QLatin1String("-lockfile");
}

static bool IsLockHeld(const QString& path) {
    if (path.isEmpty())
        return false;
    QLockFile lock(path);
    if (!lock.tryLock(100))
        return true;
    lock.unlock();
    return false;
}

bool CheckAppRunning(const QString& appname, const QString& appid) {
    if (IsLockHeld(LockFilePath(appname, appid)))
        return true;
    LogManager::GetInstance()->Msg(3, "%s has not run!", appname.toUtf8().constData());
    return false;
}

bool IsHostRunning() {
    if (IsLockHeld(LockFilePath(QLatin1String(AppId::kHostProgram), QLatin1String(AppId::kHost))))
        return true;
    LogManager::GetInstance()->Msg(3, "kestu is not runing!");
    return false;
}

void RunMain(QProcess* pMain) {
    if (!pMain || CheckAppRunning(QLatin1String(AppId::kHostProgram), QLatin1String(AppId::kHost)))
        return;
    pMain->setProgram(QLatin1String(AppId::kHostProgram));
    pMain->setArguments({});
    if (!pMain->startDetached())
        LogManager::GetInstance()->Msg(1, "boot support failed!");
}
