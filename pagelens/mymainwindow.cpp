/*
 * Drives a pop-up window. onUrlChanged hands a play page's pick code to the main window and
 * closes; for any other address it schedules onShowWin. A download request marks the window and
 * closes it while it is still hidden. A dying renderer is reloaded within the bounds
 * RenderRecovery keeps, timed by the clock started at construction. m_closing is set on every way
 * out and keeps later signals from showing or reloading the window.
 */
#include "mymainwindow.h"

#include "log.h"
#include "mainwindow.h"
#include "mywebengineview.h"
#include "playpage.h"
#include "serviceconfig.h"

#include <QCloseEvent>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineSettings>

namespace {

constexpr int kShowDelayMs = 1000;

}   // namespace

MyMainWindow::MyMainWindow(QWidget* parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("popupWindow"));
    m_clock.start();
}

void MyMainWindow::SetWebView(MyWebEngineView* view) {
    m_webView = view;
    QWebEnginePage* page = view->page();
    view->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, true);
    view->setContextMenuPolicy(Qt::NoContextMenu);
    connect(view, &QWebEngineView::urlChanged, this, &MyMainWindow::onUrlChanged);
    connect(view, &QWebEngineView::renderProcessTerminated, this, &MyMainWindow::OnRenderProcessTerminated);
    // downloadRequested comes from the profile, not the page, so this slot runs for every download
    // the profile reports, not only this page's.
    connect(page->profile(), &QWebEngineProfile::downloadRequested, this, &MyMainWindow::onDownloadRequested);
}

void MyMainWindow::onUrlChanged(const QUrl& url) {
    if (m_closing)
        return;
    const ServiceConfig config = ServiceConfig::Current();
    if (PlayPage::Is(url, config)) {
        const QString pick = PlayPage::PickCode(url);
        if (pick.isEmpty()) {
            LogManager::GetInstance()->Msg(3, "play page without a plain pick code: no play request");
        } else if (IMainWindow* main = getMainWindow()) {
            main->NotifyPlay(pick);
        }
        // Set before close() so that signals arriving while the window goes neither show nor
        // reload it.
        m_closing = true;
        close();
        return;
    }
    // Each address change schedules its own check 1000 ms later; onShowWin decides only then, so a
    // download that starts meanwhile still keeps the window hidden.
    QTimer::singleShot(kShowDelayMs, this, &MyMainWindow::onShowWin);
}

void MyMainWindow::onShowWin() {
    // A navigation that turned into a download leaves no page (an empty
    // address) even before the download is reported: nothing to show.
    if (!m_downloadSeen && !m_closing && isHidden() && !m_webView->url().isEmpty())
        show();
}

void MyMainWindow::onDownloadRequested(QWebEngineDownloadItem* item) {
    (void)item;   // the main window hands it on
    m_downloadSeen = true;
    // A window already shown stays open; only a hidden one, which never showed a page, closes.
    if (!isVisible()) {
        m_closing = true;
        close();
    }
}

void MyMainWindow::OnRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int code) {
    (void)status;
    LogManager::GetInstance()->Msg(3, "pop-up renderer ended: %d", code);
    // With 3 reloads in the last 60000 ms of m_clock, a fourth death is only logged and the page
    // stays dead.
    if (m_closing || !m_renderRecovery.OnTerminated(m_clock.elapsed()))
        return;   // a renderer that keeps dying is not reloaded again
    // The reload runs from the event loop rather than inside the signal; the view is the timer's
    // context, so the call is dropped if the view goes first.
    QTimer::singleShot(0, m_webView, [view = m_webView] { view->reload(); });
}

void MyMainWindow::closeEvent(QCloseEvent* event) {
    m_closing = true;
    event->accept();
    // The window and its view are freed once control is back in the event loop.
    deleteLater();
}
