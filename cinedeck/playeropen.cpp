// Player: the open of the selected URL through the media-open thread, the
// resume position after it, and the reopening of a stream that broke off
// (its stall seen on the 300-ms play check, the 5-s housekeeping).
#include "player.h"

#include "bottombar.h"
#include "datacenter.h"
#include "engineglobals.h"
#include "inputpacketqueue.h"
#include "log.h"
#include "media.h"
#include "mediathread.h"
#include "mediastate.h"
#include "outaudioframequeue.h"
#include "outvideoframequeue.h"
#include "siderbar.h"
#include "threadmanager.h"
#include "utility.h"
#include "xvideowidget.h"

extern "C" {
#include <libavutil/error.h>   // AVERROR
}

namespace {
constexpr int kOpenQuitTicks = 30;   // ticks that only ask an old open thread to quit
}   // namespace

void Player::OnOpenTick() {
    ThreadManager* tm = ThreadManager::GetInstance();
    tm->CleanThread();
    const bool exists = tm->QuitExistThread(THREAD_OPEN, m_retryOpen, kOpenQuitTicks);
    ++m_retryOpen;
    if (exists)
        return;
    m_retryOpen = 0;
    // The session names its file: its end reports and moves on from it, and
    // the result of this open is taken for that file only. One that goes on
    // at the place reached starts there: it reads from the place, not from
    // the file's start.
    const QVariant tag = CMediaThread::Tag(m_selUrl, m_playingID, ReopenPlace(m_playingID));
    auto* thread = qobject_cast<CMediaThread*>(tm->CreateThread(THREAD_OPEN, tag));
    m_open.id = m_playingID;
    m_gaveOut.clear();
    m_open.result = thread ? thread->ResultHandle() : nullptr;
    if (!thread)
        LogManager::GetInstance()->Msg(3, "media-open thread refused");
    StopTimer(m_timerOpen);
    RestartTimer(m_timerOpenSucceed, 100);
    const QString id = DataCenter::getInstance()->GetCurrentId();
    if (!id.isEmpty())
        m_siderBar->SelecItem(id);
}

void Player::DropOpen() {
    StopTimer(m_timerOpenSucceed);
    StopTimer(m_timerReconnect);
    m_open = OpenRequest();
    ShowLoading(false);
}

bool Player::OpenPending() const {
    return m_open.result && m_open.result->load() == CMediaThread::kPending;
}

void Player::OnOpenFinishedTick() {
    if (OpenPending())
        return;
    const OpenRequest open = m_open;
    m_open = OpenRequest();
    StopTimer(m_timerOpenSucceed);
    const int result = open.result ? open.result->load() : AVERROR(EINVAL);
    Media* media = Media::GetInstance();
    // The session this open made, for the file it was made for, is the one
    // that plays now: nothing else has opened since (opens are made here
    // one at a time, and a newer one drops this one's result).
    const bool opened = result == 0 && media->GetOpenFlag() && media->GetItem() == open.id;
    if (opened && g_W > 0 && g_H > 0) {
        m_bottomBar->SetDisplayType(m_mapVideoType.value(m_select), m_mapVideoType);
        ApplyResume(open.id);
        m_openedId = open.id;
        m_W = g_W;
        m_H = g_H;
        ArrangeControls();
        m_videoWnd->Init(g_W, g_H);
    } else {
        m_W = m_H = 0;
        m_openedId.clear();
        // An open given up for another one never gets here (DropOpen).
        if (result < 0 && ReconnectLater(open.id)) {
            m_bottomBar->RefreshStatus(false);
            return;
        }
        if (result < 0) {
            LogManager::GetInstance()->Msg(3, "open of %s failed: %d", open.id.toUtf8().constData(), result);
            ShowPlayTip(QStringLiteral("媒体打开失败"), true);
        }
    }
    m_bottomBar->RefreshStatus(false);
    ShowLoading(false);
}

bool Player::ReconnectLater(const QString& id) {
    bool givesOut = false;
    int dueMs = 0;
    // Only the reopening of a video that broke off: its place is kept.
    if (id.isEmpty() || m_breakOff.id != id || !Media::GetInstance()->OpenOutage(id, givesOut, dueMs))
        return false;
    if (givesOut) {
        LogManager::GetInstance()->Msg(3, "%s: the network gave no answer for the whole outage window",
                                       id.toUtf8().constData());
        GiveUpBrokenOff(id, m_breakOff.seconds, m_breakOff.total);
        ShowLoading(false);
        return true;
    }
    LogManager::GetInstance()->Msg(1, "%s: the network gave no answer, reconnecting at %d s in %d ms",
                                   id.toUtf8().constData(), m_breakOff.seconds, dueMs);
    RestartTimer(m_timerReconnect, qMax(dueMs, 1));
    ShowLoading(true);
    ShowPlayTip(QStringLiteral("网络连接中断，正在重新连接"), false);
    return true;
}

bool Player::Reconnecting() const {
    if (m_breakOff.id.isEmpty() || m_breakOff.id != m_playingID)
        return false;
    return m_timerReconnect || (IsOpening() && m_open.id == m_breakOff.id) || m_timerOpen;
}

bool Player::ReconnectNow(int seconds) {
    const bool place = seconds >= 0 && (m_breakOff.total <= 0 || seconds < m_breakOff.total);
    // A reopening still under way (its open waits for the network's
    // answer) goes on at the place it was given: one the user seeks
    // elsewhere meanwhile is given up for one at the user's place.
    const bool opening = !m_timerReconnect && place && Reconnecting() &&
                         m_breakOff.id == DataCenter::getInstance()->GetCurrentId();
    if (!m_timerReconnect && !opening)
        return false;
    // The user's place: opened there, the wait over. Its start is no
    // place to go on at (ReopenPlace): the file's own is set to it, so that
    // the open does not resume at the place stored before.
    if (place) {
        m_breakOff.seconds = seconds;
        if (seconds == 0)
            DataCenter::getInstance()->SetWatchTime(m_breakOff.id, 0, false);
    }
    if (opening) {
        // Not the place the closed session reached: the one just kept.
        LogManager::GetInstance()->Msg(1, "reconnecting %s at %d s, sought while reopening",
                                       m_breakOff.id.toUtf8().constData(), seconds);
        // The media open now is the reopening given up, not the session
        // that broke off: until the new one opens, the place kept is the
        // video's (what an end saves meanwhile).
        m_openedId.clear();
        SwitchDisplay(m_select, false);
        ShowLoading(true);
        return true;
    }
    OnReconnectTick();
    return true;
}

void Player::OnReconnectTick() {
    StopTimer(m_timerReconnect);
    // Still the video that broke off, and still to be played.
    const QString id = m_breakOff.id;
    if (id.isEmpty() || id != m_playingID || id != DataCenter::getInstance()->GetCurrentId())
        return;
    LogManager::GetInstance()->Msg(1, "reconnecting %s at %d s", id.toUtf8().constData(), m_breakOff.seconds);
    SwitchDisplay(m_select, true);
    ShowLoading(true);
}

int Player::ResumeTarget(bool reopen, int reopenPos, int total, int watch, bool watchEnd) {
    if (reopen && reopenPos > 0)
        return reopenPos;
    if (watchEnd || watch == total)
        return total > 10 ? 0 : -1;
    if (watch < 0)
        watch = 0;
    if (total - watch <= 9)
        watch = qMax(total - 10, 0);
    return total > 10 && watch > 0 ? watch : -1;
}

void Player::ApplyResume(const QString& id) {
    DataCenter* dc = DataCenter::getInstance();
    Media* media = Media::GetInstance();
    // Played to its end before its open was taken here (a clip shorter than
    // the window's wait): the end its session reported stays the file's,
    // and there is nothing to resume.
    if (media->GetState() == MEDIA_STATE_STOPPED && !media->StreamFailed()) {
        LogManager::GetInstance()->Msg(1, "%s ended before its open was taken", id.toUtf8().constData());
        m_breakOff = BreakOff();
        return;
    }
    int current = 0, total = 0;
    media->GetProgress(current, total);
    int watch = -1;
    bool watchEnd = false;
    dc->GetWatchTime(id, watch, watchEnd);
    // Without the stored position (its lookup failed) the file starts at
    // the beginning, and neither that start nor its saves replace it.
    const bool known = dc->IsWatchKnown(id);
    if (!known) {
        watch = -1;
        watchEnd = false;
    }
    const int reopenPos = ReopenPlace(id);
    const bool reopen = reopenPos > 0;
    m_breakOff = BreakOff();
    if (!reopen) {
        m_unknownStart = known ? QString() : id;
        m_unknownFloor = -1;
    }
    const int target = ResumeTarget(reopen, reopenPos, total, watch, watchEnd);
    if (target >= 0 && target == media->OpenStart()) {
        LogManager::GetInstance()->Msg(1, "resumed at %d s of %d by its open", target, total);
    } else if (target >= 0) {
        QString text;
        media->Seek(target, text);
        LogManager::GetInstance()->Msg(1, "resume at %d s of %d", target, total);
    }
    // From now on the node tells where this session is; only a real end of
    // the stream marks it watched to the end.
    if (!id.isEmpty() && known)
        dc->SetWatchTime(id, qMax(target, 0), false);
}

int Player::ReopenPlace(const QString& id) const {
    if (m_bReopen)
        return m_reopenPos > 0 ? m_reopenPos : -1;
    // A start after the file's session broke off goes on where it stopped.
    return m_breakOff.id == id && m_breakOff.seconds > 0 ? m_breakOff.seconds : -1;
}

void Player::PlaceReached(int& current, int& total) {
    Media* media = Media::GetInstance();
    media->GetProgress(current, total);
    const qint64 pending = media->GetSeek();
    if (pending >= 0)
        current = static_cast<int>(qMax<qint64>(pending - media->GetVideoFirstPos(), 0) / 1000);
}

bool Player::SessionAlive(const QString& id) const {
    if (id.isEmpty() || id != m_playingID)
        return false;
    if (m_timerOpen || OpenPending() || m_timerReconnect)
        return true;
    Media* media = Media::GetInstance();
    if (m_openedId != id || !media->GetOpenFlag() || media->GetItem() != id)
        return false;
    return !(media->GetState() == MEDIA_STATE_STOPPED && EndedNormally());
}

bool Player::BrokeOffAt(const QString& id, int& seconds, int& total) const {
    if (id.isEmpty() || m_breakOff.id != id || m_breakOff.seconds < 0)
        return false;
    seconds = m_breakOff.seconds;
    total = m_breakOff.total;
    return true;
}

int Player::SaveFloor(const QString& id) const {
    if (id.isEmpty() || id != m_unknownStart)
        return CBottomBar::kNoFloor;
    return m_unknownFloor >= 0 ? m_unknownFloor : CBottomBar::kUnknownFloor;
}

void Player::TakeLateWatch() {
    const QString id = m_unknownStart;
    DataCenter* dc = DataCenter::getInstance();
    if (id.isEmpty() || m_unknownFloor >= 0 || !dc->IsWatchKnown(id))
        return;
    // The length of the file's own session, or of the one that broke off.
    int current = 0, total = 0;
    if (Media::GetInstance()->GetItem() == id)
        Media::GetInstance()->GetProgress(current, total);
    else if (!BrokeOffAt(id, current, total))
        return;
    int stored = -1;
    bool end = false;
    dc->GetWatchTime(id, stored, end);
    m_unknownFloor = total > 0 ? qMax(ResumeTarget(false, 0, total, stored, end), 0) : qMax(stored, 0);
    dc->SetWatchTime(id, m_unknownFloor, false);
    LogManager::GetInstance()->Msg(1, "stored position of %s known late: %d s (end %d), saves from %d s",
                                   id.toUtf8().constData(), stored, end ? 1 : 0, m_unknownFloor);
}

void Player::PositionSaved(const QString& id) {
    if (id == m_unknownStart)
        m_unknownStart.clear();
}

bool Player::EndedNormally() const {
    int watch = -1;
    bool watchEnd = false;
    DataCenter::getInstance()->GetWatchTime(m_openedId, watch, watchEnd);
    return watchEnd;
}

void Player::Housekeeping() {
    ThreadManager::GetInstance()->CleanThread();
    TakeLateWatch();
    GoOnAfterBreak(false);
    DataCenter* dc = DataCenter::getInstance();
    LogManager::GetInstance()->Msg(3, "buffered %lld ms, queues %d packets, %d video, %d audio frames",
                                   static_cast<long long>(dc->GetBufferTime()), InputPacketQueue::GetInstance()->Size(),
                                   OutVideoFrameQueue::GetInstance()->Size(), OutAudioFrameQueue::GetInstance()->Size());
}

void Player::GoOnAfterBreak(bool failedOnly) {
    DataCenter* dc = DataCenter::getInstance();
    Media* media = Media::GetInstance();
    if (failedOnly && !media->StreamFailed())
        return;
    int current = 0, total = 0;
    PlaceReached(current, total);
    const bool stopped = media->GetState() == MEDIA_STATE_STOPPED;
    const bool brokeOff = stopped && BrokeOffShort(current, total);
    // Only the current file's own session is reopened, never one that
    // played to its end, and not while an open is under way.
    const bool ownSession = !m_openedId.isEmpty() && m_openedId == m_playingID && m_openedId == dc->GetCurrentId() &&
                            media->GetItem() == m_openedId && !m_timerOpen && !m_timerOpenSucceed &&
                            !m_timerReconnect && !EndedNormally();
    // A stream that broke off with no length to go on to (a live transcode
    // stalled or reset), or whose host gives no more, is given up.
    if (stopped && ownSession && media->StreamFailed() && (media->InputGaveOut() || total < 0)) {
        GiveUpBrokenOff(m_openedId, current, total);
    } else if (brokeOff && ownSession) {
        // Kept until a session of the file opens again: a start after a
        // failed reopen goes on from here too.
        m_breakOff = BreakOff{m_openedId, current, total};
        const int dueMs = media->ReopenDueInMs();
        if (dueMs > 0) {
            if (!failedOnly)
                LogManager::GetInstance()->Msg(1, "reconnecting at %d s in %d ms", current, dueMs);
        } else if (CUtility::IsPlayConnected()) {
            dc->SetLastError(PLAY_ERROR_NONE, QString());
            PlaceReached(current, total);
            if (BrokeOffShort(current, total)) {
                LogManager::GetInstance()->Msg(1, "reconnecting at %d s", current);
                SwitchDisplay(m_select, true);
                ShowLoading(true);
                ShowPlayTip(QStringLiteral("网络连接中断，正在重新连接"), false);
            }
        } else {
            dc->SetLastError(PLAY_ERROR_NETWORK, QStringLiteral("网络异常"));
        }
    }
}

bool Player::BrokeOffShort(int current, int total) {
    if (current > 0 && current < total)
        return true;
    // A session that failed in its first second, or in a clip shorter than
    // a second (its length 0 s), broke off short of its end as well.
    return current == 0 && total >= 0 && Media::GetInstance()->StreamFailed();
}

void Player::GiveUpBrokenOff(const QString& id, int current, int total) {
    if (m_gaveOut == id)
        return;
    m_gaveOut = id;
    Media* media = Media::GetInstance();
    if (media->GetItem() == id)
        media->SetInputGaveOut(true);
    // The host gives no more of the file, or no more can be asked of it
    // (the network has given no answer for too long): the place reached is
    // kept as a place (the file holds more than arrived), and the user is
    // told the network failed. A start of the file goes on from there.
    if (current > 0 && current < total)
        m_breakOff = BreakOff{id, current, total};
    LogManager::GetInstance()->Msg(3, "%s broke off at %d s of %d with no way on", id.toUtf8().constData(), current,
                                   total);
    m_bottomBar->SaveWatchPosition(id);
    DataCenter::getInstance()->SetLastError(PLAY_ERROR_NETWORK, QStringLiteral("网络异常"));
}

void Player::StopCloudOpen() {
    StopTimer(m_timerOpen);
    DropOpen();
    m_retryOpen = 0;
    m_renewing = false;
    ThreadManager* tm = ThreadManager::GetInstance();
    if (tm->QuitExistThread(THREAD_OPEN, 0, kOpenQuitTicks))
        LogManager::GetInstance()->Msg(1, "cloud open stopped for a local file");
}
