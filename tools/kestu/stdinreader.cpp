/*
 * Reads standard input as lines through a socket notifier. It emits lineRead for each line, failed
 * for an over-long line and closed once when input ends.
 */
#include "stdinreader.h"

#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

CStdinReader::CStdinReader(QObject* parent) : QObject(parent) {}

bool CStdinReader::Start() {
    // F_GETFD fails when descriptor 0 is not open at all.
    if (::fcntl(STDIN_FILENO, F_GETFD) == -1)
        return false;   // closed
    m_notifier = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &CStdinReader::OnReadable);
    return true;
}

void CStdinReader::OnReadable() {
    char chunk[65536];
    const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        // Input that ends without a final newline still yields its last line.
        if (!m_buffer.isEmpty())
            emit lineRead(QString::fromUtf8(m_buffer));
        m_buffer.clear();
        Close();
        return;
    }
    m_buffer.append(chunk, static_cast<int>(n));
    int nl;
    while ((nl = m_buffer.indexOf('\n')) >= 0) {
        const QByteArray line = m_buffer.left(nl);
        m_buffer.remove(0, nl + 1);
        emit lineRead(QString::fromUtf8(line));
    }
    // Checked after complete lines are taken out, so only an unfinished line longer than kMaxLine
    // triggers it.
    if (m_buffer.size() > kMaxLine) {
        // Not a script: stop reading rather than hold it all.
        m_buffer.clear();
        emit failed(QStringLiteral("input line longer than %1 bytes: input closed").arg(kMaxLine));
        Close();
    }
}

void CStdinReader::Close() {
    if (!m_notifier)
        return;
    m_notifier->setEnabled(false);
    // deleteLater, because Close may run inside the notifier's own activated signal; clearing the
    // pointer makes a second Close do nothing.
    m_notifier->deleteLater();
    m_notifier = nullptr;
    emit closed();
}
