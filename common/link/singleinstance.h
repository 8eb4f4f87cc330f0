// Single-instance lock files and the start of the host program.
#pragma once

#include <QString>
#include <QStringList>

class QProcess;

// The temporary folder (TempFolder), "/", name, "_", identifier, "-lockfile".
QString LockFilePath(const QString& appname, const QString& appid);
// The host's lock file ("kestu" and the host's identifier).
QString HostLockFilePath();
// Every name the lock protocol uses for the lock at `path`: the lock file
// and the file it makes beside it while it removes a stale lock
// ("<lock>.rmlock").
QStringList LockProtocolPaths(const QString& path);
enum class LockState {
    Free,      // no running process holds it
    Held,      // a running process of this user holds it
    Foreign,   // the file belongs to another user: not this user's lock at all
};
// Tests the lock at `path` without waiting, from one look at its file, as
// the lock protocol would judge it when it tries to take it (LockHolder):
// free when no file is there or its holder is verifiably gone, held
// otherwise; the same whether or not the folder has room to take a stale
// lock over. The lock is neither taken nor removed here. Another user's
// lock file is Foreign; beside another user's removal file (which keeps a
// stale lock from being taken over) a lock a live process holds is still
// held, any other is Foreign. Nothing at the name is read but a regular
// file of this user. An empty path is free.
LockState TestLock(const QString& path);
// Whether a running process holds the lock (TestLock); another user's file
// counts as free and is logged.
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
