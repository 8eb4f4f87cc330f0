#include "hosturl.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QByteArray kPdfMark = QByteArrayLiteral("%PDF-");

bool PdfName(const QString& path) {
    return path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

// How the file at `path` starts: Pdf when it is a regular file whose first
// bytes are the PDF mark, Short when it is one with fewer bytes than the
// mark that begin it (still being written), Other for anything else. Opened
// without blocking, so that a pipe put in its place cannot hold the window.
enum class Content { Pdf, Short, Other };

Content ReadMark(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return Content::Other;
    struct stat st {};
    char head[5] = {};
    ssize_t got = -1;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        do {
            got = ::pread(fd, head, sizeof(head), 0);
        } while (got < 0 && errno == EINTR);
    }
    ::close(fd);
    if (got < 0)
        return Content::Other;
    if (got < static_cast<ssize_t>(sizeof(head)))
        return QByteArray(head, static_cast<int>(got)) == kPdfMark.left(static_cast<int>(got)) ? Content::Short
                                                                                                : Content::Other;
    return QByteArray(head, sizeof(head)) == kPdfMark ? Content::Pdf : Content::Other;
}

// The local path of `text`: an absolute path as it is, or the path of a
// file: URL without a remote host; empty for anything else.
QString LocalPath(const QString& text) {
    if (text.startsWith(QLatin1Char('/')))
        return QDir::cleanPath(text);
    const QUrl url(text, QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().compare(QLatin1String("file"), Qt::CaseInsensitive) != 0)
        return QString();
    const QString host = url.host();
    if (!host.isEmpty() && host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0)
        return QString();
    const QString path = url.toLocalFile();
    return path.startsWith(QLatin1Char('/')) ? QDir::cleanPath(path) : QString();
}

HostUrl Refuse(const QString& reason) {
    HostUrl out;
    out.reason = reason;
    return out;
}

}   // namespace

bool HostUrl::NamesLocalPdf(const QString& text) {
    const QString path = LocalPath(text.trimmed());
    return !path.isEmpty() && PdfName(path);
}

HostUrl HostUrl::Check(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return Refuse(QStringLiteral("empty address"));
    const QString path = LocalPath(trimmed);
    if (!path.isEmpty()) {
        if (!PdfName(path))
            return Refuse(QStringLiteral("a local file that is not a PDF"));
        const QFileInfo info(path);
        if (!info.exists()) {
            HostUrl out = Refuse(QStringLiteral("the PDF file does not exist"));
            out.pdfMissing = true;
            return out;
        }
        // The file the engine would read, links followed.
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty() || !QFileInfo(canonical).isFile())
            return Refuse(QStringLiteral("the PDF is not a regular file"));
        if (!PdfName(canonical))
            return Refuse(QStringLiteral("a PDF name that leads to a file that is not a PDF"));
        switch (ReadMark(canonical)) {
        case Content::Pdf:
            break;
        case Content::Short: {
            HostUrl out = Refuse(QStringLiteral("the PDF file is still empty"));
            out.pdfMissing = true;
            return out;
        }
        case Content::Other:
            return Refuse(QStringLiteral("a file named like a PDF whose content is not a PDF"));
        }
        HostUrl out;
        out.kind = LocalPdf;
        out.url = QUrl::fromLocalFile(canonical);
        return out;
    }
    const QUrl url(trimmed, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return Refuse(QStringLiteral("scheme \"%1\" is not shown").arg(scheme.left(16)));
    if (url.host().isEmpty())
        return Refuse(QStringLiteral("a web address without a host"));
    HostUrl out;
    out.kind = WebPage;
    out.url = url;
    return out;
}
