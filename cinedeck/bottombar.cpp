/*
 * The player's transport bar: the constructor builds the time label, the progress slider and the
 * image and colour buttons, and starts the refresh timer. timerEvent sends each timer id to its
 * job: RefreshTick, which brings the slider, the loading animation, the subtitle line and the last
 * error up to date, or UpdateWatchProcess, whose timer RefreshStatus runs only while playing.
 * Every button reports to OnBtnClick, which tells them apart by sender. A press on the slider
 * stops the refresh and pauses, and the release seeks and starts the refresh again.
 */
#include "bottombar.h"

#include "datacenter.h"
#include "labelbutton.h"
#include "log.h"
#include "lyrics.h"
#include "media.h"
#include "mediastate.h"
#include "myslider.h"
#include "player.h"
#include "styledbackground.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTimerEvent>

namespace {
// The label's text while nothing is shown, used by the constructor and ClearStatus.
const QString kZeroTime = QStringLiteral("00:00:00 / 00:00:00");
// Colour buttons take these as their normal, hover and click faces; swapping them marks a button
// as selected, as UpdateAlbumBtn does.
const QColor kBlue(0x27, 0x77, 0xf8);
const QColor kGrey(0x46, 0x46, 0x46);

// The groove is 5 px high and the handle 11 px; the handle's -3 px margin lets it overhang the
// groove, which matches SetHandleSize(11, 11) and the 11-px slider height in ArrangeControls.
const char* const kSliderStyle =
    "QSlider{background:transparent;}"
    "QSlider::groove:horizontal{background:#C0C0C0;height:5px;border:1px solid #4A708B;border-radius:3px;}"
    "QSlider::sub-page:horizontal{background:qlineargradient(x1:0,y1:0,x2:1,y2:0,stop:0 #5DCCFF,stop:1 #1874CD);"
    "height:5px;border-radius:3px;}"
    "QSlider::add-page:horizontal{background:#575757;height:5px;border-radius:3px;}"
    "QSlider::handle:horizontal{width:11px;height:11px;margin:-3px 0;border-radius:5px;"
    "background:qradialgradient(spread:pad,cx:0.5,cy:0.5,radius:0.5,fx:0.5,fy:0.5,stop:0.6 #ffffff,stop:1 #45ADED);}"
    "QSlider::handle:horizontal:hover{"
    "background:qradialgradient(spread:pad,cx:0.5,cy:0.5,radius:0.5,fx:0.5,fy:0.5,stop:0.6 #ffffff,stop:1 #2A8BDA);}";
}   // namespace

// ArrangeControls does nothing until m_bInitUI is set as the last step, so a resize that comes
// before the controls exist touches no null pointer.
CBottomBar::CBottomBar(QWidget* parent) : QWidget(parent), ui(new Form) {
    setStyleSheet(QStringLiteral("background-color: #000000;"));
    // With a parent, the bar is 60 px high across the parent's full width along its bottom;
    // without one, the caller places it.
    if (parent)
        setGeometry(0, parent->height() - 60, parent->width(), 60);
    ui->time = new QLabel(kZeroTime, this);
    ui->time->setObjectName(QStringLiteral("time"));
    ui->time->setStyleSheet(QStringLiteral("color:#ffffff;"));
    ui->slider = new MySlider(this);
    ui->slider->setObjectName(QStringLiteral("slider"));
    ui->slider->setOrientation(Qt::Horizontal);
    // Single and page steps of 0 mean that keys and clicks on the page move nothing.
    ui->slider->setSingleStep(0);
    ui->slider->setPageStep(0);
    // With tracking on, valueChanged fires during a drag, so OnValueChanged keeps the time label
    // in step with the handle.
    ui->slider->setTracking(true);
    ui->slider->SetHandleSize(QSize(11, 11));
    ui->slider->setStyleSheet(QLatin1String(kSliderStyle));

    // The play button gets no tooltip here; RefreshStatus sets one to match the state.
    m_pPlayBtn = MakeImageButton("playBtn", QStringLiteral(":img/play"), QString());
    m_pNextBtn = MakeImageButton("nextBtn", QStringLiteral(":img/next"), QStringLiteral("播放下一集"));
    m_pFullBtn = MakeImageButton("fullBtn", QStringLiteral(":img/fangda"), QStringLiteral("全屏"));
    m_pAudioBtn = MakeImageButton("audioBtn", QStringLiteral(":img/audio"), QStringLiteral("音量调节"));
    m_pAudioBtn->setAttribute(Qt::WA_Hover);
    // The subtitle, definition and speed buttons start hidden; ArrangeControls shows the subtitle
    // button for a cloud file, and RefreshStatus shows definition and speed while a file is
    // current.
    m_pZimuBtn = MakeColorButton("zimuBtn", QStringLiteral("字幕"), QString(), kGrey, kBlue, kBlue);
    m_pZimuBtn->hide();
    m_pHdBtn = MakeColorButton("hdBtn", QStringLiteral("高清"), QStringLiteral("切换清晰度"), kBlue, kGrey, kGrey);
    m_pHdBtn->hide();
    m_pSelectBtn =
        MakeColorButton("selectBtn", QStringLiteral("选集"), QStringLiteral("展开播放列表"), kGrey, kBlue, kBlue);
    m_pSpeedBtn = MakeColorButton("speedBtn", QStringLiteral("1.0"), QStringLiteral("倍速播放"), kBlue, kGrey, kBlue);
    m_pSpeedBtn->hide();

    connect(ui->slider, SIGNAL(valueChanged(int)), this, SLOT(OnValueChanged(int)));
    connect(ui->slider, SIGNAL(sliderPressed()), this, SLOT(OnSliderPressed()));
    connect(ui->slider, SIGNAL(sliderReleased()), this, SLOT(OnSliderReleased()));
    connect(ui->slider, SIGNAL(sliderMoved(int)), this, SLOT(OnSliderMoved(int)));
    // eventFilter acts only on the volume button's Enter event, where it opens the volume popup;
    // every event of the slider goes on to QWidget::eventFilter.
    ui->slider->installEventFilter(this);
    m_pAudioBtn->installEventFilter(this);
    m_bInitUI = true;
    // Only the refresh starts here; the watch-save timer starts in RefreshStatus once playback
    // runs.
    m_timerID = startTimer(kRefreshMs, Qt::CoarseTimer);
}

CBottomBar::~CBottomBar() = default;

// The normal face is "<image>.png", and both other faces use "<image>_sel.png"; for example
// ":img/play" gives ":img/play.png" and ":img/play_sel.png".
void CBottomBar::SetImages(CLabelButton* button, const QString& image) {
    button->SetPixmap(image + QLatin1String(".png"), image + QLatin1String("_sel.png"),
                      image + QLatin1String("_sel.png"));
}

// Each button is wired to OnBtnClick, which finds it through sender().
CLabelButton* CBottomBar::MakeImageButton(const char* name, const QString& image, const QString& tip) {
    auto* button = new CLabelButton(this);
    button->setObjectName(QLatin1String(name));
    SetImages(button, image);
    button->SetToolTipText(tip);
    connect(button, SIGNAL(clicked()), this, SLOT(OnBtnClick()));
    return button;
}

CLabelButton* CBottomBar::MakeColorButton(const char* name, const QString& text, const QString& tip,
                                          const QColor& normal, const QColor& hover, const QColor& click) {
    auto* button = new CLabelButton(this);
    button->setObjectName(QLatin1String(name));
    button->SetColor(normal, hover, click, Qt::white, Qt::white);
    button->SetText(text);
    button->SetToolTipText(tip);
    connect(button, SIGNAL(clicked()), this, SLOT(OnBtnClick()));
    return button;
}

// Null when the top-level window is not a Player; every caller checks for that.
Player* CBottomBar::Window() const {
    return qobject_cast<Player*>(window());
}

// Either a name or an id is enough to count as a current file.
bool CBottomBar::HasCurrentFile() const {
    DataCenter* dc = DataCenter::getInstance();
    return !dc->GetCurrentName().isEmpty() || !dc->GetCurrentId().isEmpty();
}

// A value that is unset, not a number, zero or negative falls back to 30000 ms; "500" gives 500
// ms.
int CBottomBar::WatchPeriodMs() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KESTU_WATCH_SAVE_MS", &ok);
    return ok && ms > 0 ? ms : kWatchPeriodMs;
}

// Buttons sit in a 20-px band 30 px above the bottom, and the right-hand ones are placed from the
// width. With W = 1000: full at 955, volume 911, subtitle 823, definition 763, select 709. Speed
// goes to 655 for a cloud file and takes select's 709 when there is none, because select is hidden
// then.
void CBottomBar::ArrangeControls() {
    if (!m_bInitUI)
        return;
    const int W = width(), H = height();
    const int band = H - 30;
    const bool cloud = !DataCenter::getInstance()->GetCurrentId().isEmpty();
    ui->slider->setGeometry(1, 0, W - 2, 11);
    m_pPlayBtn->setGeometry(20, band, 20, 20);
    m_pNextBtn->setGeometry(54, band, 20, 20);
    ui->time->setGeometry(100, H - 34, 200, 28);
    m_pFullBtn->setGeometry(W - 45, band, 20, 20);
    m_pAudioBtn->setGeometry(W - 89, band, 20, 20);
    m_pZimuBtn->setGeometry(W - 177, band, 50, 20);
    m_pHdBtn->setGeometry(W - 237, band, 50, 20);
    m_pSelectBtn->setGeometry(W - 291, band, 40, 20);
    m_pSpeedBtn->setGeometry(cloud ? W - 345 : W - 291, band, 40, 20);
    m_pSelectBtn->setVisible(cloud);
    m_pNextBtn->setVisible(cloud);
    m_pZimuBtn->setVisible(cloud);
}

void CBottomBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeControls();
}

void CBottomBar::paintEvent(QPaintEvent*) {
    PaintStyledBackground(this);
}

void CBottomBar::keyPressEvent(QKeyEvent* event) {
    LogManager::GetInstance()->Msg(3, "bottom bar key %d", event->key());
    QWidget::keyPressEvent(event);
}

void CBottomBar::ClearStatus() {
    ui->time->setText(kZeroTime);
    ui->slider->setRange(0, 0);
    ui->slider->setValue(0);
}

// A reconnect place replaces both the numbers and the text from Media, but only when the window
// reports where the session broke off.
int CBottomBar::ShowProgress() {
    int current = 0, total = 0;
    QString text = Media::GetInstance()->GetProgress(current, total);
    // A video that waits to be opened again shows the place it keeps, not
    // the closed session's nothing.
    const Player* wnd = Window();
    if (wnd && wnd->Reconnecting() && wnd->BrokeOffAt(DataCenter::getInstance()->GetCurrentId(), current, total))
        text = Media::ProgressLabel(current, total);
    // Nothing is written while the user drags or when there is no position (current below 0).
    // setValue can emit valueChanged and so run OnValueChanged, so the label is set last and keeps
    // this text.
    if (current >= 0 && !m_tracking) {
        ui->slider->setRange(0, total);
        ui->slider->setValue(current);
        ui->time->setText(text);
    }
    return current;
}

// The watch timer starts only if none is running, which avoids duplicate timers, and stops
// whenever the state is anything other than playing. The window's logo changes only when showLogo
// asks for it.
void CBottomBar::RefreshStatus(bool showLogo) {
    Player* wnd = Window();
    const int state = Media::GetInstance()->GetState();
    if (state == MEDIA_STATE_PLAYING) {
        SetImages(m_pPlayBtn, QStringLiteral(":img/pause"));
        m_pPlayBtn->SetToolTipText(QStringLiteral("点击暂停"));
        if (showLogo && wnd)
            wnd->ShowPlayLogo(false);
        if (!m_UpdateWatchProcessTimerId)
            m_UpdateWatchProcessTimerId = startTimer(WatchPeriodMs(), Qt::CoarseTimer);
    } else {
        SetImages(m_pPlayBtn, QStringLiteral(":img/play"));
        m_pPlayBtn->SetToolTipText(QStringLiteral("点击播放"));
        if (showLogo && wnd)
            wnd->ShowPlayLogo(true);
        if (m_UpdateWatchProcessTimerId) {
            killTimer(m_UpdateWatchProcessTimerId);
            m_UpdateWatchProcessTimerId = 0;
        }
    }
    // Only exactly full screen: maximised plus full screen is not.
    const bool full = window()->windowState() == Qt::WindowFullScreen;
    SetImages(m_pFullBtn, full ? QStringLiteral(":img/suoxiao") : QStringLiteral(":img/fangda"));
    m_pFullBtn->SetToolTipText(full ? QStringLiteral("退出全屏") : QStringLiteral("全屏"));
    const bool current = HasCurrentFile();
    // The speed and definition buttons are visible exactly while a file is current; setVisible
    // runs only when the current state differs from that.
    if (m_pSpeedBtn->isHidden() == current)
        m_pSpeedBtn->setVisible(current);
    if (m_pHdBtn->isHidden() == current)
        m_pHdBtn->setVisible(current);
    // While seeking, the slider stays where the user put it instead of being set from the engine.
    if (state != MEDIA_STATE_SEEKING)
        ShowProgress();
}

void CBottomBar::StopTimers() {
    // Each id is set to 0 after killTimer, so timerEvent matches no stale id and the start checks
    // see the timer as stopped.
    for (int* id : {&m_timerID, &m_UpdateWatchProcessTimerId}) {
        if (*id) {
            killTimer(*id);
            *id = 0;
        }
    }
}

void CBottomBar::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timerID)
        RefreshTick();
    else if (event->timerId() == m_UpdateWatchProcessTimerId)
        UpdateWatchProcess();
    else
        QWidget::timerEvent(event);
}

// One tick of the refresh, every kRefreshMs (800 ms). Each branch keeps its own counters and
// resets the others, so a run of stall or seek ticks counts only ticks in a row in that state.
void CBottomBar::RefreshTick() {
    Player* wnd = Window();
    Media* media = Media::GetInstance();
    const int state = media->GetState();
    // The transport bar's own cause of the loading animation; the window
    // keeps its own while it opens the media (Player::LoadingCause).
    const auto loading = [wnd](bool show) {
        if (wnd)
            wnd->ShowLoading(show, Player::kLoadingPlayback);
    };
    if (state == MEDIA_STATE_PLAYING) {
        m_seekCount = 0;
        if (m_showSeekLoading) {
            m_showSeekLoading = false;
            loading(false);
        }
        const int current = ShowProgress();
        // The tip shows only when the stall begins. With the place unchanged and the media waiting
        // for input, the count goes 1 and 2 (no stall), then 3 (stalled, tip shown, about 2.4 s),
        // then 4 (still stalled, no new tip).
        const bool wasStalled = m_noProgressCount > 2;
        bool stalled = false;
        if (current != m_lastProgress) {
            m_noProgressCount = 0;
            m_lastProgress = current;
        } else if (media->WaitsForInput()) {
            stalled = ++m_noProgressCount > 2;
        } else {
            // What stands still has been read (a sound device or a decoder
            // that starts slowly): no stall of the input.
            m_noProgressCount = 0;
        }
        // Called on every playing tick, so the animation goes away on the first tick with
        // progress.
        loading(stalled);
        if (stalled && !wasStalled && wnd)
            wnd->ShowPlayTip(QStringLiteral("正在缓冲，请稍候"), false);
    } else if (state == MEDIA_STATE_SEEKING) {
        m_noProgressCount = 0;
        // The first two seek ticks show nothing, so a seek that ends within about 1.6 s never
        // shows the animation; m_showSeekLoading makes sure it is turned on only once.
        if (++m_seekCount <= 2) {
            loading(false);
            m_showSeekLoading = false;
        } else if (!m_showSeekLoading) {
            loading(true);
            m_showSeekLoading = true;
        }
    } else {
        m_seekCount = 0;
        m_noProgressCount = 0;
        // A stream that broke off short of its end waits to be opened
        // again at the place reached (the window's housekeeping), unless
        // it gave out there.
        int current = 0, total = 0;
        Player::PlaceReached(current, total);
        // The animation shows only for a stopped session whose stream failed, whose input did not
        // give out, and whose reached place is known (0 or more).
        loading(state == MEDIA_STATE_STOPPED && media->StreamFailed() && !media->InputGaveOut() && current >= 0);
        m_showSeekLoading = false;
    }
    int ms = 0;
    media->GetProgressByMillSecond(ms);
    QString line;
    Lyrics::getInstance()->GetContent(ms, line);
    // The window gets the line only when it changes; this includes a change to an empty line,
    // which clears the subtitle shown.
    if (line != m_lastLyric) {
        m_lastLyric = line;
        if (wnd)
            wnd->ShowLyrics(line, false);
    }
    // Runs on every tick; HandleError returns at once if there is no error or if it is already
    // showing one.
    HandleError();
}

// Does nothing without a current file. A reconnect the window starts takes priority over the
// media's own state.
void CBottomBar::Play() {
    if (!HasCurrentFile())
        return;
    // A video waiting for the network is tried again now.
    if (Player* wnd = Window(); wnd && wnd->ReconnectNow()) {
        RefreshStatus(true);
        return;
    }
    Media* media = Media::GetInstance();
    const int state = media->GetState();
    if (state == MEDIA_STATE_PLAYING) {
        media->Pause();
    } else if (state == MEDIA_STATE_PAUSED) {
        media->Resume();
    } else if (state == MEDIA_STATE_STOPPED) {
        int current = 0, total = 0;
        media->GetProgress(current, total);
        // A session stopped part way through is resumed by seeking to where it stopped; at 0, at
        // the end or past it, the window resets its play id instead. In the seeking state no media
        // call is made.
        if (current > 0 && current < total) {
            QString text;
            media->Seek(current, text);
        } else if (Player* wnd = Window()) {
            wnd->ResetPlayId();
        }
    }
    RefreshStatus(true);
}

// A click on the volume button toggles mute; entering it opens the volume popup (eventFilter).
void CBottomBar::OnBtnClick() {
    QObject* button = sender();
    if (button == m_pFullBtn)
        SwitchFullScreen();
    else if (button == m_pPlayBtn)
        Play();
    else if (button == m_pHdBtn)
        ShowDefinitionMenu();
    else if (button == m_pAudioBtn)
        ToggleMute();
    else if (button == m_pSpeedBtn)
        ShowSpeedMenu();
    else if (button == m_pZimuBtn)
        ShowSubtitleMenu();
    else if (button == m_pSelectBtn)
        emit clickAlbum();
    else if (button == m_pNextBtn)
        emit next();
}

void CBottomBar::SwitchFullScreen() {
    // The face of the state about to be entered.
    const bool leaving = window()->windowState() == Qt::WindowFullScreen;
    // The face is chosen from the state before the switch, so it is set before ShowFullWindow
    // changes that state.
    SetImages(m_pFullBtn, leaving ? QStringLiteral(":img/fangda") : QStringLiteral(":img/suoxiao"));
    m_pFullBtn->SetToolTipText(leaving ? QStringLiteral("全屏") : QStringLiteral("退出全屏"));
    if (Player* wnd = Window())
        wnd->ShowFullWindow();
}

// The map's keys become the definition menu's action data, and its values become the row text.
void CBottomBar::SetDisplayType(QString type, QMap<int, QString> typeList) {
    m_pHdBtn->SetText(type);
    m_displayTypes = typeList;
}

void CBottomBar::ChangeSpeed(int add) {
    const float speed = DataCenter::getInstance()->GetSpeed();
    // 0 resets the speed to 1.0; otherwise each step of add is 0.1, so a speed of 1.0 with add = 2
    // gives 1.2.
    SetSpeed(add == 0 ? 1.0f : speed + 0.1f * static_cast<float>(add));
}

void CBottomBar::SetSpeed(float speed) {
    DataCenter* dc = DataCenter::getInstance();
    dc->SetSpeed(speed);
    // The button and the tip show the speed read back from DataCenter, not the value that was
    // asked for.
    const float stored = dc->GetSpeed();
    m_pSpeedBtn->SetText(QString::asprintf("%.1f", static_cast<double>(stored)));
    if (Player* wnd = Window())
        wnd->ShowSpeedTip(stored);
}

void CBottomBar::UpdateAlbumBtn(bool check) {
    // Checked shows the blue face at rest; unchecked shows the grey face, turning blue on hover
    // and click.
    if (check) {
        m_pSelectBtn->SetColor(kBlue, kGrey, kGrey, Qt::white, Qt::white);
        m_pSelectBtn->SetToolTipText(QStringLiteral("收起播放列表"));
    } else {
        m_pSelectBtn->SetColor(kGrey, kBlue, kBlue, Qt::white, Qt::white);
        m_pSelectBtn->SetToolTipText(QStringLiteral("展开播放列表"));
    }
}

void CBottomBar::SetSliderProgress(int value) {
    // Negative values are ignored.
    if (value >= 0)
        ui->slider->setValue(value);
}

// Runs for drags and for setValue calls made in code alike; Media::SetProgress supplies the
// label's text.
void CBottomBar::OnValueChanged(int value) {
    QString text;
    Media::GetInstance()->SetProgress(static_cast<qint64>(value), text);
    ui->time->setText(text);
}

// With nothing open there is nothing to hold or seek: the press and the
// release leave the media state and the refresh alone.
void CBottomBar::OnSliderPressed() {
    // Set before the no-file check, so ShowProgress leaves the slider alone during any press; the
    // release clears it.
    m_tracking = true;
    if (!HasCurrentFile()) {
        LogManager::GetInstance()->Msg(3, "progress slider pressed with nothing open");
        return;
    }
    // The refresh is stopped while the handle is held and started again on release.
    if (m_timerID) {
        killTimer(m_timerID);
        m_timerID = 0;
    }
    Media::GetInstance()->SetState(MEDIA_STATE_PAUSED);
}

void CBottomBar::OnSliderMoved(int value) {
    // The value is not used; the move only re-asserts tracking.
    Q_UNUSED(value);
    m_tracking = true;
}

void CBottomBar::OnSliderReleased() {
    // Cleared first, so the next refresh tick writes the slider again.
    m_tracking = false;
    Player* window = Window();
    // When the window reconnects at the chosen value, it does the seek itself, so Media's Seek is
    // skipped.
    if (HasCurrentFile() && !(window && window->ReconnectNow(ui->slider->value()))) {
        QString text;
        Media::GetInstance()->Seek(ui->slider->value(), text);
    }
    // The refresh starts again only if it is not running, which avoids a second timer.
    if (!m_timerID)
        m_timerID = startTimer(kRefreshMs, Qt::CoarseTimer);
    // Focus goes back to the window instead of staying on the slider.
    if (Player* wnd = Window())
        wnd->setFocus(Qt::OtherFocusReason);
}
