// The document viewer's main window: a frameless window around one web view,
// with a thin title strip (title, refresh, minimise, maximise, close), a tip
// strip, and the link to the host, whose records bring the login and the
// page or document to show. GUI thread only.
#pragma once

#include "mainwindow.h"
#include "renderrecovery.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

class CHostLink;
class CHostSupervisor;
class CLabelButton;
class CTipWindow;
class MyWebEngineView;
class QFrame;
class QLabel;
class WindowStyle;
struct DocRecord;

class MainWindow : public QMainWindow, public IMainWindow {
    Q_OBJECT

public:
    // One document the host asked for.
    struct DOC_CONTENT {
        QString id;
        QString pick;
        QString name;   // decoded; when not empty the view is blanked first
        QString url;    // page address or local PDF to show directly

        bool operator==(const DOC_CONTENT& o) const {
            return id == o.id && pick == o.pick && name == o.name && url == o.url;
        }
    };

    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Shows the window, restoring it unless it is maximised or full screen,
    // raises and activates it.
    void BringToTop();
    // Toggles maximised and normal (also the title strip's double-click).
    void MaxAndRestoreWnd();
    // A tip of `type` (0 blue, 1 orange, 2 red, else green).
    void NotifyMessage(const QString& text, int type);
    // Whether the host holds its lock.
    bool IsMainAppExist() const;

    bool IsFullScreenState() const override;

    // The list data and page address of the last host record, for the
    // report page.
    const QString& ListData() const { return m_listData; }
    const QString& RecordUrl() const { return m_recordUrl; }

public slots:
    // 0 previous and 1 next document, 2 reload, 4 minimise, 5 maximise or
    // restore; other values do nothing.
    void onMenuCommand(int command);

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void OnBtnClick();
    void onExitFullScreen();
    void OnRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    void onLoadStarted();
    void onRecord(const QByteArray& bytes);
    void onConnected();
    void onDisconnected();
    void onHostGone();

private:
    void InitCommunicate();
    void InitForm();
    void InitGeometry();
    void InitButtons();
    void InitWebEngine();
    CLabelButton* AddButton(const char* objectName, const QString& normal, const QString& hover,
                            const QString& pressed);
    static void SetButtonImages(CLabelButton* button, const QString& normal, const QString& hover,
                                const QString& pressed);

    void HandleRecord(const DocRecord& rec);
    // A document named by its pick code.
    void ShowDocument(const DOC_CONTENT& doc);
    // A page address or local PDF the host sent; refused ones are logged.
    void LoadHostUrl(const QString& text);
    // Puts the login cookies of the data center's login into the web profile.
    void PutLoginCookies();
    // The page's renderer died too often: a failure page takes its place.
    void ShowRenderFailure();
    // Reload of the page shown, or of the page whose renderer failed.
    void Reload();
    // A page the host or the user asked for: a fresh count of renderer ends.
    void LoadPage(const QUrl& url);

    CHostLink* m_communication = nullptr;
    CHostSupervisor* m_hostSupervisor = nullptr;
    QString m_listData;
    QString m_recordUrl;
    bool m_closing = false;   // an exit command was handled

    QLabel* m_title = nullptr;
    QFrame* m_frame = nullptr;
    WindowStyle* m_windowStyle = nullptr;
    MyWebEngineView* m_webView = nullptr;
    CTipWindow* m_tipWindow = nullptr;
    CLabelButton* m_btnLeft = nullptr;
    CLabelButton* m_btnRight = nullptr;
    CLabelButton* m_btnRefresh = nullptr;
    CLabelButton* m_btnMin = nullptr;
    CLabelButton* m_btnMax = nullptr;
    CLabelButton* m_btnClose = nullptr;
    QString m_userAgent;

    RenderRecovery m_renderRecovery;
    bool m_renderFailed = false;   // the failure page is shown
    QUrl m_failedUrl;              // the page it stands for
    QElapsedTimer m_clock;
};
