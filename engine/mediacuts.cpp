// Media: what a session's ends short of its length tell of the file, kept
// across sessions: a playlist's clean end short of its length, and the
// byte where a transfer of the file was cut.
#include "media.h"

#include "log.h"
#include "sync.h"

#include <QElapsedTimer>

namespace {
// Packets of a session reopened at a place may start a little before it
// (at a key frame) and end a little past where the last one stopped.
constexpr qint64 kSameEndUs = 1000000;
// The pause before the first reopening after a cut; it doubles with each
// reopening the same byte came on.
constexpr int kFirstReopenPauseMs = 1000;

qint64 MonotonicMs() {
    static const QElapsedTimer s_clock = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    return s_clock.elapsed();
}
}   // namespace

bool Media::RepeatsShortEnd(qint64 reachUs, bool afterSeek) {
    Sync lock(&m_mutexItem);
    qint64 past = 0;   // how far this end lies past the last one
    const bool near = !__builtin_sub_overflow(reachUs, m_shortEndUs, &past) && past <= kSameEndUs;
    const bool repeated = afterSeek && !m_item.isEmpty() && m_item == m_shortEndItem && near;
    m_shortEndItem = m_item;
    m_shortEndUs = reachUs;
    return repeated;
}

void Media::NoteOpenedItem(const QString& item) {
    Sync lock(&m_mutexItem);
    if (m_cut.givenOut)
        m_cut = LastCut();
    m_openedAfterCut = !item.isEmpty() && item == m_cut.item;
    m_cutByte = m_openedAfterCut ? m_cut.byte : INT64_MAX;
    m_cutCounted = false;
    m_sessionCut = false;
}

void Media::NoteReach(qint64 byte) {
    if (byte <= m_cutByte.load())
        return;
    Sync lock(&m_mutexItem);
    if (m_item.isEmpty() || m_cut.item != m_item || m_cut.byte < 0 || byte <= m_cut.byte)
        return;
    LogManager::GetInstance()->Msg(1, "[Media]read past byte %lld where the file was cut: forgotten",
                                   static_cast<long long>(m_cut.byte));
    m_cut.byte = -1;
    m_cut.reopenings = 0;
    m_cutByte = INT64_MAX;
}

void Media::ForgetCut() {
    Sync lock(&m_mutexItem);
    if (m_item.isEmpty() || m_cut.item != m_item)
        return;
    m_cut = LastCut();
    m_cutByte = INT64_MAX;
}

Media::CutVerdict Media::CutAt(qint64 byte, bool empty, qint64 reachUs) {
    Sync lock(&m_mutexItem);
    m_sessionCut = true;
    // A session that names no file (a local file) is never counted.
    if (m_item.isEmpty())
        return CutVerdict::Resume;
    const bool sameFile = m_cut.item == m_item;
    const bool samePlace = sameFile && m_cut.byte >= 0 && (byte == m_cut.byte || (empty && byte >= m_cut.byte));
    // Once for each session of the file opened after a cut: the transfers
    // its seeks made do not count again.
    const bool counts = sameFile && m_openedAfterCut && !m_cutCounted;
    if (counts) {
        m_cutCounted = true;
        qint64 further = 0;
        const bool gotFurther = m_cut.reachUs == INT64_MIN || reachUs == INT64_MIN ||
                                __builtin_sub_overflow(reachUs, m_cut.reachUs, &further) || further > kSameEndUs;
        m_cut.stuck = gotFurther ? 0 : m_cut.stuck + 1;
        m_cut.reachUs = reachUs;
    }
    if (samePlace) {
        if (counts)
            ++m_cut.reopenings;
    } else {
        const int stuck = sameFile ? m_cut.stuck : 0;
        const qint64 reach = sameFile && m_cut.reachUs != INT64_MIN ? m_cut.reachUs : reachUs;
        m_cut = LastCut{m_item, byte, 0, reach, stuck};
        m_cutByte = byte;
        // The session's reopening, if it was one, is counted above.
        m_cutCounted = true;
    }
    LogManager::GetInstance()->Msg(1, "[Media]cut at byte %lld%s, reached there on %d reopening(s), %d in a row "
                                      "no further",
                                   static_cast<long long>(byte), empty ? " bringing nothing" : "",
                                   m_cut.reopenings, m_cut.stuck);
    if (m_cut.reopenings < kCutReopenings && m_cut.stuck < kStuckReopenings)
        return CutVerdict::Resume;
    // Given out, the file is not opened again but by the user's own choice,
    // which starts the count afresh (NoteOpenedItem); this session's
    // further cuts give out as well.
    m_cut.givenOut = true;
    return CutVerdict::GivesOut;
}

void Media::SetStreamFailed() {
    m_failedAtMs = MonotonicMs();
    m_streamFailed = true;
}

int Media::ReopenDueInMs() {
    int pauseMs = 0;
    {
        Sync lock(&m_mutexItem);
        if (m_sessionCut && !m_item.isEmpty() && m_cut.item == m_item)
            pauseMs = kFirstReopenPauseMs << qBound(0, m_cut.reopenings, kCutReopenings - 1);
    }
    if (!m_streamFailed.load() || pauseMs == 0)
        return 0;
    const qint64 left = m_failedAtMs.load() + pauseMs - MonotonicMs();
    return left > 0 ? static_cast<int>(left) : 0;
}
