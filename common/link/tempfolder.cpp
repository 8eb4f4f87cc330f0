/*
 * Finds the temporary folder from TMPDIR (or /tmp) and can fix it for the process. Resolve checks
 * that the folder exists and is a folder, then caches the link-resolved path under s_mutex. Path
 * returns that cached value, or looks the folder up afresh while nothing is cached. Forget empties
 * the cache again.
 */
#include "tempfolder.h"

#include "log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace {
QMutex s_mutex;
QString s_resolved;   // guarded by s_mutex; empty while not resolved
}   // namespace

QString TempFolder::Named() {
    QString named = qEnvironmentVariable("TMPDIR");
    // An unset or empty TMPDIR both fall back to /tmp; a relative value is made absolute against
    // the current directory.
    if (named.isEmpty())
        named = QStringLiteral("/tmp");
    return QDir::cleanPath(QFileInfo(named).absoluteFilePath());
}

QString TempFolder::LookUp() {
    const QString named = Named();
    const QString canonical = QFileInfo(named).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist; the unresolved name is used then.
    return canonical.isEmpty() ? named : canonical;
}

bool TempFolder::Resolve(QString& why) {
    const QString named = Named();
    struct stat st {};
    // Followed: a link to a folder is that folder.
    if (::stat(QFile::encodeName(named).constData(), &st) != 0) {
        why = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        // A path that exists but is no folder is reported with the system's ENOTDIR wording.
        why = QString::fromLocal8Bit(std::strerror(ENOTDIR));
        return false;
    }
    const QString resolved = LookUp();
    QMutexLocker lock(&s_mutex);
    s_resolved = resolved;
    LogManager::GetInstance()->Msg(1, "temporary folder: %s", QFile::encodeName(resolved).constData());
    return true;
}

void TempFolder::Forget() {
    QMutexLocker lock(&s_mutex);
    s_resolved.clear();
}

QString TempFolder::Path() {
    {
        QMutexLocker lock(&s_mutex);
        if (!s_resolved.isEmpty())
            return s_resolved;
    }
    // Looked up outside the lock, so no file-system call is made while the mutex is held.
    return LookUp();
}
