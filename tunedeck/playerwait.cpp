// Player: the wait of a song for the network. A song that broke off, or
// whose open the network did not answer, is opened again at its place
// after the engine's pause; meanwhile the bar keeps its place and length
// and shows the play button as for a song under way, the reconnect tip
// stays shown, and the play button, a click or drag on the bar open it at
// once (at the place chosen). Another song chosen ends the wait.
#include "player.h"

#include "datacenter.h"
#include "log.h"
#include "media.h"
#include "repeatseek.h"

#include <QTimer>

namespace {
const char kReconnectTip[] = "网络连接中断，正在重新连接";
}   // namespace

void Player::ReconnectLater(const QString& id, int place, int dueMs, int total) {
    m_playingID = id;
    m_reconnect.id = id;
    m_reconnect.place = place;
    m_reconnect.total = total;
    m_reconnect.due = QDeadlineTimer(qMax(dueMs, 0));
    ShowReconnectTip();
    BarRefreshStatus();
    // The play check that opens it comes after the pause.
    QTimer::singleShot(qMax(dueMs, 0), this, &Player::CheckPlaySoon);
}

bool Player::WaitsForNetwork(int& place, int& total) const {
    if (m_reconnect.id.isEmpty() || m_reconnect.id != DataCenter::getInstance()->GetCurrentId())
        return false;
    place = m_reconnect.place;
    total = m_reconnect.total;
    return true;
}

bool Player::ReconnectNow(int seconds) {
    int place = -1, total = -1;
    if (!WaitsForNetwork(place, total))
        return false;
    if (seconds >= 0 && (total <= 0 || seconds < total))
        m_reconnect.place = seconds;
    // An open of it under way goes on at the place chosen once it opens.
    if (m_opening)
        return true;
    LogManager::GetInstance()->Msg(1, "song %s opened again now, at %d s", m_reconnect.id.toUtf8().constData(),
                                   m_reconnect.place);
    m_reconnect.due = QDeadlineTimer(0);
    CheckPlay();
    return true;
}

bool Player::RepeatFailed() {
    const QString id = m_openedId;
    if (m_opening || id.isEmpty() || id != m_playingID || !RepeatSeek::Failed(id))
        return false;
    int current = 0, total = -1;
    Media::GetInstance()->GetProgress(current, total);
    LogManager::GetInstance()->Msg(3, "song %s: the return to its start failed, opened again there",
                                   id.toUtf8().constData());
    StopSession();
    ReconnectLater(id, -1, 0, total);
    return true;
}

void Player::ShowReconnectTip() {
    ShowPlayTip(QString::fromUtf8(kReconnectTip), false);
}
