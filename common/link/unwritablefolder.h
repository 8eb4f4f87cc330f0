// A file the viewer must make in the temporary folder (its lock, its
// server's socket) that it cannot make there: the folder is full,
// read-only or otherwise refusing writes, does not exist or is no folder,
// or its path leaves no room for a local socket's name. Never taken for a
// running instance: the viewer reports it (logged, and shown naming the
// folder, the reason and what the user can do) and ends with code 1.
#pragma once

#include <QString>

struct UnwritableFolder {
    enum class Cause {
        NoWrite,       // the folder takes no writes (full, read-only, ...)
        NoFolder,      // the folder does not exist or is no folder
        NameTooLong,   // the socket's path is too long for a local socket
    };

    QString file;     // the file that could not be made
    QString reason;   // why, as the system words it
    Cause cause = Cause::NoWrite;

    QString Folder() const;
    // Logs at level 4, `what` naming the use of the file.
    void Log(const char* what) const;
    // The text shown to the user.
    QString Message() const;
    // Logs and shows Message() in a modal message box (only logs without a
    // QApplication).
    void Report(const char* what) const;

    // Why a small file cannot be written in `folder` now; empty when it can.
    static QString WriteProblem(const QString& folder);
};
