// The host's single-instance lock, held by the stand-in as the host holds
// it: the lock file named from "kestu" and the host's identifier.
#pragma once

#include <QLockFile>
#include <QString>

class CStandinLock {
public:
    CStandinLock();

    enum Result { Taken, HeldByOther, Failed };
    Result Take();
    void Release();
    bool IsHeld() const { return m_lock.isLocked(); }
    QString Path() const { return m_path; }
    // The process id recorded by the lock's holder, 0 when unknown.
    qint64 HolderPid() const;

private:
    QString m_path;
    QLockFile m_lock;
};
