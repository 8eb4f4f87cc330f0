// Player: what the window asks of its title bar, transport bar and song
// pane. Until those widgets exist the three are plain placeholders laid
// out by ArrangeControls: the transport bar shows the play time and its
// 800 ms tick the last error; the keys reach no song list yet.
#include "player.h"

#include "datacenter.h"
#include "media.h"
#include "playerrortext.h"

#include <QHBoxLayout>
#include <QLabel>

namespace {
const QString kTimeLabel = QStringLiteral("time");
}

void Player::MakeBars() {
    m_topBar = new QWidget(this);
    m_topBar->setObjectName(QStringLiteral("CTopBar"));
    m_bottomBar = new QWidget(this);
    m_bottomBar->setObjectName(QStringLiteral("CBottomBar"));
    auto* time = new QLabel(m_bottomBar);
    time->setObjectName(kTimeLabel);
    time->setTextFormat(Qt::PlainText);
    time->setStyleSheet(QStringLiteral("color:#999999;"));
    auto* row = new QHBoxLayout(m_bottomBar);
    row->addWidget(time);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("CContentWnd"));
    m_errorTick = startTimer(800, Qt::CoarseTimer);
}

void Player::BarClearStatus() {
    if (auto* time = m_bottomBar->findChild<QLabel*>(kTimeLabel))
        time->clear();
}

void Player::BarRefreshStatus() {
    auto* time = m_bottomBar->findChild<QLabel*>(kTimeLabel);
    if (!time)
        return;
    int current = 0, total = 0;
    const QString text = Media::GetInstance()->GetProgress(current, total);
    time->setText(m_playingID.isEmpty() || m_opening ? QString() : text);
}

void Player::BarArrangeControls() {}

void Player::BarHandleError() {
    DataCenter* dc = DataCenter::getInstance();
    QString message, fileId;
    const int code = dc->GetLastError(message, fileId);
    if (code == PLAY_ERROR_NONE)
        return;
    if (!fileId.isEmpty() && fileId != dc->GetCurrentId())
        return;
    ShowPlayTip(PlayErrorText(code, message, PlayErrorTexts::Music()), true);
}

void Player::UpdateListShow() {}

void Player::HandleUp() {}

void Player::HandleDown() {}

void Player::PlayItem() {}
