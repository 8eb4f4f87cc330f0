#include "cancellablefile.h"

CCancellableFile::CCancellableFile(const QString& path, std::shared_ptr<const std::atomic<bool>> cancel)
    : QFile(path), m_cancel(std::move(cancel)) {}

qint64 CCancellableFile::readData(char* data, qint64 maxSize) {
    if (m_cancel && m_cancel->load()) {
        setErrorString(QStringLiteral("reading cancelled"));
        return -1;
    }
    return QFile::readData(data, maxSize);
}
