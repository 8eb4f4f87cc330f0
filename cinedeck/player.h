// The video player's main window: the title bar, transport bar, side play
// list, video surface, subtitle overlay, tip line, logo and loading
// animation, laid out by ArrangeControls. The same class carries the
// playback session (playersession.cpp, playeropen.cpp, playerlocal.cpp),
// the host link with the requests to the host (playerhost.cpp) and the
// commands and keys (playercommands.cpp). GUI thread, except the hooks of
// IMainWindow that the engine calls (FillData, CleanData,
// SetRetainPosition).
#pragma once

#include "bottombar.h"
#include "mainwindow.h"

#include <QLabel>
#include <QMainWindow>
#include <QMap>
#include <QRect>
#include <QString>
#include <atomic>
#include <memory>

class CFileUrlThread;
class CHostLink;
class CHostSupervisor;
class CLyricWnd;
class CSiderBar;
class CTopBar;
class QMovie;
class WindowStyle;
class XVideoWidget;
struct MainRecord;

class Player : public QMainWindow, public IMainWindow {
    Q_OBJECT

public:
    explicit Player(QWidget* parent = nullptr);
    ~Player() override;

    // Window (playerlayout.cpp).
    void ArrangeControls();
    // Fits a w x h picture into `canvas`, centred, aspect kept; `rc` is
    // relative to the canvas's top-left corner.
    static void GetDisplayRect(QRect canvas, int w, int h, QRect& rc);
    // The definition label of a picture size (local files).
    static QString GetVideoType(int w, int h);
    void ShowFullWindow();
    void ShowPlayTip(QString tip, bool error);
    void ShowSpeedTip(float speed);
    // The loading animation shows while any cause wants it: an open of the
    // session (kLoadingOpen, the window's), or playback that makes no
    // progress or broke off (kLoadingPlayback, the transport bar's).
    enum LoadingCause { kLoadingOpen = 0, kLoadingPlayback = 1 };
    void ShowLoading(bool show, int type = kLoadingOpen);
    bool IsLoadingShown() const;
    void ShowPlayLogo(bool show);
    void ShowLyrics(QString content, bool resize);
    void SetManulLyricsPosition();
    void CloseWnd() { close(); }
    void NotifyExit() { close(); }
    // The first step of the player's end, before any other window of it
    // ends and before its close saves (ViewerStartup::Watch; the close
    // makes it too, once): nothing is acted on from then on, the place to
    // save is read, and the window, the picture and the sound go at once.
    void StopForEnd();
    bool UpdateData();
    void ResetPlayId();

    // Hooks of the lower layers.
    void SetRetainPosition(bool retain) override;
    void OpenUrl(const QString& url) override;
    bool IsFullScreenState() const override;
    void CleanData() override;
    void FillData(AVFrame* frame) override;

    // Host requests (playerhost.cpp).
    void ActivateMainApp();
    void NotifyDownload(const QString& id) override;
    // The subtitle file at `path`, handed to the host for upload; the
    // interface's record overload stays visible beside it.
    using IMainWindow::NotifyUpload;
    void NotifyUpload(QString path);
    void NotifyNetDiskUpload();
    bool IsMainAppExist() const;

    // Session (playersession.cpp, playeropen.cpp, playerlocal.cpp).
    void StartThread(QString id, QString parent);
    bool set_video_info(QString param, qint64 urlTime);
    bool decode_video_info(QString param);
    void ResetMedia(bool retainPositon);
    void SwitchDisplay(int type, bool retainPositon);
    void OpenFile();
    // Opens a local file that the file dialog accepted.
    void OpenLocalFile(const QString& path);
    bool LoadSubtitle(QString sid);
    // The seek that the resume rules ask for after an open, in seconds; -1
    // for none.
    static int ResumeTarget(bool reopen, int reopenPos, int total, int watch, bool watchEnd);
    // Whether a local file's name has an accepted extension (case-sensitive).
    static bool IsSupportedLocalFile(const QString& path);
    // The file whose media the session opened (empty while none or while a
    // new file is loading); watch positions are saved only for it.
    QString OpenedFileId() const { return m_openedId; }
    // The place the media session open now has reached (`current` of
    // `total` seconds): its position, or, while a seek is still to be made
    // or under way (a resume held back by a stalled transfer, a seek that
    // waits for a slow host), the place that seek goes to.
    static void PlaceReached(int& current, int& total);
    // The place where the session of file `id` broke off, or was left to
    // be opened again there (a definition switch), or the place the user
    // chose while it waited to be opened again (its start too), when no
    // session of the file has opened since (`seconds` of `total`); false
    // otherwise.
    bool BrokeOffAt(const QString& id, int& seconds, int& total) const;
    // The lowest position the session of file `id` may save: a session
    // that started without the file's stored position (its lookup failed)
    // saves nothing until that position is known, and then nothing below
    // it; CBottomBar::kNoFloor otherwise. PositionSaved ends that rule
    // once a position has been saved.
    int SaveFloor(const QString& id) const;
    void PositionSaved(const QString& id);
    // Once the stored position of such a session is known, it is taken as
    // a start with it known would have taken it (ApplyResume): the lowest
    // position is the place that start would have resumed at (the
    // beginning for a video watched to the end, 10 s before the end for a
    // position past it), and the file's node holds that place, not watched
    // to the end, so that the stored end ends neither this session's saves
    // nor its reopens.
    void TakeLateWatch();
    // An open of the session is under way, or has ended without its result
    // taken yet (its media is not the one resumed yet: a reopen's new
    // session stands at its start until the resume is made).
    bool IsOpening() const { return m_timerOpen != 0 || m_open.result != nullptr; }
    // While the video waits to be opened again in an outage of the network
    // (no session open): it is opened now, at `seconds` when that is 0 or
    // more (the user's seek), else at its place; false when it waits for
    // nothing. A seek while its reopening is under way opens it afresh at
    // `seconds`.
    bool ReconnectNow(int seconds = -1);
    // Whether the video broke off and is being opened again at its place
    // (waiting for the network, or its reopening under way).
    bool Reconnecting() const;

    // Commands and keys (playercommands.cpp).
    void HandleUp() override;
    void HandleDown() override;
    void PlaySelectItem();

    // State for the panels, dialogs and tests.
    CSiderBar* SiderBar() const { return m_siderBar; }
    QLabel* TipLabel() const { return m_labelTips; }
    int SelectedDefinition() const { return m_select; }
    QString PlayingId() const { return m_playingID; }
    const QMap<int, QString>& DefinitionTitles() const { return m_mapVideoType; }

    // Added to the clock by which the session ages play parameters and
    // URLs; tests move it.
    static qint64 s_clockSkewSecs;
    // The longest the close waits for its position save: the process ends
    // by then, answered or not.
    static constexpr int kCloseSaveDeadlineMs = 3000;

signals:
    void newData(QString id);

public slots:
    void onChangeDisplay(int type);
    void onClickAlbum();
    void onClickHistory();
    void onNext();
    void onMenuCommand(int command);
    void OnHideTips();
    void onChangeSubtitleColor(QColor color);
    void OnChangeSubtitleSize(int size);
    void OnAppeal(QString param);

protected:
    // In full screen: the pointer's moves over the window.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private slots:
    void onListStarted(const QString& id, const QString& parent);
    // The user chose `id` in the side list: the file playing, chosen again
    // after its open failed (or after its end), starts again.
    void onItemChosen(const QString& id);
    void HandleUploadSuccess(const QString& id);
    void onConnected();
    void onDisconnected();
    void onHostGone();

private:
    void InitUI();
    void InitCommunicate();
    // Full screen: a bar shows while the pointer is in its strip of the
    // window (the top 56 rows, the bottom 60) and hides, on the half-second
    // check or a new layout, once it is not (the bottom one not while its
    // slider is held). ShowBarsAt shows them as soon as the pointer comes.
    void AutoHideBars();
    void ShowBarsAt(const QPoint& global);
    bool InTopStrip(const QPoint& global) const;
    bool InBottomStrip(const QPoint& global) const;
    void StopTimer(int& id);
    void RestartTimer(int& id, int ms);

    // Session steps.
    void CheckPlay();
    // Saves the position of the file being left (m_playingID) before its
    // session goes; true when a request was made (the GUI thread ran
    // events meanwhile).
    bool SaveLeftVideo();
    // For the close: the position of the video that played (the one left
    // a moment ago when the newly chosen one has not started), never of
    // one that has not; false when there is none.
    bool PlayedPosition(CBottomBar::WatchSave& save);
    void OnOpenTick();
    void OnOpenFinishedTick();
    // Forgets the pending open: its result, when it comes, is dropped.
    void DropOpen();
    bool OpenPending() const;
    // Whether file `id` plays, or is being opened, in this session (not
    // failed, not played to its end).
    bool SessionAlive(const QString& id) const;
    void ApplyResume(const QString& id);
    // Where a start of file `id` goes on at the place reached (a reopening,
    // a switch of definition, a start after its session broke off): that
    // second, or -1.
    int ReopenPlace(const QString& id) const;
    void Housekeeping();
    // The session of the current file that stopped short of its end: given
    // up, or opened again at its place once its pause is over. Run by the
    // housekeeping and, for a session whose stream failed (`failedOnly`),
    // on every play check too, so that its first reopening comes when the
    // pause ends, not at the next housekeeping.
    void GoOnAfterBreak(bool failedOnly);
    // Whether the stopped session at `current` of `total` seconds broke off
    // short of its end: between its start and its last second, or at 0 s
    // as a failed session that still has a way on.
    static bool BrokeOffShort(int current, int total);
    // The session of file `id` broke off where no reopening goes on
    // (Media::InputGaveOut, or no length past the place reached, or an
    // outage of the network longer than its window): it is given out, its
    // place is saved and the network error shown, once.
    void GiveUpBrokenOff(const QString& id, int current, int total);
    // The reopening of `id`, which broke off, failed with no answer from
    // the network (Media::OpenOutage): it is opened again after a pause,
    // the reconnect tip shown, or given up once the outage outlasted its
    // window; false for any other failure.
    bool ReconnectLater(const QString& id);
    void OnReconnectTick();
    void CheckAccountState();
    // Stops a pending or running open of a cloud URL.
    void StopCloudOpen();
    bool EndedNormally() const;
    static qint64 NowSecs();

    // Host link steps.
    void SendRecord(int operate, const QString& parent, const QString& ids, int count);
    // Before a request that needs the host: start it when it is gone.
    void EnsureHost();

    // Child widgets.
    CTopBar* m_topBar = nullptr;
    CBottomBar* m_bottomBar = nullptr;
    CSiderBar* m_siderBar = nullptr;
    XVideoWidget* m_videoWnd = nullptr;
    QLabel* m_playInWnd = nullptr;
    QLabel* m_labelBk = nullptr;
    QLabel* m_labelTips = nullptr;
    CLyricWnd* m_lyricsWnd = nullptr;
    QLabel* m_labelLoading = nullptr;
    QMovie* m_pLoadingMovie = nullptr;
    QLabel* m_formLabel = nullptr;
    WindowStyle* m_winStyle = nullptr;

    // Layout and display state.
    bool m_bInitUI = false;
    int m_W = 0;
    int m_H = 0;
    bool m_bLastWndIsMax = false;
    QString m_currentSubtitle;
    float m_subTitlePosRatio = 0.2f;
    int m_subTitleFontSize = 25;
    int m_inforTimer = 0;

    // Timers.
    int m_timerID = 0;
    int m_checkID = 0;
    int m_timerThd = 0;
    int m_timerOpen = 0;
    int m_timerOpenSucceed = 0;
    int m_timerReconnect = 0;   // the next reopening in an outage

    // Session.
    QMap<int, QString> m_mapVideoType;
    QMap<int, QString> m_mapVideoUrl;
    qint64 m_timePlayUrl = 0;
    int m_select = 3;
    QString m_selUrl;
    QString m_fileName;
    QString m_parentId;
    QString m_currentId;
    QString m_playingID;
    QString m_playingPick;   // the pick code of m_playingID's session
    QString m_openedId;
    // The open the media-open thread runs: the file it opens and its result
    // (CMediaThread::ResultHandle); no result while none is pending.
    struct OpenRequest {
        QString id;
        std::shared_ptr<const std::atomic<int>> result;
    };
    OpenRequest m_open;
    // Where the session of a file broke off (stopped before its end) or was
    // left to be opened again (a definition switch), for its next start
    // until one has opened.
    struct BreakOff {
        QString id;
        int seconds = 0;
        int total = 0;
    };
    BreakOff m_breakOff;
    // The file whose broken-off session was given up (GiveUpBrokenOff),
    // until another open.
    QString m_gaveOut;
    // The file whose session started without its stored position, and the
    // lowest position it may save once that is known (TakeLateWatch; -1
    // before).
    QString m_unknownStart;
    int m_unknownFloor = -1;
    int m_loadingCauses = 0;
    std::atomic<bool> m_openRetainPosition{false};
    CFileUrlThread* m_pUrlThread = nullptr;
    int m_retryOpen = 0;
    bool m_bReopen = false;
    int m_reopenPos = 0;
    // A URL renewal in progress: the definition chosen and the position
    // reached when the URLs expired, taken over by the next start.
    bool m_renewing = false;
    int m_renewSelect = -1;
    int m_renewPos = 0;
    bool m_abnormalSent = false;
    bool m_closing = false;   // the end has begun (StopForEnd)
    bool m_closed = false;    // the close came
    // The place the close saves, read as the end began.
    bool m_endSaving = false;
    CBottomBar::WatchSave m_endSave;
    bool m_logoutSent = false;

    // Host link.
    CHostLink* m_pComToMain = nullptr;
    CHostSupervisor* m_hostSupervisor = nullptr;
};
