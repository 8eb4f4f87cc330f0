#include "bottombar.h"

#include "datacenter.h"
#include "log.h"
#include "lyrics.h"
#include "media.h"
#include "mediastate.h"
#include "player.h"

#include <QAction>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStyleOption>
#include <QTimerEvent>

namespace {
const char* const kButtonStyle =
    "QPushButton{color:#ffffff; background-color:#464646; border:none; border-radius:3px;}"
    "QPushButton:hover{background-color:#2777f8;}";
const QString kZeroTime = QStringLiteral("00:00:00 / 00:00:00");
}   // namespace

CBottomBar::CBottomBar(QWidget* parent) : QWidget(parent) {
    setStyleSheet(QStringLiteral("background-color: #000000;"));
    if (parent)
        setGeometry(0, parent->height() - 60, parent->width(), 60);
    m_time = new QLabel(kZeroTime, this);
    m_time->setStyleSheet(QStringLiteral("color:#ffffff;"));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setSingleStep(0);
    m_slider->setPageStep(0);
    m_slider->setTracking(true);
    m_pPlayBtn = MakeButton(QStringLiteral("播放"), QStringLiteral("点击播放"));
    m_pNextBtn = MakeButton(QStringLiteral("下一集"), QStringLiteral("播放下一集"));
    m_pFullBtn = MakeButton(QStringLiteral("全屏"), QStringLiteral("全屏"));
    m_pHdBtn = MakeButton(QStringLiteral("高清"), QStringLiteral("切换清晰度"));
    m_pHdBtn->hide();
    m_pSelectBtn = MakeButton(QStringLiteral("选集"), QStringLiteral("展开播放列表"));
    m_pSpeedBtn = MakeButton(QStringLiteral("1.0"), QStringLiteral("倍速播放"));
    m_pSpeedBtn->hide();
    connect(m_slider, SIGNAL(valueChanged(int)), this, SLOT(OnValueChanged(int)));
    connect(m_slider, SIGNAL(sliderPressed()), this, SLOT(OnSliderPressed()));
    connect(m_slider, SIGNAL(sliderReleased()), this, SLOT(OnSliderReleased()));
    m_bInitUI = true;
    m_timerID = startTimer(kRefreshMs, Qt::CoarseTimer);
}

CBottomBar::~CBottomBar() = default;

QPushButton* CBottomBar::MakeButton(const QString& text, const QString& tip) {
    auto* button = new QPushButton(text, this);
    button->setStyleSheet(QLatin1String(kButtonStyle));
    button->setToolTip(tip);
    button->setFocusPolicy(Qt::NoFocus);
    connect(button, SIGNAL(clicked()), this, SLOT(OnBtnClick()));
    return button;
}

Player* CBottomBar::Window() const {
    return qobject_cast<Player*>(window());
}

int CBottomBar::WatchPeriodMs() {
    bool ok = false;
    const int ms = qEnvironmentVariableIntValue("KESTU_WATCH_SAVE_MS", &ok);
    return ok && ms > 0 ? ms : kWatchPeriodMs;
}

void CBottomBar::ArrangeControls() {
    if (!m_bInitUI)
        return;
    const int W = width(), H = height();
    const int band = H - 30;
    const bool cloud = !DataCenter::getInstance()->GetCurrentId().isEmpty();
    m_slider->setGeometry(1, 0, W - 2, 11);
    m_pPlayBtn->setGeometry(20, band, 30, 20);
    m_pNextBtn->setGeometry(54, band, 40, 20);
    m_time->setGeometry(100, H - 34, 200, 28);
    m_pFullBtn->setGeometry(W - 45, band, 36, 20);
    m_pHdBtn->setGeometry(W - 237, band, 50, 20);
    m_pSelectBtn->setGeometry(W - 291, band, 40, 20);
    m_pSpeedBtn->setGeometry(cloud ? W - 345 : W - 291, band, 40, 20);
    m_pSelectBtn->setVisible(cloud);
    m_pNextBtn->setVisible(cloud);
}

void CBottomBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    ArrangeControls();
}

void CBottomBar::paintEvent(QPaintEvent* event) {
    (void)event;
    QStyleOption option;
    option.initFrom(this);
    QPainter painter(this);
    style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

void CBottomBar::keyPressEvent(QKeyEvent* event) {
    LogManager::GetInstance()->Msg(3, "bottom bar key %d", event->key());
    QWidget::keyPressEvent(event);
}

void CBottomBar::ClearStatus() {
    m_time->setText(kZeroTime);
    m_slider->setRange(0, 0);
    m_slider->setValue(0);
}

void CBottomBar::ShowProgress() {
    int current = 0, total = 0;
    const QString text = Media::GetInstance()->GetProgress(current, total);
    if (current >= 0 && !m_tracking) {
        m_slider->setRange(0, qMax(total, 0));
        m_slider->setValue(current);
        m_time->setText(text);
    }
}

void CBottomBar::RefreshStatus(bool showLogo) {
    Player* wnd = Window();
    const int state = Media::GetInstance()->GetState();
    if (state == MEDIA_STATE_PLAYING) {
        m_pPlayBtn->setText(QStringLiteral("暂停"));
        m_pPlayBtn->setToolTip(QStringLiteral("点击暂停"));
        if (showLogo && wnd)
            wnd->ShowPlayLogo(false);
        if (!m_UpdateWatchProcessTimerId)
            m_UpdateWatchProcessTimerId = startTimer(WatchPeriodMs(), Qt::CoarseTimer);
    } else {
        m_pPlayBtn->setText(QStringLiteral("播放"));
        m_pPlayBtn->setToolTip(QStringLiteral("点击播放"));
        if (showLogo && wnd)
            wnd->ShowPlayLogo(true);
        if (m_UpdateWatchProcessTimerId) {
            killTimer(m_UpdateWatchProcessTimerId);
            m_UpdateWatchProcessTimerId = 0;
        }
    }
    const bool full = wnd && wnd->IsFullScreenState();
    m_pFullBtn->setText(full ? QStringLiteral("退出") : QStringLiteral("全屏"));
    m_pFullBtn->setToolTip(full ? QStringLiteral("退出全屏") : QStringLiteral("全屏"));
    DataCenter* dc = DataCenter::getInstance();
    const bool current = !dc->GetCurrentName().isEmpty() || !dc->GetCurrentId().isEmpty();
    m_pSpeedBtn->setVisible(current);
    m_pHdBtn->setVisible(current);
    if (state != MEDIA_STATE_SEEKING)
        ShowProgress();
}

void CBottomBar::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_timerID)
        RefreshTick();
    else if (event->timerId() == m_UpdateWatchProcessTimerId)
        UpdateWatchProcess();
    QWidget::timerEvent(event);
}

void CBottomBar::RefreshTick() {
    Player* wnd = Window();
    Media* media = Media::GetInstance();
    const int state = media->GetState();
    if (state == MEDIA_STATE_PLAYING) {
        m_seekCount = 0;
        if (m_showSeekLoading && wnd) {
            m_showSeekLoading = false;
            wnd->ShowLoading(false);
        }
        ShowProgress();
        int current = 0, total = 0;
        media->GetProgress(current, total);
        const bool stalled = current == m_lastProgress && ++m_noProgressCount > 2;
        if (current != m_lastProgress) {
            m_noProgressCount = 0;
            m_lastProgress = current;
        }
        if (wnd)
            wnd->ShowLoading(stalled);
    } else if (state == MEDIA_STATE_SEEKING) {
        m_noProgressCount = 0;
        if (++m_seekCount <= 2) {
            if (wnd)
                wnd->ShowLoading(false);
            m_showSeekLoading = false;
        } else if (!m_showSeekLoading) {
            if (wnd)
                wnd->ShowLoading(true);
            m_showSeekLoading = true;
        }
    } else {
        m_seekCount = 0;
        if (wnd)
            wnd->ShowLoading(false);
        m_showSeekLoading = false;
    }
    int ms = 0;
    media->GetProgressByMillSecond(ms);
    QString line;
    Lyrics::getInstance()->GetContent(ms, line);
    if (line != m_lastLyric) {
        m_lastLyric = line;
        if (wnd)
            wnd->ShowLyrics(line, false);
    }
    HandleError();
}

void CBottomBar::Play() {
    DataCenter* dc = DataCenter::getInstance();
    if (dc->GetCurrentName().isEmpty() && dc->GetCurrentId().isEmpty())
        return;
    Media* media = Media::GetInstance();
    const int state = media->GetState();
    if (state == MEDIA_STATE_PLAYING) {
        media->Pause();
    } else if (state == MEDIA_STATE_PAUSED) {
        media->Resume();
    } else if (state == MEDIA_STATE_STOPPED) {
        int current = 0, total = 0;
        media->GetProgress(current, total);
        if (current > 0 && current < total) {
            QString text;
            media->Seek(current, text);
        } else if (Player* wnd = Window()) {
            wnd->ResetPlayId();
        }
    }
    RefreshStatus(true);
}

void CBottomBar::OnBtnClick() {
    QObject* button = sender();
    if (button == m_pFullBtn)
        SwitchFullScreen();
    else if (button == m_pPlayBtn)
        Play();
    else if (button == m_pHdBtn)
        ShowDefinitionMenu();
    else if (button == m_pSpeedBtn)
        ChangeSpeed(DataCenter::getInstance()->GetSpeed() >= 2.0f ? 0 : 1);
    else if (button == m_pSelectBtn)
        emit clickAlbum();
    else if (button == m_pNextBtn)
        emit next();
}

void CBottomBar::ShowDefinitionMenu() {
    if (m_displayTypes.isEmpty() || m_pHdMenu)
        return;
    m_pHdMenu = new QMenu(this);
    for (auto it = m_displayTypes.cbegin(); it != m_displayTypes.cend(); ++it)
        m_pHdMenu->addAction(it.value())->setData(it.key());
    QAction* chosen = m_pHdMenu->exec(m_pHdBtn->mapToGlobal(QPoint(0, -24 * m_displayTypes.size() - 32)));
    delete m_pHdMenu;
    m_pHdMenu = nullptr;
    if (chosen)
        emit changeDisplay(chosen->data().toInt());
}

void CBottomBar::HidePopup() {
    if (m_pHdMenu)
        m_pHdMenu->close();
}

void CBottomBar::SwitchFullScreen() {
    if (Player* wnd = Window())
        wnd->ShowFullWindow();
}

void CBottomBar::SetDisplayType(QString type, QMap<int, QString> typeList) {
    m_pHdBtn->setText(type);
    m_displayTypes = typeList;
}

void CBottomBar::ChangeSpeed(int add) {
    DataCenter* dc = DataCenter::getInstance();
    dc->SetSpeed(add == 0 ? 1.0f : dc->GetSpeed() + 0.1f * static_cast<float>(add));
    const float speed = dc->GetSpeed();
    m_pSpeedBtn->setText(QString::asprintf("%.1f", static_cast<double>(speed)));
    if (Player* wnd = Window())
        wnd->ShowSpeedTip(speed);
}

void CBottomBar::ChangeVolume(bool add) {
    DataCenter* dc = DataCenter::getInstance();
    dc->SetVolume(qBound(0, dc->GetVolume() + (add ? 10 : -10), 100));
    UpdateAudioPopup();
}

void CBottomBar::UpdateAudioPopup() {}

void CBottomBar::UpdateAlbumBtn(bool check) {
    m_pSelectBtn->setToolTip(check ? QStringLiteral("收起播放列表") : QStringLiteral("展开播放列表"));
}

void CBottomBar::SetSliderProgress(int value) {
    if (value >= 0)
        m_slider->setValue(value);
}

void CBottomBar::OnValueChanged(int value) {
    QString text;
    Media::GetInstance()->SetProgress(static_cast<qint64>(value), text);
    m_time->setText(text);
}

void CBottomBar::OnSliderPressed() {
    m_tracking = true;
    if (m_timerID) {
        killTimer(m_timerID);
        m_timerID = 0;
    }
    Media::GetInstance()->SetState(MEDIA_STATE_PAUSED);
}

void CBottomBar::OnSliderReleased() {
    m_tracking = false;
    QString text;
    Media::GetInstance()->Seek(m_slider->value(), text);
    if (!m_timerID)
        m_timerID = startTimer(kRefreshMs, Qt::CoarseTimer);
    if (Player* wnd = Window())
        wnd->setFocus(Qt::OtherFocusReason);
}
