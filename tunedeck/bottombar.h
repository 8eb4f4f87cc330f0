// The music player's transport bar along the bottom of the window:
// previous, play/pause and next, the round cover, the song name, the
// progress slider with the time, the speed button with its menu, the
// play-mode button, mute and volume. An 800 ms timer moves the progress,
// clears an error once playback moves on and shows the data center's last
// error as a red tip in the window (IMusicWindow). GUI thread only.
#pragma once

#include <QString>
#include <QWidget>

class CLabelButton;
class IMusicWindow;
class CLabelImage;
class MySlider;
class QAction;
class QLabel;

class CBottomBar : public QWidget {
    Q_OBJECT

public:
    explicit CBottomBar(QWidget* parent);
    ~CBottomBar() override;

    // Play/pause face from the media state, song name from the current id;
    // a song that waits for the network shows the pause face and the place
    // and length it keeps.
    void RefreshStatus();
    // No song: empty name, zero time and progress.
    void ClearStatus();
    void ArrangeControls();
    // Shows the data center's last error as a red tip.
    void HandleError();

    // The speed button's text for menu row `row` and a stored speed.
    static QString SpeedText(int row, float speed);
    static constexpr int kSpeedRows = 7;

public slots:
    void OnBtnClick();
    void onSpeedMenuTrig(QAction* action);
    void onVolumeChanged(int value);
    void OnValueChanged(int value);
    void OnSliderPressed();
    void OnSliderReleased();
    void OnSliderMoved(int value);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    struct Form {
        QLabel* time = nullptr;
        MySlider* slider = nullptr;
        QLabel* name = nullptr;
        CLabelImage* head = nullptr;
        MySlider* audioSlider = nullptr;
    };

    void InitUI();
    CLabelButton* MakeImageButton(const char* objectName, const QString& image);
    static void SetImages(CLabelButton* button, const QString& image);
    void ShowPlayMode(int mode);
    void BuildSpeedMenu();
    void StartRefresh();
    void StopRefresh();
    void Tick();
    void ShowLoading(bool show, int type);
    IMusicWindow* Window() const;

    Form* ui = nullptr;
    int m_timerID = 0;
    bool m_bInitUI = false;
    bool m_tracking = false;
    int m_noProgressCount = 0;
    int m_seekCount = 0;
    int m_lastProgress = 0;
    bool m_showSeekLoading = false;
    // The error last shown, the only one a moving playback clears.
    bool m_errorShown = false;
    int m_shownCode = 0;
    QString m_shownMessage;
    CLabelButton* m_pLastBtn = nullptr;
    CLabelButton* m_pPlayBtn = nullptr;
    CLabelButton* m_pNextBtn = nullptr;
    CLabelButton* m_pSpeedBtn = nullptr;
    CLabelButton* m_pPlayModeBtn = nullptr;
    CLabelButton* m_pAudioBtn = nullptr;
};
