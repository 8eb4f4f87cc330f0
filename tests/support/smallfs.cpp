/*
 * Mounts a tmpfs of a given byte size at a path for the object's lifetime, making the path when
 * absent; Free reads the room left, Fill takes it with one file, Unfill gives it back and
 * MakeReadOnly remounts. The methods after the constructor give -1 or false unless the mount
 * succeeded, which IsMounted and Reason report.
 */
#include "smallfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <unistd.h>

SmallFs::SmallFs(const QString& path, qint64 bytes) : m_path(path) {
    if (::geteuid() != 0) {
        m_reason = QStringLiteral("mounting a small file system (tmpfs) needs root");
        return;
    }
    if (!QFileInfo::exists(path)) {
        if (!QDir().mkpath(path)) {
            m_reason = QStringLiteral("cannot make the mount point %1").arg(path);
            return;
        }
        // Remembered so that the destructor removes only a mount point it made itself.
        m_madePath = true;
    }
    // tmpfs rounds the size up to whole pages; mode 0700 leaves the root open only to its owner,
    // root.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", QFile::encodeName(path).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        m_reason = QStringLiteral("cannot mount a tmpfs at %1: %2")
                       .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    m_mounted = true;
}

SmallFs::~SmallFs() {
    const QByteArray native = QFile::encodeName(m_path);
    // A child that still has a file open there must not keep it mounted.
    if (m_mounted && ::umount2(native.constData(), 0) != 0)
        ::umount2(native.constData(), MNT_DETACH);
    if (m_madePath)
        ::rmdir(native.constData());
}

qint64 SmallFs::Free() const {
    struct statvfs fs {};
    if (!m_mounted || ::statvfs(QFile::encodeName(m_path).constData(), &fs) != 0)
        return -1;
    // Blocks free to an unprivileged writer times the fragment size: 10 blocks of 4096 bytes give
    // 40960.
    return static_cast<qint64>(fs.f_bavail) * static_cast<qint64>(fs.f_frsize);
}

QString SmallFs::FillPath() const {
    return m_path + QStringLiteral("/.fill");
}

bool SmallFs::Fill() {
    if (!m_mounted)
        return false;
    const int fd = ::open(QFile::encodeName(FillPath()).constData(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0)
        return false;
    const QByteArray chunk(4096, 'f');
    while (::write(fd, chunk.constData(), static_cast<size_t>(chunk.size())) > 0) {
    }
    const bool full = errno == ENOSPC;
    ::close(fd);
    // A short last write keeps the loop going and the next one fails, so full needs ENOSPC and no
    // room left afterwards.
    return full && Free() == 0;
}

bool SmallFs::Unfill() {
    // False also when there is no filler file to remove.
    return m_mounted && QFile::remove(FillPath());
}

bool SmallFs::MakeReadOnly() {
    return m_mounted && ::mount(nullptr, QFile::encodeName(m_path).constData(), nullptr,
                                MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr) == 0;
}
