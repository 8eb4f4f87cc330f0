#include "cancellablefile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

CCancellableFile::CCancellableFile(const QString& path, std::shared_ptr<const std::atomic<bool>> cancel)
    : QFile(path), m_cancel(std::move(cancel)) {}

bool CCancellableFile::open(OpenMode mode) {
    // Only a file: the open of a FIFO that another program put at the name
    // would wait for a writer, a device would never end.
    const int fd = ::open(QFile::encodeName(fileName()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        setErrorString(qt_error_string(errno));
        return false;
    }
    struct stat status {};
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 || !QFile::open(fd, mode, AutoCloseHandle)) {
        ::close(fd);
        setErrorString(QStringLiteral("no file at its name"));
        return false;
    }
    m_length = QFile::size();
    m_changed = false;
    return true;
}

qint64 CCancellableFile::size() const {
    return isOpen() && m_length >= 0 ? m_length : QFile::size();
}

qint64 CCancellableFile::readData(char* data, qint64 maxSize) {
    if (m_cancel && m_cancel->load()) {
        setErrorString(QStringLiteral("reading cancelled"));
        return -1;
    }
    // Where the file is read from: what is left of it, as it was opened,
    // comes whole unless it was cut.
    const qint64 at = handle() >= 0 ? ::lseek(handle(), 0, SEEK_CUR) : -1;
    const qint64 got = QFile::readData(data, maxSize);
    if (at >= 0 && got >= 0 && got < qMin(maxSize, m_length - at))
        m_changed = true;
    return got;
}
