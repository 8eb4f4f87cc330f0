#include "lockholder.h"

#include <QBuffer>
#include <QFileInfo>
#include <QSysInfo>
#include <QFile>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// More than a lock file ever holds (five short lines).
constexpr int kMaxLockFileBytes = 4096;

// The program that process `pid` runs, as the protocol names it: the file
// name of /proc/<pid>/exe (an updated program's " (deleted)" left out), or
// "/ERROR/" when it cannot be read (a process that ended but was not
// reaped, or another user's).
QString ProgramOf(qint64 pid) {
    char buf[4096];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t n = ::readlink(link.constData(), buf, sizeof buf);
    if (n <= 0)
        return QStringLiteral("/ERROR/");
    QByteArray target(buf, static_cast<int>(n));
    static const QByteArray deleted(" (deleted)");
    if (target.endsWith(deleted))
        target.chop(deleted.size());
    return QFileInfo(QFile::decodeName(target)).fileName();
}

// The lines of a lock file as the protocol reads them (each line with its
// last character cut).
QByteArray NextLine(QBuffer& in) {
    QByteArray line = in.readLine();
    line.chop(1);
    return line;
}
}   // namespace

LockHolder LockHolder::Of(const QString& path, int staleMs) {
    LockHolder holder;
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking and not followed: a FIFO opens at once and is not read.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    holder.present = fd >= 0 || errno != ENOENT;
    if (fd < 0)
        return holder;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        return holder;
    }
    QByteArray content(kMaxLockFileBytes, '\0');
    const ssize_t n = ::read(fd, content.data(), static_cast<size_t>(content.size()));
    content.truncate(n > 0 ? static_cast<int>(n) : 0);
    holder.read = n >= 0;

    QBuffer in(&content);
    in.open(QIODevice::ReadOnly | QIODevice::Text);
    bool ok = false;
    const QByteArray pidLine = NextLine(in);
    holder.app = QString::fromUtf8(NextLine(in));
    holder.host = QString::fromUtf8(NextLine(in));
    holder.machineId = NextLine(in);
    holder.bootId = NextLine(in);
    const qint64 pid = pidLine.toLongLong(&ok);
    holder.pid = ok && pid > 0 ? pid : 0;

    struct timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    holder.ageMs = (static_cast<qint64>(now.tv_sec) - st.st_mtim.tv_sec) * 1000 +
                   (static_cast<qint64>(now.tv_nsec) - st.st_mtim.tv_nsec) / 1000000;

    holder.m_stale = holder.read && holder.LooksStale(staleMs);
    if (holder.m_stale) {
        // A live holder keeps its file locked from the start; a file that
        // cannot be locked is never removed by the protocol either.
        holder.locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0;
        if (!holder.locked)
            ::flock(fd, LOCK_UN);
    }
    ::close(fd);
    return holder;
}

bool LockHolder::LooksStale(int staleMs) const {
    if (pid > 0) {
        bool sameHost = host.isEmpty() || host == QSysInfo::machineHostName();
        const QByteArray ourMachine = QSysInfo::machineUniqueId();
        if (!machineId.isEmpty() && !ourMachine.isEmpty())
            sameHost = machineId == ourMachine;
        if (sameHost) {
            if (!bootId.isEmpty() && bootId != QSysInfo::bootUniqueId())
                return true;   // written before this machine started
            if (::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
                return true;
            if (ProgramOf(pid) != QFileInfo(app).fileName())
                return true;   // the id now runs another program
        }
    }
    return staleMs > 0 && qAbs(ageMs) > staleMs;
}
