// The holder a lock file names, read and judged as the lock protocol
// (QLockFile) judges a stale lock before it takes it over, for where the
// lock cannot be taken over (the folder full or read-only). The file is
// read without waiting on whatever stands at its name: only a regular file
// of this user is read, never a FIFO or device raced in under the name.
#pragma once

#include <QByteArray>
#include <QString>

struct LockHolder {
    bool present = false;  // something stands at the name
    bool read = false;     // a regular file of this user stands at the name and was read
    qint64 pid = 0;        // 0: no valid id recorded (an empty or cut file)
    QString app;           // the holder's program
    QString host;          // its machine's name
    QByteArray machineId;  // its machine's and boot's ids (may be empty: older writers)
    QByteArray bootId;
    qint64 ageMs = 0;      // since the file was last written
    bool locked = false;   // a live holder keeps the file locked (it is never removed then)

    // The lock file at `path`; `staleMs` is the lock's stale time
    // (QLockFile::staleLockTime), after which the protocol takes any lock
    // nobody keeps locked for stale. The file is locked for a moment to
    // learn whether its holder keeps it locked, as the protocol does before
    // it removes a stale lock, and only when the lock looks stale.
    static LockHolder Of(const QString& path, int staleMs);

    // Whether the lock is verifiably held by nobody, so that where the
    // folder has room the protocol would take it over: it looks stale (its
    // holder, of this machine and boot, no longer runs or now runs another
    // program; or it is older than the stale time) and nobody keeps it
    // locked.
    bool Gone() const { return read && m_stale && !locked; }

private:
    // Whether the protocol takes it for stale (before it tries the removal).
    bool LooksStale(int staleMs) const;

    bool m_stale = false;
};
