// Media: the I/O watchdog (FFmpeg's interrupt callback) and the age of the
// play URL.
#include "httpsonly.h"
#include "log.h"
#include "media.h"
#include "mediastate.h"
#include "sync.h"

#include <QDateTime>

qint64 Media::GetPlayTime() {
    Sync lock(&m_mutexProgress);
    return m_playTime;
}

void Media::SetRunner(const Runner& runner) {
    Sync lock(&m_mutexRunner);
    m_runner = runner;
}

Runner Media::GetRunner() {
    Sync lock(&m_mutexRunner);
    return m_runner;
}

void Media::ArmRunner(int behavior) {
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    Sync lock(&m_mutexRunner);
    if (m_runner.behavior == RUNNER_IDLE)
        return;
    m_runner.behavior = behavior;
    m_runner.time = now;
}

void Media::SetIoTimeout(int seconds) {
    m_ioTimeout = seconds > 0 ? seconds : 0;
}

void Media::SetUrlLifetime(int seconds) {
    m_urlLifetime = seconds > 0 ? seconds : 0;
}

int Media::Interrupt() {
    // An https transfer about to follow its host to plain http is stopped
    // before it sends a byte there.
    if (HttpsOnly::Stops())
        return 1;
    if (m_closing.load() || Cancelled()) {
        LogManager::GetInstance()->Msg(1, "receive quit flag");
        return 1;
    }
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    const int lifetime = m_urlLifetime.load();
    if (m_isUrl.load() && lifetime > 0) {
        const qint64 played = GetPlayTime();
        if (played != 0 && now - played > lifetime) {
            LogManager::GetInstance()->Msg(3, "play url will time out : %lld", static_cast<long long>(now - played));
            SetState(MEDIA_STATE_STOPPED);
            return 1;
        }
    }
    const int limit = m_ioTimeout.load();
    const bool seeking = GetState() == MEDIA_STATE_SEEKING;
    bool fired = false;
    int behavior = RUNNER_IDLE;
    qint64 since = 0;
    {
        Sync lock(&m_mutexRunner);
        if (m_runner.behavior == RUNNER_IDLE)
            return 0;
        // A read still waiting for a stalled host when a seek is asked for
        // gives way to it: the seek reads from its own place, and what the
        // read waited for is dropped anyway. The abort stays in the input's
        // I/O context until the seek forgets it
        // (CDemuxThread::ForgetEarlierReads).
        if (m_runner.behavior == RUNNER_READ && seeking)
            return 1;
        if (limit == 0)
            return 0;
        fired = now - m_runner.time > limit;
        m_runner.error = fired ? 1 : 0;
        behavior = m_runner.behavior;
        since = m_runner.time;
    }
    if (!fired)
        return 0;
    LogManager::GetInstance()->Msg(3, "net stream time out : %d", behavior);
    // Before the session stops: whoever sees it stopped sees whether it
    // gave out. A seek's reads (an index at the file's end) count as the
    // session's reads do.
    if (behavior == RUNNER_READ || behavior == RUNNER_SEEK)
        CountCutRead(since);
    if (behavior != RUNNER_OPEN)
        SetStreamFailed();
    SetState(MEDIA_STATE_STOPPED);
    return 1;
}

bool Media::CheckUrlTimeOut() {
    const int lifetime = m_urlLifetime.load();
    const qint64 played = GetPlayTime();
    const qint64 age = played ? QDateTime::currentSecsSinceEpoch() - played : 0;
    if (!m_isUrl.load() || lifetime == 0 || played == 0 || age <= lifetime) {
        LogManager::GetInstance()->Msg(1, "url age:%lld", static_cast<long long>(age));
        return false;
    }
    LogManager::GetInstance()->Msg(3, "CheckUrlTimeOut ----- url is time out");
    SetState(MEDIA_STATE_STOPPED);
    int current = 0, total = 0;
    GetProgress(current, total);
    if (total - current > 3)
        LogManager::GetInstance()->Msg(3, "url timed out %d s before the end", total - current);
    return true;
}
