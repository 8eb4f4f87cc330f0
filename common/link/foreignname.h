// Names in the temporary folder that every user shares (lock files, local
// server sockets) which belong to another user. Such a name is never taken
// for a running instance, never removed and never a reason to run without
// a server: the viewer reports it and ends.
#pragma once

#include <QString>

struct ForeignName {
    QString path;    // empty: the name is free or this user's own
    uint owner = 0;  // the owner's user id

    bool IsSet() const { return !path.isEmpty(); }

    // `path` (not followed when it is a symbolic link) when it exists and
    // belongs to a user other than this process's effective user.
    static ForeignName Of(const QString& path);
    // The first of `paths` that belongs to another user.
    static ForeignName FirstOf(const QStringList& paths);

    // Logs the refusal at level 4, `what` naming the use of the name.
    void Log(const char* what) const;
    // The text shown to the user.
    QString Message() const;
    // Logs and shows Message() in a modal message box, which returns when
    // the user closed it (only logs without a QApplication).
    void Report(const char* what) const;
};
