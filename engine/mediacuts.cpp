// Media: what a session's ends short of its length tell of the file, kept
// across sessions: a playlist's clean end short of its length, and how far
// the media was read where transfers of the file were cut (CutHistory).
#include "media.h"

#include "log.h"
#include "sync.h"
#include "transferend.h"
#include "transferinput.h"

#include <QElapsedTimer>

namespace {
// Packets of a session reopened at a place may start a little before it
// (at a key frame) and end a little past where the last one stopped.
constexpr qint64 kSameEndUs = 1000000;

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

void Media::ForgetCut() {
    Sync lock(&m_mutexItem);
    m_cuts.Ended();
}

void Media::ForgetCuts() {
    Sync lock(&m_mutexItem);
    m_cuts.Clear();
    m_outageOpenItem.clear();
}

void Media::SetOutageWindow(int ms) {
    Sync lock(&m_mutexItem);
    m_cuts.SetOutageWindow(ms);
}

Media::CutVerdict Media::CutAt(qint64 byte, qint64 reachUs, bool unanswered) {
    Sync lock(&m_mutexItem);
    const CutVerdict verdict = m_cuts.Cut(reachUs, unanswered, MonotonicMs(), m_sessionReachUs.load());
    LogManager::GetInstance()->Msg(1, "[Media]cut at byte %lld%s, media read to %lld ms; %d reopening(s) in a row no "
                                      "further%s",
                                   static_cast<long long>(byte), unanswered ? " with no answer from the network" : "",
                                   static_cast<long long>(reachUs == INT64_MIN ? -1 : reachUs / 1000), m_cuts.Stuck(),
                                   m_cuts.InOutage() ? ", in an outage" : "");
    return verdict;
}

void Media::CountCutRead(qint64 since) {
    // Called inside the read, on the thread that reads the input.
    const qint64 reachUs = m_inputReachUs.load();
    const long long byte = TransferEnd::Reached(m_fc);
    // A seek whose request has waited for its answer all along got none; one
    // that asked its host again and again (a search of the file, its
    // answers coming) did.
    const qint64 asking = TransferInput::AskingSince(m_fc);
    const bool unanswered = asking >= 0 && asking <= since + 1;
    // The watchdog fires on every blocking step left of the read: the
    // session gives out once.
    if (CutAt(byte, reachUs, unanswered) != CutVerdict::GivesOut || InputGaveOut())
        return;
    LogManager::GetInstance()->Msg(3, "[warning]input read cut at byte %lld (%lld ms) on reopenings that get no "
                                      "further: its host gives no more",
                                   byte, static_cast<long long>(reachUs == INT64_MIN ? -1 : reachUs / 1000));
    SetInputGaveOut(true);
}

void Media::SetStreamFailed() {
    const qint64 now = MonotonicMs();
    {
        Sync lock(&m_mutexItem);
        m_cuts.Stopped(m_inputReachUs.load(), now);
    }
    m_failedAtMs = now;
    m_streamFailed = true;
}

void Media::OpenFailed(bool firstOpenToo) {
    Sync lock(&m_mutexItem);
    const qint64 now = MonotonicMs();
    m_cuts.OpenUnanswered(now, firstOpenToo);
    if (!m_cuts.InOutage())
        return;
    m_outageOpenItem = m_item;
    m_outageOpenAtMs = now;
    LogManager::GetInstance()->Msg(3, "[Media]reopening got no answer from the network: an outage, reopened in %d ms%s",
                                   m_cuts.PauseMs(), m_cuts.GivesOut() ? " (outlasted its window: given up)" : "");
}

bool Media::GaveOutInOutage() {
    Sync lock(&m_mutexItem);
    return InputGaveOut() && m_cuts.InOutage() && m_cuts.GivesOut();
}

bool Media::OpenOutage(const QString& item, bool& givesOut, int& dueMs) {
    Sync lock(&m_mutexItem);
    if (item.isEmpty() || item != m_outageOpenItem || !m_cuts.InOutage())
        return false;
    givesOut = m_cuts.GivesOut();
    const qint64 left = m_outageOpenAtMs + m_cuts.PauseMs() - MonotonicMs();
    dueMs = left > 0 ? static_cast<int>(left) : 0;
    return true;
}

int Media::ReopenDueInMs() {
    int pauseMs = 0;
    {
        Sync lock(&m_mutexItem);
        pauseMs = m_cuts.PauseMs();
    }
    if (!m_streamFailed.load() || pauseMs == 0)
        return 0;
    const qint64 left = m_failedAtMs.load() + pauseMs - MonotonicMs();
    return left > 0 ? static_cast<int>(left) : 0;
}
