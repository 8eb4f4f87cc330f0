#include "cuthistory.h"

void CutHistory::Forget() {
    m_item.clear();
    m_reachUs = INT64_MIN;
    m_stuck = 0;
    m_givenOut = false;
    m_stoppedMs = kNever;
    EndOutage();
}

void CutHistory::Clear() {
    Forget();
    m_session.clear();
    m_reopening = false;
    m_counted = false;
    m_sessionCut = false;
}

void CutHistory::EndOutage() {
    m_outageSinceMs = kNever;
    m_unanswered = 0;
}

bool CutHistory::Further(qint64 reachUs) const {
    qint64 further = 0;
    return reachUs != INT64_MIN &&
           (m_reachUs == INT64_MIN || __builtin_sub_overflow(reachUs, m_reachUs, &further) || further > kFurtherUs);
}

void CutHistory::Opened(const QString& item) {
    if (m_givenOut)
        Forget();
    m_session = item;
    m_reopening = !item.isEmpty() && item == m_item;
    m_counted = false;
    m_sessionCut = false;
}

CutHistory::Verdict CutHistory::Cut(qint64 reachUs, bool unanswered, qint64 nowMs, qint64 readUs) {
    m_sessionCut = true;
    if (m_session.isEmpty())
        return Verdict::Resume;
    if (m_item != m_session) {
        // The first cut of this file: nothing to compare with yet.
        Forget();
        m_item = m_session;
        m_reachUs = reachUs;
        return Verdict::Resume;
    }
    if (unanswered) {
        // A session that read the media further than the file's last cut
        // played on: the outage it came from, if any, is over, and this cut
        // (a seek, a read the network left unanswered) is a stall of its
        // own, the next outage timed from here; so it is when the session
        // played on and the user then sought back before that cut.
        if (Further(reachUs) || Further(readUs)) {
            EndOutage();
            m_stuck = 0;
            m_reachUs = reachUs;
            m_stoppedMs = nowMs;
        }
        // Otherwise nothing came of it: measured against neither the host
        // nor the place.
        if (m_reopening && !m_counted) {
            m_counted = true;
            OutageFailed(nowMs);
        }
        return m_givenOut ? Verdict::GivesOut : Verdict::Resume;
    }
    // The host answered: whatever came of it, the network is there.
    EndOutage();
    if (m_reopening && !m_counted) {
        m_counted = true;
        m_stuck = Further(reachUs) ? 0 : m_stuck + 1;
    }
    // The next reopening is measured against this cut, the place it
    // resumes from.
    if (reachUs != INT64_MIN)
        m_reachUs = reachUs;
    if (m_stuck >= kStuckReopenings)
        m_givenOut = true;
    return m_givenOut ? Verdict::GivesOut : Verdict::Resume;
}

CutHistory::Verdict CutHistory::OpenUnanswered(qint64 nowMs, bool firstOpenToo) {
    if (!m_reopening && firstOpenToo && !m_session.isEmpty()) {
        // Followed from here as a file that was cut before it began.
        Forget();
        m_item = m_session;
        m_reopening = true;
    }
    if (m_reopening && !m_counted) {
        m_counted = true;
        OutageFailed(nowMs);
    }
    return m_givenOut ? Verdict::GivesOut : Verdict::Resume;
}

void CutHistory::OutageFailed(qint64 nowMs) {
    if (m_outageSinceMs == kNever)
        m_outageSinceMs = m_stoppedMs != kNever ? m_stoppedMs : nowMs;
    ++m_unanswered;
    qint64 lasted = 0;
    if (!__builtin_sub_overflow(nowMs, m_outageSinceMs, &lasted) && lasted >= m_windowMs)
        m_givenOut = true;
}

void CutHistory::Stopped(qint64 reachUs, qint64 nowMs) {
    if (m_session.isEmpty() || m_session != m_item)
        return;
    // A session that got further than the file's last cut: the network
    // that failed it came back, and this is a stall of its own.
    if (InOutage() && Further(reachUs))
        EndOutage();
    if (!InOutage())
        m_stoppedMs = nowMs;
}

void CutHistory::Ended() {
    if (!m_session.isEmpty() && m_session == m_item)
        Forget();
}

bool CutHistory::InOutage() const {
    return m_unanswered > 0 && !m_session.isEmpty() && m_session == m_item;
}

int CutHistory::PauseMs() const {
    if (m_session.isEmpty() || m_session != m_item)
        return 0;
    if (m_unanswered > 0)
        return qMin(kFirstPauseMs << qMin(m_unanswered, 4), kMaxOutagePauseMs);
    if (!m_sessionCut)
        return 0;
    return kFirstPauseMs << qBound(0, m_stuck, kStuckReopenings - 1);
}
