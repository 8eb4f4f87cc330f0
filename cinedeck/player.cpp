#include "player.h"

#include "bottombar.h"
#include "datacenter.h"
#include "fileurlthread.h"
#include "hostlink.h"
#include "hostsupervisor.h"
#include "log.h"
#include "lyricwnd.h"
#include "media.h"
#include "playerexit.h"
#include "siderbar.h"
#include "subtitlestyle.h"
#include "topbar.h"
#include "windowkeyfilter.h"
#include "windowplacement.h"
#include "windowstyle.h"
#include "xvideowidget.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMovie>
#include <QTimerEvent>

qint64 Player::s_clockSkewSecs = 0;

Player::Player(QWidget* parent) : QMainWindow(parent) {
    InitCommunicate();

    setObjectName(QStringLiteral("PlayerClass"));
    setStyleSheet(QStringLiteral("background-color: rgb(0, 0, 0);"));
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("centralWidget"));
    setCentralWidget(central);
    m_formLabel = new QLabel(QStringLiteral("提示信息"), central);
    m_formLabel->setObjectName(QStringLiteral("labelTips"));
    QMetaObject::connectSlotsByName(this);

    setWindowTitle(QStringLiteral("kestu视频播放器"));
    setWindowIcon(QIcon(QStringLiteral(":/img/icns/win/app.ico")));

    m_winStyle = new WindowStyle(this);
    m_winStyle->activateOn(this);
    m_winStyle->setDoubleClickAction([this] {
        if (m_topBar)
            m_topBar->MaxAndRestoreWnd();
    });
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint);
    setMinimumSize(750, 400);

    WindowPlacement::Apply(this, QSize(1024, 768));

    InitUI();

    m_subTitlePosRatio = static_cast<float>(150.0 / height());
    m_timerID = startTimer(500, Qt::CoarseTimer);
    m_checkID = startTimer(300, Qt::CoarseTimer);
    m_timerThd = startTimer(5000, Qt::CoarseTimer);
    m_subTitleFontSize = SubtitleStyle::ReadSize();
    m_hostSupervisor = new CHostSupervisor(this);
    connect(m_hostSupervisor, SIGNAL(hostGone()), this, SLOT(onHostGone()));
    m_hostSupervisor->StartAliveCheck();

    // Start-up records the window too; a window made without it (tests)
    // registers itself.
    IMainWindow* none = nullptr;
    g_mainWnd.compare_exchange_strong(none, this);
    // The key table holds whatever part of the window has the focus.
    new CWindowKeyFilter(this);
    setFocus();
}

Player::~Player() {
    // No worker may reach the window once it starts going.
    PlayerExit::Leave(this, m_pUrlThread, false);
    for (int* id : {&m_timerID, &m_checkID, &m_timerThd, &m_timerOpen, &m_timerOpenSucceed, &m_timerReconnect,
                    &m_inforTimer})
        StopTimer(*id);
    if (m_pComToMain)
        m_pComToMain->Stop();
}

void Player::InitUI() {
    QWidget* central = centralWidget();
    m_topBar = new CTopBar(central);
    m_bottomBar = new CBottomBar(central);
    m_siderBar = new CSiderBar(central);
    m_videoWnd = new XVideoWidget(central);
    m_playInWnd = new QLabel(central);
    m_playInWnd->setScaledContents(true);
    m_playInWnd->setStyleSheet(QStringLiteral("background:transparent;"));
    m_playInWnd->hide();
    m_labelBk = new QLabel(central);
    m_labelBk->setStyleSheet(QStringLiteral("border-radius:10px; background-color:#000000;"));
    m_labelBk->hide();
    m_labelTips = new QLabel(central);
    m_labelTips->setStyleSheet(QStringLiteral("background-color:rgba(0, 0, 0, 100); color:#ffffff;"));
    m_labelTips->setTextFormat(Qt::RichText);
    m_labelTips->hide();
    m_lyricsWnd = new CLyricWnd(central);
    m_labelLoading = new QLabel(central);
    m_labelLoading->setStyleSheet(QStringLiteral("background:transparent;"));
    m_pLoadingMovie = new QMovie(QStringLiteral(":/img/loadding.gif"), QByteArray(), this);
    m_labelLoading->setMovie(m_pLoadingMovie);
    m_labelLoading->setScaledContents(true);

    ShowLoading(false);
    m_bInitUI = true;
    m_formLabel->hide();

    connect(m_topBar, SIGNAL(menuCommand(int)), this, SLOT(onMenuCommand(int)));
    connect(m_bottomBar, SIGNAL(changeDisplay(int)), this, SLOT(onChangeDisplay(int)));
    connect(m_bottomBar, SIGNAL(clickAlbum()), this, SLOT(onClickAlbum()));
    connect(m_bottomBar, SIGNAL(next()), this, SLOT(onNext()));
    connect(m_siderBar, SIGNAL(clickAlbum()), this, SLOT(onClickAlbum()));
    connect(m_siderBar, &CSiderBar::itemChosen, this, &Player::onItemChosen);
    connect(this, SIGNAL(newData(QString)), m_siderBar, SLOT(onNewData(QString)));
    connect(m_labelTips, SIGNAL(linkActivated(QString)), this, SLOT(OnAppeal(QString)));
}

void Player::StopTimer(int& id) {
    if (id) {
        killTimer(id);
        id = 0;
    }
}

void Player::RestartTimer(int& id, int ms) {
    StopTimer(id);
    id = startTimer(ms, Qt::CoarseTimer);
}

void Player::timerEvent(QTimerEvent* event) {
    const int id = event->timerId();
    if (id == m_timerID) {
        AutoHideBars();
    } else if (id == m_checkID) {
        CheckPlay();
        CheckAccountState();
        GoOnAfterBreak(true);
    } else if (id == m_timerThd) {
        Housekeeping();
    } else if (id == m_timerOpen) {
        OnOpenTick();
    } else if (id == m_timerOpenSucceed) {
        OnOpenFinishedTick();
    } else if (id == m_timerReconnect) {
        OnReconnectTick();
    } else if (id == m_inforTimer) {
        if (m_playInWnd->isVisible())
            m_playInWnd->hide();
        StopTimer(m_inforTimer);
    }
    QObject::timerEvent(event);
}

void Player::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    ArrangeControls();
}

void Player::StopForEnd() {
    if (m_closing)
        return;
    // From here on nothing is acted on: no timer, key, click or record
    // (what the end waits for runs in event loops of its own).
    m_closing = true;
    for (int* id : {&m_timerID, &m_checkID, &m_timerThd, &m_timerOpen, &m_timerOpenSucceed, &m_timerReconnect,
                    &m_inforTimer})
        StopTimer(*id);
    m_hostSupervisor->StopAliveCheck();
    m_bottomBar->StopTimers();
    setEnabled(false);
    // The place of the video that played, read while its session is open.
    m_endSaving = PlayedPosition(m_endSave);
    // Gone for the user at once: the window, the picture and the sound;
    // and the lock and the server, so that a new start of the player is
    // taken while the saves go out.
    hide();
    PlayerExit::Leave(this, m_pUrlThread, true);
}

void Player::closeEvent(QCloseEvent* event) {
    if (m_closed) {   // a second close while the first one saves
        event->ignore();
        return;
    }
    m_closed = true;
    StopForEnd();
    if (m_endSaving) {
        LogManager::GetInstance()->Msg(1, "closing: the position of %s goes out, waited for %d ms at most",
                                       m_endSave.id.toUtf8().constData(), kCloseSaveDeadlineMs);
        m_bottomBar->SendWatchSave(m_endSave, kCloseSaveDeadlineMs);
    }
    PlayerExit::EndProcess();
    QMainWindow::closeEvent(event);
}

bool Player::PlayedPosition(CBottomBar::WatchSave& save) {
    // The session's video, also when another has been chosen a moment ago
    // and has not started (its place is not known yet: nothing of it
    // played); without a session's video, the current one (its URLs being
    // renewed).
    if (!m_playingID.isEmpty())
        return m_bottomBar->WatchPositionOf(m_playingID, m_playingPick, save);
    return m_bottomBar->WatchPositionOf(DataCenter::getInstance()->GetCurrentId(), QString(), save);
}

void Player::SetRetainPosition(bool retain) {
    m_openRetainPosition.store(retain);
}

bool Player::IsFullScreenState() const {
    return windowState() == Qt::WindowFullScreen;
}

void Player::CleanData() {
    if (m_videoWnd)
        m_videoWnd->CleanData();
}

void Player::FillData(AVFrame* frame) {
    if (m_videoWnd)
        m_videoWnd->PrepareData(frame);
}

void Player::ResetPlayId() {
    m_playingID.clear();
}

void Player::onChangeSubtitleColor(QColor color) {
    if (m_lyricsWnd)
        m_lyricsWnd->ChangeColor(color);
}

void Player::OnChangeSubtitleSize(int size) {
    if (!m_lyricsWnd)
        return;
    m_lyricsWnd->ChangeSize(size);
    m_subTitleFontSize = size;
    if (!m_currentSubtitle.isEmpty())
        ShowLyrics(m_currentSubtitle, false);
}
