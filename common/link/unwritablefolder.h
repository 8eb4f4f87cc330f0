// A file the viewer must make in the temporary folder (its lock, its
// server's socket) that the folder does not take: full, read-only or
// otherwise refusing writes. Never taken for a running instance: the viewer
// reports it (logged, and shown naming the folder and the reason) and ends
// with code 1.
#pragma once

#include <QString>

struct UnwritableFolder {
    QString file;     // the file that could not be made
    QString reason;   // why, as the system words it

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
