/*
 * Creates or vets a per-user folder, using lstat so a symbolic link is never accepted. Deletes
 * trees with a depth-first nftw walk that removes links themselves and stays on one file system.
 */
#include "privatefolder.h"

#include <QFile>
#include <cerrno>
#include <cstdio>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

QString EnsurePrivateFolder(const QString& path) {
    if (path.isEmpty())
        return QString();
    const QByteArray native = QFile::encodeName(path);
    // EEXIST passes because the lstat checks below decide whether the existing entry qualifies.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return QString();
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        return QString();
    if ((st.st_mode & 0777) != 0700 && ::chmod(native.constData(), 0700) != 0)
        return QString();
    return path;
}

namespace {
// ENOENT is ignored so entries gone meanwhile don't fail the walk; any other failure returns -1,
// which stops nftw and makes RemoveFolderTree false.
int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
    // Depth first: a folder is reached after its contents.
    return ::remove(path) == 0 || errno == ENOENT ? 0 : -1;
}
}   // namespace

bool RemoveFolderTree(const QString& path) {
    if (path.isEmpty())
        return false;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    // A path already gone counts as removed; any other lstat failure gives false.
    if (::lstat(native.constData(), &st) != 0)
        return errno == ENOENT;
    // FTW_PHYS: links are reported as links and never followed.
    return ::nftw(native.constData(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS | FTW_MOUNT) == 0;
}
