// The transport bar along the bottom of the player window: play/pause,
// next, full screen, definition, episode list and speed buttons, the
// progress slider and the time label. Its 800 ms refresh keeps them in step
// with the media session, hands the current subtitle line to the window and
// shows the last error (bottombarerror.cpp); its watch timer saves the
// watch position while playing (bottombarwatch.cpp). GUI thread only.
#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class Player;
class QLabel;
class QMenu;
class QPushButton;
class QSlider;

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
    void UpdateAudioPopup();
    void UpdateAlbumBtn(bool check);
    void Play();
    void HidePopup();
    void SetSliderProgress(int value);

    // Error display and watch position.
    void HandleError();
    void ShowAccelerateWnd();
    void UpdateWatchProcess();
    // The rich text shown for a last error; service text is escaped and
    // the appeal link's fields are carried as query items.
    static QString ErrorText(int code, const QString& message);
    // Whether the position of the media open now may be saved for the
    // current file, and with which end flag. Nothing is saved when the
    // media is not that file's (loading, failed open), when nothing played,
    // or once the stream's end has been reported (`ended`: the session
    // stopped with the file marked watched to the end).
    static bool WatchToSave(const QString& currentId, const QString& openedId, int current, int total, bool ended,
                            bool& end);

    // Period of the watch-position save: 30 s, or KESTU_WATCH_SAVE_MS
    // milliseconds when that is set (tests).
    static int WatchPeriodMs();
    static constexpr int kWatchPeriodMs = 30000;
    static constexpr int kRefreshMs = 800;

signals:
    void changeDisplay(int type);
    void clickAlbum();
    void next();

protected:
    void timerEvent(QTimerEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void OnBtnClick();
    void OnValueChanged(int value);
    void OnSliderPressed();
    void OnSliderReleased();

private:
    Player* Window() const;
    void RefreshTick();
    void ShowProgress();
    void ShowDefinitionMenu();
    QPushButton* MakeButton(const QString& text, const QString& tip);

    QLabel* m_time = nullptr;
    QSlider* m_slider = nullptr;
    int m_timerID = 0;
    bool m_bInitUI = false;
    bool m_tracking = false;
    int m_noProgressCount = 0;
    int m_seekCount = 0;
    int m_lastProgress = 0;
    bool m_showSeekLoading = false;
    int m_UpdateWatchProcessTimerId = 0;
    QMap<int, QString> m_displayTypes;
    QString m_lastLyric;
    QPushButton* m_pPlayBtn = nullptr;
    QPushButton* m_pNextBtn = nullptr;
    QPushButton* m_pSpeedBtn = nullptr;
    QPushButton* m_pSelectBtn = nullptr;
    QPushButton* m_pHdBtn = nullptr;
    QPushButton* m_pFullBtn = nullptr;
    QMenu* m_pHdMenu = nullptr;
};
