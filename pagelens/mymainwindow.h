// A window a page opened. It stays hidden at first: a play page of a pick
// code is handed to the host as a play request and the window closes; a
// download that starts meanwhile closes it too; any other page is shown one
// second after its address changed (a navigation that became a download
// leaves no page, so such a window is never shown). Its page has its own
// web channel with a JsInterface, which it carries only while it shows a
// page of a service web origin.
#pragma once

#include "renderrecovery.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QWebEnginePage>

class MyWebEngineView;
class QWebEngineDownloadItem;

class MyMainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit MyMainWindow(QWidget* parent);

    // Binds the pop-up's view (once, right after construction).
    void SetWebView(MyWebEngineView* view);
    MyWebEngineView* WebView() const { return m_webView; }
    // Whether a download started while this pop-up existed.
    bool DownloadSeen() const { return m_downloadSeen; }

protected:
    void closeEvent(QCloseEvent* event) override;

private slots:
    void onShowWin();
    void onDownloadRequested(QWebEngineDownloadItem* item);
    void onUrlChanged(const QUrl& url);
    void OnRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int code);

private:
    bool m_downloadSeen = false;
    bool m_closing = false;
    MyWebEngineView* m_webView = nullptr;
    RenderRecovery m_renderRecovery;
    QElapsedTimer m_clock;
};
