/*
 * Sends this process's standard error into a numbered file in the temporary folder while the
 * object lives, and keeps a duplicate of the real descriptor so it can be put back. Text reads the
 * file back, and the destructor restores standard error and copies what was caught onto it.
 */
#include "stderrcapture.h"

#include <QDir>
#include <QFile>
#include <atomic>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

StderrCapture::StderrCapture() {
    static std::atomic<int> s_count{0};
    m_path = QDir::temp().filePath(QStringLiteral("stderr-%1.log").arg(++s_count));
    // Flushed first, so output still in the buffer reaches the old target and not the file.
    std::fflush(stderr);
    const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0600);
    if (fd < 0)
        return;
    m_saved = ::dup(STDERR_FILENO);
    if (m_saved < 0 || ::dup2(fd, STDERR_FILENO) < 0) {
        if (m_saved >= 0)
            ::close(m_saved);
        m_saved = -1;
    }
    ::close(fd);
}

StderrCapture::~StderrCapture() {
    if (m_saved < 0)
        return;
    std::fflush(stderr);
    ::dup2(m_saved, STDERR_FILENO);
    ::close(m_saved);
    const QByteArray caught = Text().toUtf8();
    std::fwrite(caught.constData(), 1, static_cast<size_t>(caught.size()), stderr);
}

QString StderrCapture::Text() const {
    std::fflush(stderr);
    QFile f(m_path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}
