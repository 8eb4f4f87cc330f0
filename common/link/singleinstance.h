// Single-instance lock files and the start of the host program.
#pragma once

#include <QString>
#include <QStringList>

class QLockFile;

class QProcess;

// Absolute temporary directory, "/", name, "_", identifier, "-lockfile".
QString LockFilePath(const QString& appname, const QString& appid);
// The host's lock file ("kestu" and the host's identifier).
QString HostLockFilePath();
// Every name the lock protocol uses for the lock at `path`: the lock file
// and the file it makes beside it while it removes a stale lock
// ("<lock>.rmlock").
QStringList LockProtocolPaths(const QString& path);
// Whether the process that `lock`'s file names is verifiably gone: a
// process of this machine that no longer runs, or whose id now runs another
// program (as the lock protocol itself judges a stale lock). False when the
// file cannot be read or names a process elsewhere.
bool LockHolderGone(const QLockFile& lock);

enum class LockState {
    Free,      // no running process holds it
    Held,      // a running process of this user holds it
    Foreign,   // the file belongs to another user: not this user's lock at all
};
// Tests the lock at `path` without waiting: a lock that a running process
// holds is reported at once. A free lock is taken and released at once (the
// file is removed); a stale one is taken over. Another user's file (the
// lock or its removal file) is left as it is. When the folder lets the lock
// be neither written nor removed (full, read-only), the lock is free when no
// lock file is there or its holder is verifiably gone, and held otherwise
// (logged). An empty path is free.
LockState TestLock(const QString& path);
// Whether a running process holds the lock. A free lock is taken and
// released at once (the file is removed); another user's file counts as
// free and is logged.
bool CheckAppRunning(const QString& appname, const QString& appid);
// Starts the host detached when its lock is free; does not wait for it.
void RunMain(QProcess* pMain);
// Whether the host holds its lock (never waits; another user's lock file
// is not the host's and is logged).
bool IsHostRunning();
// Starts the host program detached (through `process` when given): at most
// one start per kHostStartIntervalMs in this process, however many ask, so
// that a burst of requests while the host comes up starts it once. True
// when it was started now or is being started; a failed start logs
// `failureLog` at level 1.
bool StartHostProgram(QProcess* process = nullptr, const char* failureLog = "boot Player failed!");
constexpr int kHostStartIntervalMs = 5000;
