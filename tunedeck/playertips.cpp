// Player: the one-line tip strip above the transport bar. A tip stays 3 s
// after the last one shown, or until a song opens; while a song waits for
// the network, the reconnect tip comes back instead of the strip going.
#include "player.h"

#include <QLabel>
#include <QTimerEvent>

void Player::ShowPlayTip(QString tip, bool error) {
    if (tip.isEmpty())
        return;
    m_labelTips->setStyleSheet(error ? QStringLiteral("color:#ff0000;") : QStringLiteral("color:#555555;"));
    m_labelTips->setText(tip);
    m_labelTips->show();
    if (m_timerTip)
        killTimer(m_timerTip);
    m_timerTip = startTimer(3000, Qt::CoarseTimer);
}

void Player::OnHideTips() {
    // The reconnect tip stays for the whole wait for the network.
    int place = -1, total = -1;
    if (WaitsForNetwork(place, total)) {
        ShowReconnectTip();
        return;
    }
    m_labelTips->hide();
    if (m_timerTip)
        killTimer(m_timerTip);
    m_timerTip = 0;
}

void Player::HidePlayTip() {
    if (m_labelTips->isVisible())
        m_labelTips->hide();
    if (m_timerTip)
        killTimer(m_timerTip);
    m_timerTip = 0;
}

void Player::ShowSpeedTip(float speed) {
    QString tip = QStringLiteral("正在使用X倍速播放");
    tip.replace(QLatin1Char('X'), QString::asprintf("%.1f", static_cast<double>(speed)));
    ShowPlayTip(tip, false);
}
