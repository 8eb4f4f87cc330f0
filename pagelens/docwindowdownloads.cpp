// MainWindow: files the web engine wants to download, and the watch on the
// profile's cookies. A download is handed to the host by address (operate
// 11) with the cookies of that address, and only when it is a service
// host's; a download of page-made data (blob:) is saved by the engine into
// the user's download folder under a safe name and reported once complete.
// The "download" cookie, the page objects' way without a web channel,
// counts only from the service's web domain.
#include "docwindow.h"

#include "downloadname.h"
#include "downloadrecord.h"
#include "jsinterface.h"
#include "log.h"
#include "mainrecord.h"
#include "serviceconfig.h"

#include <QDateTime>
#include <QNetworkCookie>
#include <QWebEngineDownloadItem>

namespace {

const QString kDownloadCookie = QStringLiteral("download");
const QString kDownloadFailed = QStringLiteral("下载失败");
constexpr qint64 kSameCookieSeconds = 3;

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

}   // namespace

void MainWindow::onDownloadRequested(QWebEngineDownloadItem* item) {
    if (!item || item->state() != QWebEngineDownloadItem::DownloadRequested)
        return;
    if (!BlobOrigin(item->url()).isValid()) {
        HandleDownload(item);   // the host downloads it; the engine does not
        return;
    }
    const QString folder = DownloadName::Folder();
    if (folder.isEmpty()) {
        Log(3, "no download folder: %s not saved", item->downloadFileName());
        NotifyMessage(kDownloadFailed, 2);
        return;
    }
    const QString name = DownloadName::Unique(folder, DownloadName::Sanitise(item->downloadFileName()));
    item->setDownloadDirectory(folder);
    item->setDownloadFileName(name);
    connect(item, &QWebEngineDownloadItem::finished, this, &MainWindow::onDownloadFinished);
    item->accept();
    Log(1, "saving a page's download as %s", name);
}

void MainWindow::onDownloadFinished() {
    auto* item = qobject_cast<QWebEngineDownloadItem*>(sender());
    if (!item)
        return;
    if (item->state() == QWebEngineDownloadItem::DownloadCompleted) {
        HandleDownload(item);
        return;
    }
    Log(3, "download not completed: %s", item->interruptReasonString());
    NotifyMessage(kDownloadFailed, 2);
}

void MainWindow::HandleDownload(QWebEngineDownloadItem* item) {
    const QUrl url = item->url();
    const QUrl origin = BlobOrigin(url);
    if (!origin.isValid() && !IsWebScheme(url)) {
        Log(3, "download of a %s address not handed over", url.scheme().left(16));
        return;
    }
    const QString cookies = m_cookies.For(origin.isValid() ? origin : url, ServiceConfig::Current());
    MainRecord record;
    QString why;
    if (!DownloadUrlRecord::Build(url.toString(), cookies, item->downloadFileName(), item->totalBytes(), record,
                                  &why)) {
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
    if (!PageCookies::IsServiceDomain(cookie.domain(), ServiceConfig::Current())) {
        Log(3, "\"download\" cookie of %s ignored: not the service's web domain", cookie.domain());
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
