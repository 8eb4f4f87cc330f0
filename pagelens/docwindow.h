// The document viewer's main window: a frameless window around one web view,
// with a thin title strip (title, refresh, minimise, maximise, close), a tip
// strip, and the link to the host, whose records bring the login and the
// page or document to show. Documents named by pick code are kept in a
// short list and shown from the preview page the service makes; the page's
// download, upload and play requests go to the host as records. GUI thread
// only.
#pragma once

#include "mainwindow.h"
#include "pagecookies.h"
#include "renderrecovery.h"

#include <QElapsedTimer>
#include <QList>
#include <QMainWindow>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWebEnginePage>

class CHostLink;
class CHostSupervisor;
class CLabelButton;
class CPreviewThread;
class CTipWindow;
class MyWebEngineView;
class PageDownloadQuota;
class QFrame;
class QLabel;
class QNetworkCookie;
class QWebEngineDownloadItem;
class WindowStyle;
struct DocRecord;
struct MainRecord;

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

    // Requests to the host. The host is started (detached) when it is not
    // running, and a record sent while it is not connected is held for a
    // while; a record that is dropped in the end shows a failure tip.
    // A download list: nothing for none, refused with a tip above 115
    // entries, else sent with the tip "已经添加到下载列表".
    void NotifyDownloadList(const MainRecord& record) override;
    void NotifyUpload(const MainRecord& record) override;
    // Play request (operate 9) of a pick code.
    void NotifyPlay(const QString& pick) override;
    // Asks the host to raise its window (operate 3).
    void ActivateMainApp();
    // Hands a download of the web engine to the host (operate 11).
    void HandleDownload(QWebEngineDownloadItem* item);
    // The record of a download of `url` named `name`, of `size` bytes (-1
    // when not known), to the host.
    void HandOverDownload(const QUrl& url, const QString& name, qint64 size);

    // The list data and page address of the last host record, for the
    // report page.
    const QString& ListData() const { return m_listData; }
    const QString& RecordUrl() const { return m_recordUrl; }

    // One document the host named.
    void AddToDocList(const DOC_CONTENT& doc);
    void ShowDoc(const DOC_CONTENT& doc);
    // Shows the entry at `index` when there is one; the index stays.
    void OpenDoc(int index);
    const QList<DOC_CONTENT>& DocList() const { return m_docList; }
    int DocIndex() const { return m_docIndex; }

signals:
    // A tip was shown (NotifyMessage).
    void tipShown(const QString& text, int type);

public slots:
    // 0 previous and 1 next document, 2 reload, 4 minimise, 5 maximise or
    // restore; other values do nothing.
    void onMenuCommand(int command);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private slots:
    void OnBtnClick();
    void onExitFullScreen();
    void OnRenderProcessTerminated(QWebEnginePage::RenderProcessTerminationStatus status, int exitCode);
    void onLoadStarted();
    void onLoadFinished(bool ok);
    void onDownloadRequested(QWebEngineDownloadItem* item);
    void onDownloadFinished();
    void onCookieAdded(const QNetworkCookie& cookie);
    void onCookieRemoved(const QNetworkCookie& cookie);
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
    // Whether the engine may save the page-made download `item`; `why` not.
    bool MaySavePageDownload(QWebEngineDownloadItem* item, QString& why);
    CLabelButton* AddButton(const char* objectName, const QString& normal, const QString& hover,
                            const QString& pressed);
    static void SetButtonImages(CLabelButton* button, const QString& normal, const QString& hover,
                                const QString& pressed);

    void HandleRecord(const DocRecord& rec);
    // A page address or local PDF the host sent; refused ones are logged.
    void LoadHostUrl(const QString& text);

    // What ShowInfor made of an address.
    enum class Shown { Loaded, Waiting, Refused };
    // Loads a page address or an existing local PDF; a local PDF that does
    // not exist yet is waited for.
    Shown ShowInfor(const QString& path);
    // The preview page address the service made.
    void ShowPreview(const QString& url);
    void StartThread(const QString& id, const QString& pick);
    // One step of the preview poll and of the local-PDF wait.
    void ShowView();
    void PdfWaitStep();
    // The document shown is no longer waited for: the poll, the PDF wait
    // and the preview thread's asking end.
    void StopDocumentWaits();
    void KillTimer(int& id);

    // Sends a record (host started first when needed).
    void SendToHost(MainRecord record);
    // The list data for the report page, once per load.
    void CallJs(const QString& text);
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

    // Documents (oldest first, at most 115) and the one shown.
    QList<DOC_CONTENT> m_docList;
    int m_docIndex = -1;
    QString m_currentPick;
    QString m_currentUrl;
    QString m_lastTip;
    CPreviewThread* m_previewThread = nullptr;
    int m_pollTimerId = 0;
    int m_pdfTimerId = 0;

    // Page-made downloads: the bounds, and the paths of those running.
    PageDownloadQuota* m_pageDownloads = nullptr;
    QSet<QString> m_savingPaths;

    // Cookies of the web profile, and the last "download" cookie handed on.
    PageCookies m_cookies;
    QString m_lastDownloadCookie;
    qint64 m_lastDownloadTime = 0;
    // The list data went to the report page in this load.
    bool m_listDataGiven = false;

    RenderRecovery m_renderRecovery;
    bool m_renderFailed = false;   // the failure page is shown
    QUrl m_failedUrl;              // the page it stands for
    QElapsedTimer m_clock;
};
