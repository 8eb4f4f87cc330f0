#include "cancellablefile.h"

#include <unistd.h>

CCancellableFile::CCancellableFile(const QString& path, std::shared_ptr<const std::atomic<bool>> cancel)
    : QFile(path), m_cancel(std::move(cancel)) {}

bool CCancellableFile::open(OpenMode mode) {
    if (!QFile::open(mode))
        return false;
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
