// MainWindow: what every page load of the view starts with, and the
// recovery from a renderer process that died.
#include "docwindow.h"

#include "log.h"
#include "mywebengineview.h"

#include <QTimer>
#include <QWebEngineProfile>

namespace {

const QString kRenderFailure = QStringLiteral("页面无法显示，请点击刷新重试");

}   // namespace

void MainWindow::onLoadStarted() {
    LogManager::GetInstance()->Msg(1, "onLoadStarted");
    m_webView->page()->profile()->setHttpUserAgent(m_userAgent);
    PutLoginCookies();
}

void MainWindow::LoadPage(const QUrl& url) {
    m_renderRecovery.Reset();
    m_renderFailed = false;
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
    m_webView->setHtml(QStringLiteral("<html><head><meta charset=\"utf-8\"></head><body style=\"font-family:sans-serif;"
                                      "color:#555555;text-align:center;margin-top:20%\">%1</body></html>")
                           .arg(kRenderFailure.toHtmlEscaped()));
    NotifyMessage(kRenderFailure, 2);
}
