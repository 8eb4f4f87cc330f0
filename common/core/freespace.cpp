/*
 * Finds the nearest existing folder of a path and multiplies statvfs's blocks available to
 * unprivileged users by the fragment size.
 */
#include "freespace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sys/statvfs.h>

qint64 FreeBytes(const QString& path) {
    if (path.isEmpty())
        return -1;
    QString folder = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Each step drops the last component, e.g. /a/b/new.txt to /a/b; a parent equal to itself ends
    // the walk with -1.
    while (!QFileInfo::exists(folder)) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return -1;
        folder = parent;
    }
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(folder).constData(), &fs) != 0)
        return -1;
    return static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
}
