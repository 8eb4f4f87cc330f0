// Media: state, seek requests, position, labels and clocks.
#include "engineglobals.h"
#include "inputpacketqueue.h"
#include "log.h"
#include "media.h"
#include "mediastate.h"
#include "sync.h"

// Holds the session's shared playback state, pending seek, shown position and stream clocks, each
// behind its own mutex so engine threads and window timers can read and write them. A seek is a
// request: Seek stores a target and bumps a request counter, the demux thread reads it with
// TakeSeek, and FinishSeek clears it only if no newer request came in the meantime. SetProgress
// feeds the position that GetProgress clamps to the duration and labels. SetInputRead and
// EndAtInputEnd track how far the input was read, which WaitsForInput compares with the position.
int Media::GetState() {
    Sync lock(&m_mutexState);
    return m_nState;
}

void Media::SetState(int state) {
    Sync lock(&m_mutexState);
    m_nState = state;
}

void Media::Pause() {
    SetState(MEDIA_STATE_PAUSED);
}

void Media::Resume() {
    SetState(MEDIA_STATE_PLAYING);
    InputPacketQueue::GetInstance()->WakeAll();
}

// Whole seconds split into hours, minutes and seconds, with hours not wrapped: 3725 gives
// "01:02:05".
QString Media::Clock(int s) {
    return QString::asprintf("%02d:%02d:%02d", s / 3600, s / 60 % 60, s % 60);
}

qint64 Media::Seek(qint64 sec, QString& progress) {
    qint64 pending;
    {
        Sync lock(&m_mutexSeek);
        // A negative second clears the pending target and leaves the label as passed; the state
        // still turns to seeking below.
        if (sec < 0) {
            m_seekPos = -1;
        } else {
            // For example, second 10 with a first video timestamp of 2000 ms gives a target of
            // 12000.
            const qint64 target = sec * 1000 + GetVideoFirstPos();   // one origin for both kinds
            // Asking again for the pending target keeps its request number, so the run already
            // handling it still finishes it.
            if (target == m_seekPos) {
                LogManager::GetInstance()->Msg(1, "seek position is same");
            } else {
                m_seekPos = target;
                // The counter lets FinishSeek tell whether the target it handled is still the
                // latest one.
                ++m_seekRequest;
                int total = 0;
                {
                    // The progress mutex is taken inside the seek mutex, so nothing may take them
                    // in the other order.
                    Sync p(&m_mutexProgress);
                    total = m_totalSeconds;
                }
                progress = Clock(static_cast<int>(sec)) + QStringLiteral(" / ") + Clock(total);
            }
        }
        SetState(MEDIA_STATE_SEEKING);
        pending = m_seekPos;
    }
    if (sec >= 0)
        InputPacketQueue::GetInstance()->WakeAll();   // a demux thread waiting for room takes it now
    return pending;
}

int Media::ChangeProgress(int delta) {
    int current = 0, total = 0;
    GetProgress(current, total);
    // While a seek is pending or the position is unknown, no new seek starts and the position is
    // returned unchanged.
    if (GetState() == MEDIA_STATE_SEEKING || current < 0)
        return current;
    SetState(MEDIA_STATE_PAUSED);
    // Clamped to the duration when one is known, then to zero: current 100, delta 30, total 120
    // gives 120; a delta of -200 gives 0.
    int target = current + delta;
    if (total >= 0 && target > total)
        target = total;
    if (target < 0)
        target = 0;
    QString label;
    Seek(target, label);
    return target;
}

qint64 Media::GetSeek() {
    Sync lock(&m_mutexSeek);
    return m_seekPos;
}

// The target stays pending here; only FinishSeek with the same request number clears it.
bool Media::TakeSeek(qint64& target, int& request) {
    Sync lock(&m_mutexSeek);
    if (m_seekPos < 0)
        return false;
    target = m_seekPos;
    request = m_seekRequest;
    return true;
}

void Media::FinishSeek(int request, bool play) {
    Sync lock(&m_mutexSeek);
    if (request != m_seekRequest)
        return;   // a newer request came while this one ran: it stays pending
    m_seekPos = -1;
    if (play)
        SetState(MEDIA_STATE_PLAYING);
}

// Target and serial are read under one lock, so a reader never sees one seek's target with another
// seek's serial.
void Media::GetExecutedSeek(qint64& target, int& serial) {
    Sync lock(&m_mutexSeek);
    target = m_executedSeek;
    serial = m_executedSerial;
}

void Media::SetExecutedSeek(qint64 target, int serial) {
    Sync lock(&m_mutexSeek);
    m_executedSeek = target;
    m_executedSerial = serial;
}

void Media::SetProgress(qint64 dts) {
    Sync lock(&m_mutexProgress);
    // A negative timestamp marks the position unknown, so ProgressLabel then returns an empty
    // label.
    if (dts < 0) {
        m_currentSeconds = m_currentMillSeconds = -1;
        return;
    }
    // A place past any time (timestamps that jump years ahead) is no place
    // reached: the last one stands, never a wrapped or absurd count shown
    // and saved.
    if (dts > PlayedSpan::kMaxLengthUs / 1000)
        return;
    // The timestamp is in milliseconds: 65432 stores 65432 ms and 65 seconds.
    m_currentMillSeconds = static_cast<int>(qMin<qint64>(dts, INT32_MAX));
    m_currentSeconds = static_cast<int>(dts / 1000);
}

QString Media::GetProgress(int& current, int& total) {
    // The state is read before the progress mutex is taken, so the state lock is never nested
    // inside it.
    const bool complete = Options().stoppedReportsComplete && GetState() == MEDIA_STATE_STOPPED;
    Sync lock(&m_mutexProgress);
    if (complete && m_totalSeconds >= 0)
        m_currentSeconds = m_totalSeconds;
    // Without a duration (total < 0) the position is shown on its own.
    if (m_totalSeconds >= 0 && m_currentSeconds > m_totalSeconds) {
        m_currentSeconds = m_totalSeconds;
        LogManager::GetInstance()->Msg(0, "current > total");
    }
    current = m_currentSeconds;
    total = m_totalSeconds;
    return ProgressLabel(current, total);
}

QString Media::ProgressLabel(int current, int total) {
    if (current < 0)
        return QString();
    if (total < 0)
        return Clock(current);
    return Clock(current) + QStringLiteral(" / ") + Clock(total);
}

void Media::GetProgressByMillSecond(int& currentMs) {
    Sync lock(&m_mutexProgress);
    // Under the clamp the raw milliseconds are returned, which may pass the total by less than a
    // second: total 90 s with 90500 ms returns 90500.
    if (m_totalSeconds >= 0 && m_currentSeconds > m_totalSeconds)
        currentMs = m_totalSeconds * 1000;
    else
        currentMs = m_currentMillSeconds;
}

// Only builds a label and converts to milliseconds; nothing is stored. Second 75 of 120 gives
// "00:01:15 / 00:02:00" and 75000.
qint64 Media::SetProgress(qint64 sec, QString& progress) {
    int total = 0;
    {
        Sync lock(&m_mutexProgress);
        total = m_totalSeconds;
    }
    progress = total < 0 ? Clock(static_cast<int>(sec))
                         : Clock(static_cast<int>(sec)) + QStringLiteral(" / ") + Clock(total);
    return sec * 1000;
}

void Media::SetVideoCurPos(qint64 pos) {
    Sync lock(&m_mutexVideoPos);
    m_curVideoPts = pos;
}

qint64 Media::GetVideoCurPos() {
    Sync lock(&m_mutexVideoPos);
    return m_curVideoPts;
}

qint64 Media::GetVideoFirstPos() {
    Sync lock(&m_mutexVideoPos);
    return m_firstVideoPts;
}

void Media::SetAudioCurPos(qint64 pos) {
    Sync lock(&m_mutexAudioPos);
    m_curAudioPts = pos;
}

qint64 Media::GetAudioCurPos() {
    Sync lock(&m_mutexAudioPos);
    return m_curAudioPts;
}

qint64 Media::GetAudioFirstPos() {
    Sync lock(&m_mutexAudioPos);
    return m_firstAudioPts;
}

void Media::SetProgressBy(int by) {
    Sync lock(&m_mutexProgressBy);
    m_progress_by = by;
}

int Media::GetProgressBy() {
    Sync lock(&m_mutexProgressBy);
    return m_progress_by;
}

PlayedSpan Media::Played() {
    Sync lock(&m_mutexProgress);
    return m_span;
}

void Media::EndAtInputEnd() {
    const qint64 endUs = m_inputEndsUs.load();
    // INT64_MIN means no input end is known yet.
    if (endUs == INT64_MIN)
        return;
    Sync lock(&m_mutexProgress);
    const PlayedSpan span = m_span.EndingAt(endUs);
    // Nothing changes or is logged when the end leaves the length as it was.
    if (span.lengthUs == m_span.lengthUs)
        return;
    LogManager::GetInstance()->Msg(3, "[Media]the input ends at %lld ms: length %lld ms, not %lld ms",
                                   static_cast<long long>(endUs / 1000), static_cast<long long>(span.lengthUs / 1000),
                                   static_cast<long long>(m_span.lengthUs / 1000));
    m_span = span;
    m_totalSeconds = m_span.Seconds();
}

void Media::SetInputRead(qint64 reachUs, bool ended) {
    m_inputReachUs = reachUs;
    // The session's reach only grows, and INT64_MIN (nothing read) never raises it; CutAt reads
    // it.
    if (reachUs != INT64_MIN && reachUs > m_sessionReachUs.load())
        m_sessionReachUs = reachUs;
    m_inputEnded = ended;
}

bool Media::WaitsForInput() {
    if (m_inputEnded.load() || GetState() != MEDIA_STATE_PLAYING)
        return false;
    const qint64 reachUs = m_inputReachUs.load();
    if (reachUs == INT64_MIN)
        return true;   // nothing read since the open or the seek
    int positionMs = 0;
    GetProgressByMillSecond(positionMs);
    // True when less than kInputAheadMs has been read ahead: a reach of 15000000 us, first
    // timestamp 2000 ms and position 10000 ms leave 3000 ms ahead.
    return reachUs / 1000 - GetVideoFirstPos() - positionMs < kInputAheadMs;
}
