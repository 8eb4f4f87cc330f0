// The transport bar along the bottom of the player window: play/pause,
// next, full screen, volume, definition, subtitle, episode list and speed
// buttons, the progress slider and the time label. Its 800 ms refresh keeps
// them in step with the media session, hands the current subtitle line to
// the window and shows the last error (bottombarerror.cpp); its watch timer
// saves the watch position while playing (bottombarwatch.cpp). The speed,
// definition and subtitle menus live in bottombarmenus.cpp, the volume
// button and popup in bottombaraudio.cpp. GUI thread only.
#pragma once

#include <QMap>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>
#include <memory>

class CAudioControl;
class CLabelButton;
class MySlider;
class Player;
class QAction;
class QLabel;
class QMenu;

class CBottomBar : public QWidget {
    Q_OBJECT

public:
    explicit CBottomBar(QWidget* parent);
    ~CBottomBar() override;

    void ArrangeControls();
    void ClearStatus();
    void RefreshStatus(bool showLogo);
    void SwitchFullScreen();
    bool isProgressTracking() const { return m_tracking; }
    void SetDisplayType(QString type, QMap<int, QString> typeList);
    void ChangeSpeed(int add);
    void ChangeVolume(bool add);
    // Mutes, or brings back the volume from before muting; the new volume.
    int ToggleMute();
    void UpdateAudioPopup();
    void UpdateAlbumBtn(bool check);
    void Play();
    void HidePopup();
    void SetSliderProgress(int value);
    // Opens the volume popup above the volume button (once).
    void ShowAudioAjust();

    // The menus, built but not shown; the caller owns them (the bar is
    // their parent). The definition menu is null without definitions; the
    // subtitle menu reports its row width and holds the subtitles in one
    // scrolling list (CSubtitleMenuList) of the rows that fit the screen.
    QMenu* CreateSpeedMenu();
    QMenu* CreateDefinitionMenu();
    QMenu* CreateSubtitleMenu(int& rowWidth);

    // Error display (never re-entered, also not by a refresh tick while
    // its transcoding dialog is open) and watch position.
    void HandleError();
    void ShowAccelerateWnd();
    // Saves the watch position of the current file (the 30 s timer, the
    // window's close).
    void UpdateWatchProcess();
    // Saves the watch position of file `id` with the same request: the
    // place of its media session, or where that session broke off (the
    // window's BrokeOffAt); nothing for a file without either. `pick`: the
    // pick code the session played, when the file's entry may have another
    // one now (the position goes to the session's, and the entry keeps its
    // own); empty for the entry's.
    void SaveWatchPosition(const QString& id, const QString& pick = QString());
    // A watch position to save: the file, the pick code it goes to, the
    // place and its end flag, and whether the file's entry keeps it too.
    struct WatchSave {
        QString id;
        QString pick;
        int seconds = 0;
        bool end = false;
        bool entryOwns = true;
    };
    // What SaveWatchPosition saves for `id` and `pick`, read now; false
    // (logged) when nothing is to be saved.
    bool WatchPositionOf(const QString& id, const QString& pick, WatchSave& save);
    // Sends `save` to the service (within `deadlineMs` when above 0) and
    // keeps it on the file's entry.
    void SendWatchSave(const WatchSave& save, int deadlineMs = 0);
    // Stops the refresh and the watch timer for good (the window closes).
    void StopTimers();
    // No lowest position to save; no position at all while unknown.
    static constexpr int kNoFloor = -1;
    static constexpr int kUnknownFloor = 0x7fffffff;
    // Whether the position of the media open now may be saved for file
    // `fileId`, and with which end flag. Nothing is saved when the media
    // is not that file's (loading, failed open), when nothing played, once
    // the stream's end has been reported (`ended`: the session stopped with
    // the file marked watched to the end), or below `floor`
    // (Player::SaveFloor).
    static bool WatchToSave(const QString& fileId, const QString& openedId, int current, int total, bool ended,
                            int floor, bool& end);

    // Period of the watch-position save: 30 s, or KESTU_WATCH_SAVE_MS
    // milliseconds when that is set (tests).
    static int WatchPeriodMs();
    static constexpr int kWatchPeriodMs = 30000;
    static constexpr int kRefreshMs = 800;

    // State for tests.
    bool IsRefreshRunning() const { return m_timerID != 0; }
    CAudioControl* AudioPopup() const;
    QMenu* OpenMenu() const;

signals:
    void changeDisplay(int type);
    void clickAlbum();
    void next();

public slots:
    void OnUpdateAudio();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void OnBtnClick();
    void onMenuTrig(QAction* action);
    void onSpeedMenuTrig(QAction* action);
    void onSubtitleMenuTrig(QAction* action);
    void onSubtitleChosen(int row);
    void OnValueChanged(int value);
    void OnSliderPressed();
    void OnSliderReleased();
    void OnSliderMoved(int value);

private:
    struct Form {
        QLabel* time = nullptr;
        MySlider* slider = nullptr;
    };

    Player* Window() const;
    bool HasCurrentFile() const;
    void RefreshTick();
    // Slider and label from the engine's position unless the user drags;
    // the current second (below 0: no position).
    int ShowProgress();
    void SetSpeed(float speed);
    void ShowSpeedMenu();
    void ShowDefinitionMenu();
    void ShowSubtitleMenu();
    // The subtitle rows the menu shows of `count` (it scrolls through the
    // rest): as many as fit on the screen above the subtitle button.
    int SubtitleRowsShown(int count) const;
    // The available area of the subtitle button's screen.
    QRect Screen() const;
    // Runs `menu` modally at `at` as the member `slot`, then deletes it.
    void ExecMenu(QPointer<QMenu>& slot, QMenu* menu, const QPoint& at);
    void UploadLocalSubtitle();
    CLabelButton* MakeImageButton(const char* name, const QString& image, const QString& tip);
    CLabelButton* MakeColorButton(const char* name, const QString& text, const QString& tip, const QColor& normal,
                                  const QColor& hover, const QColor& click);
    void SetImages(CLabelButton* button, const QString& image);

    std::unique_ptr<Form> ui;
    int m_timerID = 0;
    bool m_bInitUI = false;
    bool m_tracking = false;
    int m_noProgressCount = 0;
    int m_seekCount = 0;
    int m_lastProgress = 0;
    bool m_showSeekLoading = false;
    bool m_handlingError = false;   // HandleError is running (its dialog may be open)
    int m_UpdateWatchProcessTimerId = 0;
    QMap<int, QString> m_displayTypes;
    // The subtitle line handed to the window last.
    QString m_lastLyric;
    CLabelButton* m_pPlayBtn = nullptr;
    CLabelButton* m_pNextBtn = nullptr;
    CLabelButton* m_pSpeedBtn = nullptr;
    CLabelButton* m_pSelectBtn = nullptr;
    CLabelButton* m_pHdBtn = nullptr;
    CLabelButton* m_pZimuBtn = nullptr;
    CLabelButton* m_pAudioBtn = nullptr;
    CLabelButton* m_pFullBtn = nullptr;
    // Each menu is set only while it is open; the popup deletes itself
    // when its close check finds the cursor gone.
    QPointer<QMenu> m_pSpeedMenu;
    QPointer<QMenu> m_pHdMenu;
    QPointer<QMenu> m_pSubtitleMenu;
    QPointer<CAudioControl> m_pAudioWidget;
};
