// The photo viewer's main window. It carries the host link (photohost.cpp:
// the host's photo records, their acknowledgements, the open-URL request
// and the host-alive check), the picture list with its fetch threads and
// disk cache (photolist.cpp), the frame with its window buttons, layout,
// keys and tip (photoframe.cpp) and the download and remove requests to the
// host (photorequests.cpp). GUI thread only; the fetch thread reports by
// queued signals.
#pragma once

#include "mainwindow.h"
#include "picitem.h"

#include <QList>
#include <QMainWindow>
#include <QMutex>
#include <QSize>
#include <QString>

class CControlPanel;
class CFileThumbThread;
class CHostLink;
class CHostSupervisor;
class CLabelButton;
class CTipWindow;
class QLabel;
class WindowStyle;
struct PhotoRecord;

class MainWindow : public QMainWindow, public IMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    static constexpr int kCleanMs = 5000;     // retired fetch threads deleted once finished
    static constexpr int kMaxUrlBytes = 2047;  // the open-URL request's address field
    static constexpr int kExitDelayMs = 1000;  // the last picture removed: the viewer ends this much later

    // Frame (photoframe.cpp).
    // The first window size on a screen whose available area is
    // `available`: 1024 x 768, each side at most 0.7 of the area's.
    static QSize InitialSize(const QSize& available);
    void ArrangeControls();
    // Maximises, or restores a maximised or full-screen window.
    void MaxAndRestoreWnd();
    // A tip: 0 blue (handed to the host), 1 orange (first or last picture),
    // 2 red (a picture's content-check message, with the appeal link for a
    // supervision record), 3 green (removed).
    void NotifyMessage(const QString& text, int type, const QString& id = QString(), int code = 0);
    void HideMessage();
    CControlPanel* ControlPanel() const { return m_controlPanel; }
    CTipWindow* TipWindow() const { return m_tipWindow; }

    void SetTitle(const QString& text);
    QString Title() const;

    // Host link (photohost.cpp).
    void InitCommunicate();
    // Asks the host to open a web page; an address longer than the record's
    // field is refused (a cut address would open another page).
    void OpenUrl(const QString& url) override;
    bool IsMainAppExist() const;
    bool HostConnected() const;

    // Picture list (photolist.cpp).
    void StartThread(QString id, QString name, QString sha1, QString pick, qint64 size, QString parent);
    void UpdateData(const PicList& list);
    void AppendImageList(const PicList& list);
    // Removes the user's cache; the fetch threads that write it are
    // stopped first.
    void Clean();
    void InitPath();
    void CleanThumbThread();
    void SetViewPosition(int i);
    void SetShowMode(int mode);

    // State, for the display and for tests.
    PicList Pictures();
    int CurrentIndex();
    int ShowMode();
    QString FolderKey() const { return m_folderKey; }
    QString ThumbDir() const { return m_thumbDir; }
    QString OriginDir() const { return m_originDir; }
    CFileThumbThread* FetchThread() const { return m_thumbThread; }
    int RetiredThreads() const { return m_oldThreads.size(); }

signals:
    void playMovie();
    void shortcut(Qt::KeyboardModifiers modifiers, int key);

public slots:
    // The display's operations (toolbar and keys).
    void OnScale(bool larger);
    void OnAdjustWnd(bool adjust);
    void OnRotate(bool right);
    void OnTurnPage(bool next);
    void OnViewOrigin();
    // Requests to the host for the picture shown (photorequests.cpp).
    void OnRemove();
    void OnDownLoad();
    void OnExit();
    void OnSetImage(QString imgPath, QString name, int mode);
    void OnSetIndex(int index);
    void OnForbiddenImage(QString id, int msgCode, QString msg);

protected:
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void onRecord(const QByteArray& bytes);
    void onHostGone();
    void OnBtnClick();
    void OnShortcut(Qt::KeyboardModifiers modifiers, int key);
    // The tip's appeal link: the appeal page with these query items.
    void OnAppeal(const QString& fields);

private:
    void InitUI();
    void InitVars();
    void HandleRecord(const PhotoRecord& rec);
    // A new list: fetching stopped, cache cleaned, the list emptied, a new
    // fetch thread on the record's current picture, the window brought up.
    void NewList(const PhotoRecord& rec);
    // A list that replaces the folder without a new thread: the picture
    // list becomes the folder's list too.
    void ReplaceList(const PicList& list);
    void SendRecord(int operate, const QString& parent, const QString& ids);
    // Stops the current and the retired fetch threads (bounded waits); the
    // current one joins the retired.
    void StopFetching();
    // The images of "max": restore while maximised or full screen.
    void UpdateMaxButton();
    bool MaximisedOrFullScreen() const;
    // Makes `i` the picture shown (display).
    void ShowImage(int i);
    // The host took the removal of picture `id` of the list `folderKey`:
    // it leaves the folder and the list; the next picture shows.
    void ApplyRemoval(const QString& folderKey, const QString& id);

    QLabel* m_title = nullptr;
    CLabelButton* m_min = nullptr;
    CLabelButton* m_max = nullptr;
    CLabelButton* m_close = nullptr;
    WindowStyle* m_windowStyle = nullptr;
    CControlPanel* m_controlPanel = nullptr;
    CTipWindow* m_tipWindow = nullptr;
    CHostLink* m_link = nullptr;
    CHostSupervisor* m_hostSupervisor = nullptr;
    bool m_closing = false;   // "EXIT" came: later records are not handled

    QString m_thumbDir;
    QString m_originDir;
    int m_currentIndex = -1;
    int m_showMode = 0;
    PicList m_picList;
    QMutex m_listMutex;
    QString m_folderKey;
    CFileThumbThread* m_thumbThread = nullptr;
    QList<CFileThumbThread*> m_oldThreads;
    int m_cleanTimerId = 0;
};
