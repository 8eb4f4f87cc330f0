/*
 * Mounts a size-limited tmpfs at a new folder under /tmp, fills it with one filler file until a
 * write fails, frees it by removing that file, and can remount it read-only; Mount must succeed
 * first, and the destructor undoes the mount and the folder.
 */
#include "smallfilesystem.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {
const char kFiller[] = ".filler";
}

// A lazy detach unmounts even while a file on it is still open, leaving the empty folder below for
// rmdir.
SmallFileSystem::~SmallFileSystem() {
    if (m_mounted)
        ::umount2(QFile::encodeName(m_path).constData(), MNT_DETACH);
    if (!m_path.isEmpty())
        QDir().rmdir(m_path);
}

bool SmallFileSystem::Mount(QString& reason, int kib) {
    QByteArray dir("/tmp/kestu-small-XXXXXX");
    if (!::mkdtemp(dir.data())) {
        reason = QStringLiteral("no folder for the small file system: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Set before mounting, so a failed mount still has its empty folder removed by the destructor.
    m_path = QString::fromLocal8Bit(dir);
    // With the default of 512 this reads "size=512k,mode=1777": a world-writable, sticky root.
    const QByteArray options = "size=" + QByteArray::number(kib) + "k,mode=1777";
    if (::mount("tmpfs", dir.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.constData()) != 0) {
        reason = QStringLiteral("mounting a small file system needs root (%1)")
                     .arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    m_mounted = true;
    return true;
}

bool SmallFileSystem::Fill() {
    const QByteArray path = QFile::encodeName(FilePath(QLatin1String(kFiller)));
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const char block[4096] = {};
    // Whole pages first, then single bytes into what is left of the last.
    for (size_t chunk : {sizeof block, size_t(1)}) {
        while (::write(fd, block, chunk) == static_cast<ssize_t>(chunk)) {
        }
    }
    // Only a last failure with ENOSPC counts as full; any other error, such as a read-only mount,
    // gives false.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

void SmallFileSystem::Free() {
    QFile::remove(FilePath(QLatin1String(kFiller)));
}

bool SmallFileSystem::MakeReadOnly() {
    // The no-suid and no-dev flags are passed again since a remount sets the mount's flags anew.
    return m_mounted && ::mount(nullptr, QFile::encodeName(m_path).constData(), nullptr,
                                MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}
