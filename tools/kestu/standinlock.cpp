#include "standinlock.h"

#include "appid.h"
#include "singleinstance.h"

CStandinLock::CStandinLock()
    : m_path(LockFilePath(QLatin1String(AppId::kHostProgram), QLatin1String(AppId::kHost))),
      m_lock(m_path) {}

CStandinLock::Result CStandinLock::Take() {
    if (m_lock.isLocked())
        return Taken;
    if (m_lock.tryLock(100))
        return Taken;
    // LockFailedError means another process holds the lock; any other error gives Failed.
    return m_lock.error() == QLockFile::LockFailedError ? HeldByOther : Failed;
}

void CStandinLock::Release() {
    if (m_lock.isLocked())
        m_lock.unlock();
}

qint64 CStandinLock::HolderPid() const {
    qint64 pid = 0;
    QString host, app;
    return m_lock.getLockInfo(&pid, &host, &app) ? pid : 0;
}
