// MainWindow: files the web engine wants to download, and the watch on the
// profile's cookies. A download is handed to the host by address (operate
// 11) with the cookies of that address, and only when it is a service
// host's. A download of page-made data (blob:) is saved by the engine into
// the user's download folder, only for pages and frames of the service's
// web origins and within the bounds of PageDownloadQuota, under a safe name
// that no file and no running download has; the host learns of the file on
// disk, with its size, once it is complete. The engine writes such a
// download beside its name ("<name>.download") and moves it there once
// complete: what a download that fails leaves of its own is removed, by
// the identity of the file it wrote, never whatever else has its name. The
// "download" cookie, the page objects' way without a web channel, counts
// only from a service web origin as far as a cookie tells.
#include "docwindow.h"

#include "downloadname.h"
#include "downloadrecord.h"
#include "jsinterface.h"
#include "log.h"
#include "mainrecord.h"
#include "pagedownloadquota.h"
#include "serviceconfig.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QNetworkCookie>
#include <QWebEngineDownloadItem>
#include <QWebEnginePage>
#include <sys/stat.h>

namespace {

const QString kDownloadCookie = QStringLiteral("download");
const QString kDownloadFailed = QStringLiteral("下载失败");
constexpr qint64 kSameCookieSeconds = 3;
// The item's property that holds the identity of the file it writes.
const char* const kWrittenFile = "kestuWrittenFile";

bool IsWebScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// The page address a blob: address was made by, or an invalid URL.
QUrl BlobOrigin(const QUrl& url) {
    if (url.scheme().compare(QLatin1String("blob"), Qt::CaseInsensitive) != 0)
        return QUrl();
    const QUrl inner(url.path());
    return IsWebScheme(inner) ? inner : QUrl();
}

void Log(int level, const char* format, const QString& text) {
    LogManager::GetInstance()->Msg(level, format, text.toUtf8().constData());
}

// Where the engine writes a download until it is complete.
QString PartialPath(const QString& path) {
    return path + QStringLiteral(".download");
}

// The identity of the plain file at `path` (device and inode); "" when
// there is none.
QString FileIdentity(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return QString();
    return QStringLiteral("%1:%2").arg(quint64(st.st_dev)).arg(quint64(st.st_ino));
}

}   // namespace

void MainWindow::onDownloadRequested(QWebEngineDownloadItem* item) {
    if (!item || item->state() != QWebEngineDownloadItem::DownloadRequested)
        return;
    if (!BlobOrigin(item->url()).isValid()) {
        HandleDownload(item);   // the host downloads it; the engine does not
        return;
    }
    // Data the page made itself: saved by the engine, when the page may.
    // An item left unaccepted is cancelled by the engine.
    QString why;
    if (!MaySavePageDownload(item, why)) {
        Log(3, "page download refused: %s", why);
        NotifyMessage(kDownloadFailed, 2);
        return;
    }
    const QString folder = DownloadName::Folder();
    if (folder.isEmpty()) {
        Log(3, "no download folder: %s not saved", DownloadName::Sanitise(item->downloadFileName()));
        NotifyMessage(kDownloadFailed, 2);
        return;
    }
    const QString name = DownloadName::Unique(folder, DownloadName::Sanitise(item->downloadFileName()), m_savingPaths);
    // Taken until the download ends, so that no other takes the name.
    m_savingPaths.insert(DownloadName::Path(folder, name));
    item->setDownloadDirectory(folder);
    item->setDownloadFileName(name);
    connect(item, &QWebEngineDownloadItem::finished, this, &MainWindow::onDownloadFinished);
    connect(item, &QWebEngineDownloadItem::downloadProgress, item, [item](qint64 received, qint64 total) {
        // The file it is writing, once it has written some of it.
        if (received > 0 && item->property(kWrittenFile).toString().isEmpty()) {
            const QString path = DownloadName::Path(item->downloadDirectory(), item->downloadFileName());
            item->setProperty(kWrittenFile, FileIdentity(PartialPath(path)));
        }
        if (received <= PageDownloadQuota::kMaxBytes && total <= PageDownloadQuota::kMaxBytes)
            return;
        Log(3, "page download %s cancelled: larger than its bound", item->downloadFileName());
        item->cancel();
    });
    item->accept();
    Log(1, "saving a page's download as %s", name);
}

bool MainWindow::MaySavePageDownload(QWebEngineDownloadItem* item, QString& why) {
    const ServiceConfig config = ServiceConfig::Current();
    // The blob's address names the origin of the frame that made it.
    const QUrl maker = BlobOrigin(item->url());
    if (!config.IsServiceWebOrigin(maker)) {
        why = QStringLiteral("made by %1, not a service web origin").arg(ServiceConfig::OriginOf(maker).left(200));
        return false;
    }
    QWebEnginePage* page = item->page();
    if (!page || !config.IsServiceWebOrigin(page->url())) {
        why = QStringLiteral("its page is not on a service web origin");
        return false;
    }
    if (item->totalBytes() > PageDownloadQuota::kMaxBytes) {
        why = QStringLiteral("%1 bytes, more than %2").arg(item->totalBytes()).arg(PageDownloadQuota::kMaxBytes);
        return false;
    }
    if (!m_pageDownloads->Take(page)) {
        why = QStringLiteral("the page started %1 already").arg(PageDownloadQuota::kMaxPerLoad);
        return false;
    }
    return true;
}

void MainWindow::onDownloadFinished() {
    auto* item = qobject_cast<QWebEngineDownloadItem*>(sender());
    if (!item)
        return;
    // Reported once, whatever the engine signals after.
    disconnect(item, nullptr, this, nullptr);
    const QString path = DownloadName::Path(item->downloadDirectory(), item->downloadFileName());
    m_savingPaths.remove(path);
    const QFileInfo saved(path);
    if (item->state() != QWebEngineDownloadItem::DownloadCompleted || !saved.isFile()) {
        Log(3, "download not completed: %s", item->state() == QWebEngineDownloadItem::DownloadCompleted
                                                 ? QStringLiteral("the file is not there")
                                                 : item->interruptReasonString());
        // Nothing half written stays behind; the name it held was never its
        // own (the engine moves a download there only once complete), so a
        // file there is someone else's and stays.
        const QString written = item->property(kWrittenFile).toString();
        if (!written.isEmpty() && FileIdentity(PartialPath(path)) == written)
            QFile::remove(PartialPath(path));
        NotifyMessage(kDownloadFailed, 2);
        return;
    }
    // Grown past its bound before the engine said how large it was.
    if (saved.size() > PageDownloadQuota::kMaxBytes) {
        Log(3, "page download %s removed: larger than its bound", saved.fileName());
        QFile::remove(path);
        NotifyMessage(kDownloadFailed, 2);
        return;
    }
    // The file as it is on disk.
    HandOverDownload(item->url(), saved.fileName(), saved.size());
}

void MainWindow::HandleDownload(QWebEngineDownloadItem* item) {
    HandOverDownload(item->url(), item->downloadFileName(), item->totalBytes());
}

void MainWindow::HandOverDownload(const QUrl& url, const QString& name, qint64 size) {
    const QUrl origin = BlobOrigin(url);
    if (!origin.isValid() && !IsWebScheme(url)) {
        Log(3, "download of a %s address not handed over", url.scheme().left(16));
        return;
    }
    const QString cookies = m_cookies.For(origin.isValid() ? origin : url, ServiceConfig::Current());
    MainRecord record;
    QString why;
    if (!DownloadUrlRecord::Build(url.toString(), cookies, name, size, record, &why)) {
        Log(3, "download not handed over: %s", why);
        NotifyMessage(kDownloadFailed, 2);
        return;
    }
    NotifyDownloadList(record);
}

void MainWindow::onCookieAdded(const QNetworkCookie& cookie) {
    const QString name = PageCookies::Text(cookie.name());
    if (name.isEmpty())
        return;
    if (name != kDownloadCookie) {
        m_cookies.Add(cookie);
        return;
    }
    const QString value = PageCookies::Text(cookie.value());
    if (value.isEmpty())
        return;
    if (!PageCookies::IsServiceDomain(cookie.domain(), cookie.isSecure(), ServiceConfig::Current())) {
        Log(3, "\"download\" cookie of %s ignored: not from a service web origin", cookie.domain());
        return;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    if (value == m_lastDownloadCookie && now - m_lastDownloadTime <= kSameCookieSeconds)
        return;
    m_lastDownloadCookie = value;
    m_lastDownloadTime = now;
    JsInterface::HandOverDownload(value);
}

void MainWindow::onCookieRemoved(const QNetworkCookie& cookie) {
    m_cookies.Remove(cookie);
}
