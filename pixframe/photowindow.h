// The photo viewer's main window. It carries the host link (photohost.cpp:
// the host's photo records, their acknowledgements, the open-URL request
// and the host-alive check), the picture list with its fetch threads and
// disk cache (photolist.cpp), the display of the current picture
// (photodisplay.cpp; pictures are decoded off the GUI thread by
// CPictureLoader), its title, tip and keys (photowindow.cpp), the frame
// with its window buttons, layout, maximise and the tip's appeal link
// (photoframe.cpp), and the download and remove requests to the host
// (photorequests.cpp). GUI thread only; the fetch thread reports by queued
// signals, each carrying the id of the list it works for: reports of a
// retired list are ignored.
#pragma once

#include "mainwindow.h"
#include "picitem.h"

#include <QDateTime>
#include <QList>
#include <QMainWindow>
#include <QMutex>
#include <QSize>
#include <QString>
#include <memory>

class CControlPanel;
class CFileThumbThread;
class CImageView;
class CLabelButton;
class CPictureLoader;
class CTipWindow;
struct LoadedPicture;
class CToolbarState;
class CHostLink;
class CHostSupervisor;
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

    static constexpr int kRetryMs = 100;      // looks for the waited picture in the cache
    static const char* const kLoadingImage;   // the loading animation
    static const char* const kRejectedImage;  // the placeholder of a rejected picture

    void SetTitle(const QString& text);
    QString Title() const;
    // The tip strip: `type` 0 download, 1 first/last picture, 2 the
    // picture's supervision message, 3 removed. The last two arguments are
    // not used.
    void NotifyMessage(const QString& text, int type, const QString& = QString(), int = 0);
    void HideMessage();

    // Frame (photoframe.cpp).
    // The first window size on a screen whose available area is
    // `available`: 1024 x 768, each side at most 0.7 of the area's.
    static QSize InitialSize(const QSize& available);
    void ArrangeControls();
    // Maximises, or restores a maximised or full-screen window.
    void MaxAndRestoreWnd();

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
    // retired first.
    void Clean();
    void InitPath();
    void CleanThumbThread();
    void SetViewPosition(int i);
    void SetShowMode(int mode);
    // Both at once: the fetch thread is told the place and its rendition
    // together (CFileThumbThread::SetPlace).
    void SetPlace(int i, int mode);

    // Display (photodisplay.cpp).
    // The loading animation; the toolbar in its loading state.
    void ShowLoading();
    // Shows the current picture when its cache file is there.
    bool ShowCurrent();
    // The current picture, or the loading animation and a look into the
    // cache every kRetryMs until it is there.
    void ShowImage();
    // Makes picture `i` current (its rendition by its size) and shows it.
    void ShowImage(int i);
    // One cache file into the view: an animation by its name, a rejected
    // picture's placeholder for an empty file, else the picture read
    // within its bounds; the title; fit when larger than the view. A
    // picture is decoded off the GUI thread: the loading state shows
    // until it is there. A file already on the view, or on its way, is
    // not read again.
    void ShowImage(const QString& path, const QString& name);

    // State, for the display and for tests.
    PicList Pictures();
    int CurrentIndex();
    int ShowMode();
    QString FolderKey() const { return m_folderKey; }
    QString ThumbDir() const { return m_thumbDir; }
    QString OriginDir() const { return m_originDir; }
    CFileThumbThread* FetchThread() const { return m_thumbThread; }
    int RetiredThreads() const { return m_oldThreads.size(); }
    int ListId() const { return m_listId; }
    bool Waiting() const { return m_retryTimerId != 0; }
    // A picture is being decoded for the view.
    bool Decoding() const { return !m_decoding.path.isEmpty(); }
    CImageView* ImageView() const { return m_imageView; }
    CToolbarState* ToolbarState() const { return m_toolbarState; }
    CControlPanel* ControlPanel() const { return m_controlPanel; }
    CTipWindow* TipWindow() const { return m_tipWindow; }
    // The cache file of picture `id` in rendition `mode` of the current
    // list; "" before the first list.
    QString CacheFile(const QString& id, int mode) const;

signals:
    void playMovie();
    void shortcut(Qt::KeyboardModifiers modifiers, int key);

public slots:
    void OnScale(bool larger);
    void OnAdjustWnd(bool adjust);
    void OnRotate(bool right);
    void OnTurnPage(bool next);
    void OnViewOrigin();
    // Requests to the host for the picture shown (photorequests.cpp).
    void OnRemove();
    void OnDownLoad();
    void OnExit();
    // The fetch thread's reports; `listId` names the list it works for.
    void OnSetImage(QString imgPath, QString name, int mode, int listId);
    void OnSetIndex(int index, int listId);
    void OnForbiddenImage(QString id, int msgCode, QString msg, int listId);
    void OnShortcut(Qt::KeyboardModifiers modifiers, int key);

protected:
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private slots:
    void onHostGone();
    // A picture decoded for the view.
    void OnPictureLoaded(int ticket, std::shared_ptr<LoadedPicture> picture);
    void OnBtnClick();
    // The tip's appeal link: the appeal page with these query items.
    void OnAppeal(const QString& fields);

private:
    void InitUI();
    void InitVars();
    // A photo record the reader took into the data center's folder: the
    // picture list follows it.
    void HandleRecord(const PhotoRecord& rec);
    // A new list: fetching stopped, cache cleaned, the list emptied, a new
    // fetch thread on the record's current picture, the window brought up.
    void NewList(const PhotoRecord& rec);
    // A list that replaces the folder without a new thread: the picture
    // list becomes the folder's list too.
    void ReplaceList(const PicList& list);
    void SendRecord(int operate, const QString& parent, const QString& ids);
    void StartTime();
    void StopTime();
    // The 100 ms look into the cache.
    void RetryTick();
    // A cache file as the view knows it: the same path with another size
    // or time is another picture.
    struct FileStamp {
        QString path;
        qint64 size = -1;
        QDateTime modified;
        static FileStamp Of(const QString& path);
        bool exists() const { return size >= 0; }
        bool operator==(const FileStamp& o) const {
            return path == o.path && size == o.size && modified == o.modified;
        }
    };
    // The picture of `file` is on the view: fit when `larger`, the
    // toolbar's buttons for it.
    void Present(const FileStamp& file, bool larger);
    // Nothing is on the view or on its way any more.
    void DropPicture();
    // The view's size in device pixels: what a picture is first read at.
    QSize ViewPixels() const;
    // List lock held: makes place `i` current (-1: none); download, remove
    // and "原图" follow whether it is a place of the list.
    void SetCurrentIndex(int i);
    // List lock held: the id of the picture shown ("" when none), and the
    // place of `id` in the list (-1 when it is not there).
    QString CurrentId() const;
    int IndexOf(const QString& id) const;
    // List lock held, after the list changed under the picture shown
    // (`shownId` at `oldIndex`): the index follows it; when it left the
    // list, the picture now at its place (else the last) becomes current,
    // and its index is returned for showing (-1: nothing to show anew).
    int Follow(const QString& shownId, int oldIndex);
    // After a change of the list (and of the data center's folder): the
    // fetch thread's folder copy first, then the picture at `show`, if
    // any, is shown.
    void AfterListChange(int show);
    // Whether a report of list `listId` is for the current list.
    bool IsCurrentList(int listId, const char* report) const;
    // Tells the current and the retired fetch threads to quit, without
    // waiting; the current one joins the retired. None of them stores a
    // picture afterwards.
    void RetireFetching();
    // The same, then waits for each (bounded).
    void StopFetching();
    // The images of "max": restore while maximised or full screen.
    void UpdateMaxButton();
    bool MaximisedOrFullScreen() const;
    // The host took the removal of picture `id` of the list `folderKey`:
    // it leaves the folder and the list; the next picture shows.
    void ApplyRemoval(const QString& folderKey, const QString& id);

    QLabel* m_title = nullptr;
    CLabelButton* m_min = nullptr;
    CLabelButton* m_max = nullptr;
    CLabelButton* m_close = nullptr;
    WindowStyle* m_windowStyle = nullptr;
    CImageView* m_imageView = nullptr;
    CControlPanel* m_controlPanel = nullptr;
    CToolbarState* m_toolbarState = nullptr;
    CTipWindow* m_tipWindow = nullptr;
    CHostLink* m_link = nullptr;
    CHostSupervisor* m_hostSupervisor = nullptr;
    CPictureLoader* m_loader = nullptr;
    FileStamp m_shown;      // the cache file on the view
    FileStamp m_decoding;   // the cache file being decoded for it

    QString m_cacheRoot;
    QString m_thumbDir;
    QString m_originDir;
    int m_currentIndex = -1;
    int m_showMode = 0;
    PicList m_picList;
    QMutex m_listMutex;
    QString m_folderKey;
    CFileThumbThread* m_thumbThread = nullptr;
    QList<CFileThumbThread*> m_oldThreads;
    int m_listId = 0;         // the current list's id; each new list counts up
    int m_cleanTimerId = 0;
    int m_retryTimerId = 0;
};
