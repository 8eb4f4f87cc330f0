// Player: the open of the selected URL through the media-open thread, the
// resume position after it, and the 5-s housekeeping that reopens a stream
// that broke off.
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
    // The session names its file: its end reports and moves on from it.
    if (!tm->CreateThread(THREAD_OPEN, CMediaThread::Tag(m_selUrl, m_playingID)))
        LogManager::GetInstance()->Msg(3, "media-open thread refused");
    StopTimer(m_timerOpen);
    RestartTimer(m_timerOpenSucceed, 100);
    const QString id = DataCenter::getInstance()->GetCurrentId();
    if (!id.isEmpty())
        m_siderBar->SelecItem(id);
}

void Player::OnOpenFinishedTick() {
    if (!ThreadManager::GetInstance()->IsFinished(THREAD_OPEN))
        return;
    if (g_W > 0 && g_H > 0) {
        m_bottomBar->SetDisplayType(m_mapVideoType.value(m_select), m_mapVideoType);
        ApplyResume();
        m_openedId = m_playingID;
        m_W = g_W;
        m_H = g_H;
        ArrangeControls();
        m_videoWnd->Init(g_W, g_H);
    } else {
        m_W = m_H = 0;
        m_openedId.clear();
        if (g_error < 0)
            ShowPlayTip(QStringLiteral("媒体打开失败"), true);
    }
    m_bottomBar->RefreshStatus(false);
    ShowLoading(false);
    StopTimer(m_timerOpenSucceed);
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

void Player::ApplyResume() {
    DataCenter* dc = DataCenter::getInstance();
    Media* media = Media::GetInstance();
    int current = 0, total = 0;
    media->GetProgress(current, total);
    int watch = 0;
    bool watchEnd = false;
    dc->GetWatchTime(m_playingID, watch, watchEnd);
    const int target = ResumeTarget(m_bReopen, m_reopenPos, total, watch, watchEnd);
    if (target >= 0) {
        QString text;
        media->Seek(target, text);
        LogManager::GetInstance()->Msg(1, "resume at %d s of %d", target, total);
    }
    // From now on the node tells where this session is; only a real end of
    // the stream marks it watched to the end.
    if (!m_playingID.isEmpty())
        dc->SetWatchTime(m_playingID, qMax(target, 0), false);
}

bool Player::EndedNormally() const {
    int watch = -1;
    bool watchEnd = false;
    DataCenter::getInstance()->GetWatchTime(m_openedId, watch, watchEnd);
    return watchEnd;
}

void Player::Housekeeping() {
    ThreadManager::GetInstance()->CleanThread();
    DataCenter* dc = DataCenter::getInstance();
    Media* media = Media::GetInstance();
    int current = 0, total = 0;
    media->GetProgress(current, total);
    const bool brokeOff = media->GetState() == MEDIA_STATE_STOPPED && current > 0 && current < total;
    // Only the current file's own session is reopened, never one that
    // played to its end, and not while an open is under way.
    if (brokeOff && !m_openedId.isEmpty() && m_openedId == m_playingID && m_openedId == dc->GetCurrentId() &&
        !m_timerOpen && !m_timerOpenSucceed && !EndedNormally()) {
        if (CUtility::IsPlayConnected()) {
            dc->SetLastError(PLAY_ERROR_NONE, QString());
            media->GetProgress(current, total);
            if (current > 0 && current < total) {
                LogManager::GetInstance()->Msg(1, "reconnecting at %d s", current);
                SwitchDisplay(m_select, true);
                ShowLoading(true);
            }
        } else {
            dc->SetLastError(PLAY_ERROR_NETWORK, QStringLiteral("网络异常"));
        }
    }
    LogManager::GetInstance()->Msg(3, "buffered %lld ms, queues %d packets, %d video, %d audio frames",
                                   static_cast<long long>(dc->GetBufferTime()), InputPacketQueue::GetInstance()->Size(),
                                   OutVideoFrameQueue::GetInstance()->Size(), OutAudioFrameQueue::GetInstance()->Size());
}

void Player::StopCloudOpen() {
    StopTimer(m_timerOpen);
    StopTimer(m_timerOpenSucceed);
    m_retryOpen = 0;
    m_renewing = false;
    ThreadManager* tm = ThreadManager::GetInstance();
    if (tm->QuitExistThread(THREAD_OPEN, 0, kOpenQuitTicks))
        LogManager::GetInstance()->Msg(1, "cloud open stopped for a local file");
}
