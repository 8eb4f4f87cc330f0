// MainWindow: the web engine's profile and channel, what every page load of
// the view starts and ends with (login cookies, user agent, the report
// page's list data), and the recovery from a renderer process that died.
#include "docwindow.h"

#include "bridgescript.h"
#include "cacheclearwait.h"
#include "docwebpage.h"
#include "log.h"
#include "mywebengineview.h"
#include "pagedownloadquota.h"
#include "reportpage.h"
#include "serviceconfig.h"
#include "twebengineurlrequestinterceptor.h"

#include <QTimer>
#include <QWebEngineCookieStore>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>

namespace {

const QString kRenderFailure = QStringLiteral("页面无法显示，请点击刷新重试");

}   // namespace

void MainWindow::InitWebEngine() {
    // The default profile: every pop-up's page lives in it too.
    QWebEngineProfile* profile = m_webView->page()->profile();
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setHttpCacheType(QWebEngineProfile::NoCache);
    CacheClearWait::Started();   // the engine clears the cache it had meanwhile
    // Set again at every load start; set now so that the very first request
    // carries it too.
    profile->setHttpUserAgent(m_userAgent);
    profile->setUrlRequestInterceptor(new TWebEngineUrlRequestInterceptor(this));
    m_pageDownloads = new PageDownloadQuota(this);
    connect(profile, &QWebEngineProfile::downloadRequested, this, &MainWindow::onDownloadRequested);
    QWebEngineCookieStore* store = profile->cookieStore();
    connect(store, &QWebEngineCookieStore::cookieAdded, this, &MainWindow::onCookieAdded);
    connect(store, &QWebEngineCookieStore::cookieRemoved, this, &MainWindow::onCookieRemoved);
    store->loadAllCookies();   // those the profile holds already
    InstallScript(profile);
    // Local pages (the PDFs the host names) read neither other local files
    // nor remote addresses; the engine's PDF viewer needs neither.
    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    m_webView->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    m_webView->setContextMenuPolicy(Qt::NoContextMenu);
}

void MainWindow::onLoadStarted() {
    LogManager::GetInstance()->Msg(1, "onLoadStarted");
    m_listDataGiven = false;
    m_webView->page()->profile()->setHttpUserAgent(m_userAgent);
    PutLoginCookies();
    InstallScript(m_webView);   // once per profile: a no-op after the first
}

void MainWindow::onLoadFinished(bool ok) {
    (void)ok;
    if (m_listData.isEmpty() || m_listDataGiven)
        return;
    // Only the report page of a service host, as shown now, gets the data.
    if (!ReportPage::Is(m_webView->url(), ServiceConfig::Current()))
        return;
    m_listDataGiven = true;
    CallJs(m_listData);
}

void MainWindow::CallJs(const QString& text) {
    const QString statement = ReportPage::ListDataCall(text);
    if (statement.isEmpty()) {
        LogManager::GetInstance()->Msg(3, "list data not given to the report page: it would end its string early");
        return;
    }
    m_webView->page()->runJavaScript(statement, QWebEngineScript::MainWorld);
}

void MainWindow::LoadPage(const QUrl& url) {
    m_renderRecovery.Reset();
    m_renderFailed = false;
    m_webView->Page()->GoingTo(url);
    m_webView->load(url);
}

void MainWindow::Reload() {
    if (m_renderFailed)
        LoadPage(m_failedUrl);
    else
        m_webView->reload();
}

void MainWindow::OnRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode) {
    LogManager::GetInstance()->Msg(3, "OnRenderProcessTerminated!!! %d", exitCode);
    (void)status;
    if (m_renderFailed)
        return;   // the failure page stays until the user reloads
    if (!m_renderRecovery.OnTerminated(m_clock.elapsed())) {
        ShowRenderFailure();
        return;
    }
    // Not from inside the engine's own signal.
    QTimer::singleShot(0, m_webView, [view = m_webView] { view->reload(); });
}

void MainWindow::ShowRenderFailure() {
    LogManager::GetInstance()->Msg(3, "the page's renderer keeps ending; it is not reloaded again");
    m_renderFailed = true;
    m_failedUrl = m_webView->url();
    m_webView->Page()->GoingTo(QUrl(QStringLiteral("data:text/html")));
    m_webView->setHtml(QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body style=\"font-family:sans-serif;"
                                      "color:#555555;text-align:center;margin-top:20%\">%1</body></html>")
                           .arg(kRenderFailure.toHtmlEscaped()));
    NotifyMessage(kRenderFailure, 2);
}
