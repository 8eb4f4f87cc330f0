#include "wholefile.h"

#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

bool WriteWholeFile(const QString& path, const QByteArray& data, QString& error) {
    // Unless committed, the temporary file is removed with `file`.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = file.errorString();
        return false;
    }
    // Small writes wait in the file's buffer, and commit() does not tell
    // when writing them out fails (it would put an empty or cut file in
    // place of the target): they go out here, checked.
    if (file.write(data) != data.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        // A write cut short by a full disk leaves no error code behind.
        error = QStringLiteral("not all of %1 bytes written (%2)").arg(data.size()).arg(file.errorString());
        return false;
    }
    // Some file systems report a failed write only when the file is synced;
    // one that cannot sync this file at all (EINVAL) has nothing to report.
    if (::fsync(file.handle()) != 0 && errno != EINVAL) {
        error = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    if (!file.commit()) {
        error = file.errorString();
        return false;
    }
    return true;
}
