// The music player's main window: a frameless light window with the logo
// and the feature name at the top left, the title bar, the song pane, a
// one-line tip strip and the transport bar (playerlayout.cpp). It owns the
// host link (playerhost.cpp) and the playback session (playersession.cpp):
// a 500 ms play check opens the current song's URL, once the play-URL
// thread has fetched it, through the engine's open thread (the check also
// runs at once when the current song moves and when its URL arrives), and turns
// errors and failed opens into tips and play-mode moves. The tip strip is
// playertips.cpp, the keys playerkeys.cpp, and what the window asks of its
// bars and song pane playerbars.cpp. It closes when the host's lock is
// free, and when it closes the process ends. GUI thread.
#pragma once

#include "bottombar.h"
#include "contentwnd.h"
#include "mainwindow.h"
#include "musicwindow.h"
#include "topbar.h"

#include <QDeadlineTimer>
#include <QMainWindow>
#include <QSet>
#include <QString>
#include <QVariant>
#include <atomic>
#include <memory>

class CHostLink;
class CHostSupervisor;
class CFileUrlThread;
class QLabel;
class QTimer;

class Player : public QMainWindow, public IMainWindow, public IMusicWindow {
    Q_OBJECT

public:
    explicit Player(QWidget* parent = nullptr);
    ~Player() override;

    // IMainWindow. The current song was set (by the host, the list or a
    // play-mode move): a song given up on may be tried again. Any thread.
    void SetRetainPosition(bool retain) override;
    void OpenUrl(const QString& url) override;
    void HandleUp() override;
    void HandleDown() override;
    void PlayItem() override;

    // Session (playersession.cpp).
    // A new list names the song to play and its folder.
    void StartThread(QString id, QString parent);
    // The 500 ms play check.
    void CheckPlay();
    // Runs the play check as soon as the GUI thread is free. Any thread.
    void CheckPlaySoon();
    // Tells the song list to reload when the data center's folder is the
    // window's folder; false (and nothing) otherwise.
    bool UpdateData();
    // Clears the last error and moves on from song `from` by the play mode,
    // unless another song has been chosen since.
    void OnNext(const QString& from);
    void CloseWnd() { close(); }

    // Layout (playerlayout.cpp).
    void ArrangeControls() override;
    void UpdateListShow();

    // Tip strip (playertips.cpp). `tip` is rich text: service and host
    // texts in it are escaped by the caller (PlayErrorText).
    void ShowPlayTip(QString tip, bool error) override;
    void HidePlayTip();
    void ShowSpeedTip(float speed);
    void ShowLoading(bool show, int type) override {
        (void)show;
        (void)type;
    }
    void ShowFullWindow();

    // The wait for the network (playerwait.cpp).
    bool WaitsForNetwork(int& place, int& total) const override;
    bool ReconnectNow(int seconds = -1) override;

    // What tests look at.
    QString CurrentId() const { return m_currentId; }
    QString ParentId() const { return m_parentId; }
    QString PlayingId() const { return m_playingID; }
    bool Opening() const { return m_opening; }
    QLabel* TipLabel() const { return m_labelTips; }
    CTopBar* TopBar() const { return m_topBar; }
    CContentWnd* Content() const { return m_content; }
    CBottomBar* BottomBar() const { return m_bottomBar; }

signals:
    void newData(QString id);

public slots:
    void OnAppeal(QString param);
    void OnHideTips();

protected:
    void closeEvent(QCloseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void onListStarted(const QString& id, const QString& parent);

private:
    void InitCommunicate();
    void InitUI();

    // Session.
    // Opens `url` for song `id` on the open thread, at `startSeconds` when
    // that is above 0; false when an earlier open has not ended yet (the
    // next tick tries again).
    bool StartOpen(const QString& id, const QString& url, int startSeconds = -1);
    // The wait for the network (playerwait.cpp).
    // Song `id` broke off at `place` (seconds; -1: its start) of `total`
    // (-1: not known), or its open got no answer from the network: it is
    // opened again there in `dueMs`, unless another song is chosen, and the
    // bar keeps its place meanwhile, the reconnect tip shown all along.
    void ReconnectLater(const QString& id, int place, int dueMs, int total = -1);
    // Single repeat's return to the start of the song that played failed:
    // the song is opened again from its start, as one that broke off
    // there. False when no such return failed.
    bool RepeatFailed();
    void ShowReconnectTip();
    // The open's end: playing, or a load failure.
    void FinishOpen(int result);
    // Stops what plays (an open in flight is told to quit) and clears the bar.
    void StopSession();
    // The song could not play: the error shows and the play mode moves on;
    // a song the play mode does not move away from stays given up until
    // the next choice of a song. Once every song of the list has failed
    // since the last one that opened, or with `stopList`, nothing moves on:
    // the song stays, with its error and tip, until a song is chosen.
    void GiveUp(const QString& id, bool stopList = false);
    bool GivenUp(const QString& id) const;
    bool EveryListSongFailed() const;
    // A song was chosen while the session was halted: the halt's error is over.
    void EndHalt();
    void ResetMedia();
    void Housekeeping();

    // Bars and song pane (playerbars.cpp).
    void MakeBars();
    void BarClearStatus();
    void BarRefreshStatus();
    void BarArrangeControls();
    // Shows the tip of the data center's last error when it concerns no
    // song in particular or the current one.
    void BarHandleError();

    // Form.
    CTopBar* m_topBar = nullptr;
    CBottomBar* m_bottomBar = nullptr;
    CContentWnd* m_content = nullptr;
    QLabel* m_label = nullptr;       // logo
    QLabel* m_labelLogo = nullptr;   // feature name
    QLabel* m_labelTips = nullptr;   // tip strip
    bool m_bInitUI = false;

    // Timers.
    int m_checkPlayID = 0;   // 500 ms play check
    int m_timerThd = 0;      // 5000 ms housekeeping
    int m_timerTip = 0;      // 3000 ms tip
    QTimer* m_checkSoon = nullptr;   // one play check out of turn

    // Session.
    CFileUrlThread* m_pUrlThread = nullptr;
    QString m_parentId;
    QString m_currentId;
    QString m_playingID;      // opened (or given up on); "" when an open is due
    QString m_openedId;       // the song of the session that opened
    bool m_opening = false;   // an open thread runs for m_openingId
    QString m_openingId;
    QVariant m_openingTag;    // the open thread's tag
    std::shared_ptr<const std::atomic<int>> m_openResult;
    bool m_openCancelled = false;
    QString m_givenUpId;
    int m_givenUpChoice = -1;
    QSet<QString> m_failed;   // songs given up on since the last open or the last list
    bool m_halted = false;    // every song of the list failed: waiting for a choice
    // The song to be opened again (ReconnectLater): where, and when.
    struct Reconnect {
        QString id;
        int place = -1;
        int total = -1;   // the song's length, when known
        QDeadlineTimer due;
    };
    Reconnect m_reconnect;
    std::atomic<int> m_choice{0};   // raised by every choice of a song
    bool m_closing = false;

    // Host link.
    CHostLink* m_pComToMain = nullptr;
    CHostSupervisor* m_hostSupervisor = nullptr;
};
