#include "hosturl.h"

#include <QDir>
#include <QFileInfo>

namespace {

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
    return !path.isEmpty() && path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive);
}

HostUrl HostUrl::Check(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return Refuse(QStringLiteral("empty address"));
    const QString path = LocalPath(trimmed);
    if (!path.isEmpty()) {
        if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
            return Refuse(QStringLiteral("a local file that is not a PDF"));
        const QFileInfo info(path);
        if (!info.exists()) {
            HostUrl out = Refuse(QStringLiteral("the PDF file does not exist"));
            out.pdfMissing = true;
            return out;
        }
        const QString canonical = info.canonicalFilePath();
        if (canonical.isEmpty() || !QFileInfo(canonical).isFile())
            return Refuse(QStringLiteral("the PDF is not a regular file"));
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
