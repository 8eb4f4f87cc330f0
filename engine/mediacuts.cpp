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
    m_openedAfterCut = !item.isEmpty() && item == m_cut.item;
    m_cutByte = m_openedAfterCut ? m_cut.byte : INT64_MAX;
    m_cutCounted = false;
    m_sessionCut = false;
}

void Media::NoteReach(qint64 byte) {
    if (byte <= m_cutByte.load())
        return;
    Sync lock(&m_mutexItem);
    if (m_item.isEmpty() || m_cut.item != m_item || byte <= m_cut.byte)
        return;
    LogManager::GetInstance()->Msg(1, "[Media]read past byte %lld where the file was cut: forgotten",
                                   static_cast<long long>(m_cut.byte));
    m_cut = LastCut();
    m_cutByte = INT64_MAX;
}

Media::CutVerdict Media::CutAt(qint64 byte, qint64 began) {
    Sync lock(&m_mutexItem);
    m_sessionCut = true;
    // A session that names no file (a local file) is never counted.
    if (m_item.isEmpty())
        return CutVerdict::Resume;
    // Nothing brought from a byte past the last cut (a resume's seek past
    // the place where the host stops): no new place, the host still gives
    // nothing past that cut.
    if (byte == began && m_cut.item == m_item && m_cut.byte >= 0 && byte > m_cut.byte)
        byte = m_cut.byte;
    if (m_cut.item == m_item && m_cut.byte == byte) {
        // Once for each session of the file opened after a cut: the
        // transfers its seeks made do not count again.
        if (m_openedAfterCut && !m_cutCounted) {
            ++m_cut.reopenings;
            m_cutCounted = true;
        }
    } else {
        m_cut = LastCut{m_item, byte, 0};
        m_cutByte = byte;
        // The reopening that came here came to a new place: it counts for
        // the last cut it met, not for this one.
        m_cutCounted = true;
    }
    LogManager::GetInstance()->Msg(1, "[Media]cut at byte %lld, reached there on %d reopening(s)",
                                   static_cast<long long>(byte), m_cut.reopenings);
    return m_cut.reopenings >= kCutReopenings ? CutVerdict::GivesOut : CutVerdict::Resume;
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
