/*
 * Builds the bottom bar's controls, places them by pixel against the bar's width, and drives them
 * from a coarse 800 ms timer. Each tick reads the media state. While a song plays, the tick moves
 * the progress slider and time unless the user holds the slider (m_tracking), counts ticks without
 * progress to show a loading tip, and clears the error last shown once progress moves. While the
 * media seeks, it counts ticks to show a seek loading tip. Every tick ends with HandleError. A
 * slider press pauses a loaded song and stops the timer; a release reconnects or seeks, then
 * restarts the timer.
 */
#include "bottombar.h"

#include "datacenter.h"
#include "labelbutton.h"
#include "labelimage.h"
#include "log.h"
#include "media.h"
#include "mediastate.h"
#include "musicwindow.h"
#include "myslider.h"
#include "styledbackground.h"

#include <QKeyEvent>
#include <QLabel>
#include <QTimerEvent>

namespace {
// Tick counts stalls and seeks in these periods, so three ticks are about 2.4 s.
constexpr int kRefreshMs = 800;
const char kZeroTime[] = "00:00:00 / 00:00:00";
const char kSliderStyle[] =
    "QSlider::groove:horizontal{border: 0px solid #bbb;}"
    "QSlider::sub-page:horizontal{background: #36414e;border-radius: 2px;margin-top:8px;margin-bottom:8px;}"
    "QSlider::add-page:horizontal{background: #e5e8ea;border-radius: 2px;margin-top:8px;margin-bottom:8px;}"
    "QSlider::handle:horizontal{background: #192633;width:5px;height:8px;}"
    "QSlider::handle:horizontal:hover{background: #192633;width:5px;height:8px;}"
    "QSlider::sub-page:horizontal:disabled{background: #bbb;border-color: #999;}"
    "QSlider::add-page:horizontal:disabled{background: #eee;border-color: #999;}";

// The progress and volume sliders share this setup so they get the same handle and style; each
// caller sets its own range and value.
MySlider* MakeSlider(QWidget* parent, const char* objectName) {
    auto* slider = new MySlider(parent);
    slider->setObjectName(QLatin1String(objectName));
    slider->setOrientation(Qt::Horizontal);
    slider->SetHandleSize(QSize(5, 12));
    slider->SetWheelAndKeysEnabled(false);
    slider->setStyleSheet(QLatin1String(kSliderStyle));
    return slider;
}
}   // namespace

// With a parent, the bar starts as a 60-pixel strip along the parent's bottom edge. m_bInitUI is
// set only after InitUI, so ArrangeControls does nothing until every control exists.
CBottomBar::CBottomBar(QWidget* parent) : QWidget(parent), ui(new Form) {
    if (parent)
        setGeometry(0, parent->height() - 60, parent->width(), 60);
    setObjectName(QStringLiteral("CBottomBar"));
    setStyleSheet(QStringLiteral("#CBottomBar\n{\nbackground-color: #f7f9fa;\nborder-top:1px solid #e0e0e0;\n}"));
    InitUI();
    m_bInitUI = true;
    StartRefresh();
}

CBottomBar::~CBottomBar() {
    delete ui;
}

void CBottomBar::InitUI() {
    ui->time = new QLabel(QLatin1String(kZeroTime), this);
    ui->time->setObjectName(QStringLiteral("time"));
    ui->time->setStyleSheet(QStringLiteral("color:#999999;"));
    ui->slider = MakeSlider(this, "slider");
    ui->name = new QLabel(this);
    ui->name->setObjectName(QStringLiteral("name"));
    ui->name->setStyleSheet(QStringLiteral("color:#555555;"));
    ui->name->setTextFormat(Qt::PlainText);   // a song name is never markup
    ui->head = new CLabelImage(this);
    ui->head->setObjectName(QStringLiteral("head"));
    ui->head->setScaledContents(true);
    ui->head->setPixmap(QPixmap(QStringLiteral(":img/music.png")));
    ui->audioSlider = MakeSlider(this, "audioSlider");
    // The volume starts at 50 of 0..100. It is set before the connects at the end of InitUI, so
    // this value does not reach onVolumeChanged.
    ui->audioSlider->setRange(0, 100);
    ui->audioSlider->setValue(50);

    m_pLastBtn = MakeImageButton("lastBtn", QStringLiteral(":img/last"));
    m_pPlayBtn = MakeImageButton("playBtn", QStringLiteral(":img/play"));
    m_pNextBtn = MakeImageButton("nextBtn", QStringLiteral(":img/next"));
    m_pPlayModeBtn = MakeImageButton("playModeBtn", QStringLiteral(":img/xunhuan"));
    m_pAudioBtn = MakeImageButton("audioBtn", QStringLiteral(":img/audio"));
    m_pSpeedBtn = new CLabelButton(this);
    m_pSpeedBtn->setObjectName(QStringLiteral("speedBtn"));
    m_pSpeedBtn->SetColor(QColor(0xf7, 0xf9, 0xfa), QColor(0x81, 0x93, 0xb1), QColor(0x81, 0x93, 0xb1),
                          QColor(0x81, 0x93, 0xb1), QColor(0xf5, 0xf5, 0xf5));
    m_pSpeedBtn->SetText(QStringLiteral("x1.0"));

    // All six buttons share OnBtnClick, which tells them apart by sender().
    for (CLabelButton* button : {m_pLastBtn, m_pPlayBtn, m_pNextBtn, m_pSpeedBtn, m_pPlayModeBtn, m_pAudioBtn})
        connect(button, SIGNAL(clicked()), this, SLOT(OnBtnClick()));
    // valueChanged also fires when Tick or RefreshStatus calls setValue, not only when the user
    // drags.
    connect(ui->slider, SIGNAL(valueChanged(int)), this, SLOT(OnValueChanged(int)));
    connect(ui->slider, SIGNAL(sliderPressed()), this, SLOT(OnSliderPressed()));
    connect(ui->slider, SIGNAL(sliderReleased()), this, SLOT(OnSliderReleased()));
    connect(ui->slider, SIGNAL(sliderMoved(int)), this, SLOT(OnSliderMoved(int)));
    connect(ui->audioSlider, SIGNAL(valueChanged(int)), this, SLOT(onVolumeChanged(int)));
}

CLabelButton* CBottomBar::MakeImageButton(const char* objectName, const QString& image) {
    auto* button = new CLabelButton(this);
    button->setObjectName(QLatin1String(objectName));
    SetImages(button, image);
    return button;
}

void CBottomBar::SetImages(CLabelButton* button, const QString& image) {
    // The normal face is image + ".png" and both other faces are image + "_sel.png"; for example
    // ":img/play" gives ":img/play.png" and ":img/play_sel.png".
    const QString selected = image + QLatin1String("_sel.png");
    button->SetImage(image + QLatin1String(".png"), selected, selected,
                     CLabelButton::ImageBackground::KeepStyleSheet);
}

void CBottomBar::ArrangeControls() {
    if (!m_bInitUI)
        return;
    // The left group sits at fixed x and the right group is anchored to the right edge. The name
    // and progress span w - 525: at w = 1000 they run 475 pixels from x 277 to 752, and the speed
    // button starts at x 780.
    const int w = width();
    m_pLastBtn->setGeometry(38, 33, 20, 20);
    m_pPlayBtn->setGeometry(75, 18, 50, 50);
    m_pNextBtn->setGeometry(142, 33, 20, 20);
    ui->head->setGeometry(204, 18, 48, 48);
    ui->name->setGeometry(277, 15, w - 525, 20);
    ui->slider->setGeometry(277, 38, w - 525, 12);
    ui->time->setGeometry(280, 53, 145, 20);
    m_pSpeedBtn->setGeometry(w - 220, 33, 40, 20);
    m_pPlayModeBtn->setGeometry(w - 157, 33, 20, 20);
    m_pAudioBtn->setGeometry(w - 117, 33, 20, 20);
    ui->audioSlider->setGeometry(w - 90, 38, 60, 12);
}

void CBottomBar::RefreshStatus() {
    int place = -1, total = -1;
    IMusicWindow* wnd = Window();
    // place and total stay -1 unless the window reports a song that waits for the network.
    const bool waiting = wnd && wnd->WaitsForNetwork(place, total);
    const bool playing = Media::GetInstance()->GetState() == MEDIA_STATE_PLAYING;
    // A waiting song shows the pause face even though the media is not playing.
    SetImages(m_pPlayBtn, playing || waiting ? QStringLiteral(":img/pause") : QStringLiteral(":img/play"));
    // The kept place is clamped into 0..total and shown only when the length is known and the user
    // is not holding the slider.
    if (waiting && total > 0 && !m_tracking) {
        place = qBound(0, place, total);
        ui->slider->setRange(0, total);
        ui->slider->setValue(place);
        ui->time->setText(Media::ProgressLabel(place, total));
    }
    DataCenter* dc = DataCenter::getInstance();
    const QString id = dc->GetCurrentId();
    // With no current id, the name label keeps whatever it showed before.
    if (id.isEmpty())
        return;
    QString name;
    dc->GetName(id, name);
    ui->name->setText(name);
}

void CBottomBar::ClearStatus() {
    ui->name->clear();
    ui->time->setText(QLatin1String(kZeroTime));
    ui->slider->setRange(0, 0);
    ui->slider->setValue(0);
}

void CBottomBar::paintEvent(QPaintEvent* /*event*/) {
    PaintStyledBackground(this);
}

void CBottomBar::keyPressEvent(QKeyEvent* event) {
    QWidget::keyPressEvent(event);
}

void CBottomBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeControls();
}

void CBottomBar::StartRefresh() {
    // The old timer is killed first, so repeated starts leave only one timer calling Tick.
    StopRefresh();
    m_timerID = startTimer(kRefreshMs, Qt::CoarseTimer);
}

void CBottomBar::StopRefresh() {
    // Zero stands for no timer; startTimer also returns zero when it cannot start one.
    if (m_timerID)
        killTimer(m_timerID);
    m_timerID = 0;
}

void CBottomBar::ShowLoading(bool show, int type) {
    if (IMusicWindow* wnd = Window())
        wnd->ShowLoading(show, type);
}

IMusicWindow* CBottomBar::Window() const {
    return dynamic_cast<IMusicWindow*>(parentWidget());
}

void CBottomBar::timerEvent(QTimerEvent* event) {
    // Only this bar's own refresh timer reaches Tick; other timer events pass on to QWidget.
    if (m_timerID && event->timerId() == m_timerID)
        Tick();
    QWidget::timerEvent(event);
}

void CBottomBar::Tick() {
    Media* media = Media::GetInstance();
    const int state = media->GetState();
    if (state == MEDIA_STATE_PLAYING) {
        // Playing again ends any seek wait, so the seek count resets and the seek loading tip is
        // hidden.
        m_seekCount = 0;
        if (m_showSeekLoading) {
            m_showSeekLoading = false;
            ShowLoading(false, 1);
        }
        int current = 0, total = 0;
        const QString text = media->GetProgress(current, total);
        // A negative current means no progress is known. While the user drags, the slider is not
        // moved under the pointer.
        if (current >= 0 && !m_tracking) {
            ui->slider->setRange(0, total);
            ui->slider->setValue(current);
            ui->time->setText(text);
        }
        // Any change in progress resets the stall count and hides the loading tip.
        if (current != m_lastProgress) {
            m_noProgressCount = 0;
            ShowLoading(false, 1);
            // Playback moves on: the error shown is over. An error stored
            // since the last tick stays to be shown.
            if (m_errorShown)
                DataCenter::getInstance()->ClearLastError(m_shownCode, m_shownMessage);
            m_errorShown = false;
        } else {
            ++m_noProgressCount;
        }
        m_lastProgress = current;
        // Progress unchanged for three ticks in a row (about 2.4 s) shows the loading tip of type
        // 1. It is asked for again on each further stalled tick until progress moves.
        if (m_noProgressCount > 2)
            ShowLoading(true, 1);
    } else if (state == MEDIA_STATE_SEEKING) {
        m_noProgressCount = 0;
        ++m_seekCount;
        // The seek tip (type 4) is requested once, on the third seeking tick; m_showSeekLoading
        // keeps it from being requested again on later ticks.
        if (m_seekCount > 2 && !m_showSeekLoading) {
            m_showSeekLoading = true;
            ShowLoading(true, 4);
        } else if (m_seekCount <= 2) {
            m_showSeekLoading = false;
        }
    } else {
        m_seekCount = 0;
        m_showSeekLoading = false;
    }
    // Runs in every media state, after any clearing done above.
    HandleError();
}

void CBottomBar::OnValueChanged(int value) {
    QString text;
    // Hands the slider value to Media::SetProgress and shows the time text that call fills in.
    Media::GetInstance()->SetProgress(static_cast<qint64>(value), text);
    ui->time->setText(text);
}

void CBottomBar::OnSliderMoved(int /*value*/) {
    // A drag marks tracking, so Tick and RefreshStatus leave the slider alone until release.
    m_tracking = true;
}

// With no song playing there is nothing to hold or seek: the press and the
// release leave the media state and the refresh alone.
void CBottomBar::OnSliderPressed() {
    m_tracking = true;
    if (Media::GetInstance()->GetState() == MEDIA_STATE_STOPPED) {
        LogManager::GetInstance()->Msg(2, "progress slider pressed with no song playing");
        return;
    }
    // The timer stops so Tick neither moves the slider nor counts stalls while the user holds it;
    // OnSliderReleased restarts it.
    StopRefresh();
    Media::GetInstance()->SetState(MEDIA_STATE_PAUSED);
}

void CBottomBar::OnSliderReleased() {
    m_tracking = false;
    // A song that waits for the network opens at once at the place chosen
    // (the slider has a range only when its length is known).
    IMusicWindow* wnd = Window();
    // ReconnectNow gets -1 when the slider has no range (length unknown), otherwise the chosen
    // place. If the window reconnects, the bar refreshes from it instead of seeking the media.
    if (wnd && wnd->ReconnectNow(ui->slider->maximum() > 0 ? ui->slider->value() : -1)) {
        RefreshStatus();
    } else if (Media::GetInstance()->GetState() != MEDIA_STATE_STOPPED) {
        QString text;
        Media::GetInstance()->Seek(ui->slider->value(), text);
    }
    // The timer restarts on every release, even after a press that did not stop it.
    StartRefresh();
}

void CBottomBar::onVolumeChanged(int value) {
    // Every volume, including the 0 set by the mute button, goes only to the data center.
    DataCenter::getInstance()->SetVolume(value);
}
