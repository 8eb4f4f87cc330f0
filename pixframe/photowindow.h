// The photo viewer's main window. It carries the host link (photohost.cpp:
// the host's photo records, their acknowledgements, the open-URL request
// and the host-alive check) and the picture list with its fetch threads and
// disk cache (photolist.cpp). GUI thread only; the fetch thread reports by
// queued signals.
#pragma once

#include "mainwindow.h"
#include "picitem.h"

#include <QList>
#include <QMainWindow>
#include <QMutex>
#include <QString>

class CFileThumbThread;
class CHostLink;
class CHostSupervisor;
class QLabel;
struct PhotoRecord;

class MainWindow : public QMainWindow, public IMainWindow {
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    static constexpr int kCleanMs = 5000;     // retired fetch threads deleted once finished
    static constexpr int kMaxUrlBytes = 2047;  // the open-URL request's address field

    void SetTitle(const QString& text);
    QString Title() const;

    // Host link (photohost.cpp).
    void InitCommunicate();
    // Asks the host to open a web page; an address longer than the record's
    // field is refused (a cut address would open another page).
    void OpenUrl(const QString& url) override;
    bool IsMainAppExist() const;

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

public slots:
    void OnExit();
    void OnSetImage(QString imgPath, QString name, int mode);
    void OnSetIndex(int index);
    void OnForbiddenImage(QString id, int msgCode, QString msg);

protected:
    void timerEvent(QTimerEvent* event) override;

private slots:
    void onHostGone();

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
    // Stops the current and the retired fetch threads (bounded waits); the
    // current one joins the retired.
    void StopFetching();

    QLabel* m_title = nullptr;
    CHostLink* m_link = nullptr;
    CHostSupervisor* m_hostSupervisor = nullptr;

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
