// Single-instance lock files and the start of the host program.
#pragma once

#include <QString>

class QProcess;

// Absolute temporary directory, "/", name, "_", identifier, "-lockfile".
QString LockFilePath(const QString& appname, const QString& appid);
// Whether a running process holds the lock. A free lock is taken and
// released at once (the file is removed).
bool CheckAppRunning(const QString& appname, const QString& appid);
// Starts the host detached when its lock is free; does not wait for it.
void RunMain(QProcess* pMain);
// Whether the host holds its lock.
bool IsHostRunning();
