#include "cuthistory.h"

void CutHistory::Forget() {
    m_item.clear();
    m_reachUs = INT64_MIN;
    m_stuck = 0;
    m_givenOut = false;
}

void CutHistory::Opened(const QString& item) {
    if (m_givenOut)
        Forget();
    m_session = item;
    m_reopening = !item.isEmpty() && item == m_item;
    m_counted = false;
    m_sessionCut = false;
}

CutHistory::Verdict CutHistory::Cut(qint64 reachUs) {
    m_sessionCut = true;
    if (m_session.isEmpty())
        return Verdict::Resume;
    if (m_item != m_session) {
        // The first cut of this file: nothing to compare with yet.
        Forget();
        m_item = m_session;
        m_reachUs = reachUs;
    } else if (m_reopening && !m_counted) {
        m_counted = true;
        qint64 further = 0;
        const bool gotFurther = reachUs != INT64_MIN &&
                                (m_reachUs == INT64_MIN || __builtin_sub_overflow(reachUs, m_reachUs, &further) ||
                                 further > kFurtherUs);
        m_stuck = gotFurther ? 0 : m_stuck + 1;
    }
    // The next reopening is measured against this cut, the place it
    // resumes from.
    if (reachUs != INT64_MIN)
        m_reachUs = reachUs;
    if (m_stuck >= kStuckReopenings)
        m_givenOut = true;
    return m_givenOut ? Verdict::GivesOut : Verdict::Resume;
}

void CutHistory::Ended() {
    if (!m_session.isEmpty() && m_session == m_item)
        Forget();
}

int CutHistory::PauseMs() const {
    if (!m_sessionCut || m_session.isEmpty() || m_session != m_item)
        return 0;
    return kFirstPauseMs << qBound(0, m_stuck, kStuckReopenings - 1);
}
