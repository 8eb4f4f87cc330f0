// What the sessions of a file got of its media where their transfers were
// cut, kept across the sessions the player opens again after a cut (its
// reopenings): whether the host still gives more of the file, and how long
// the player waits before it opens the file again.
//
// Progress is how far the media was read when a reopening's transfer was
// cut (or, where nothing came after a seek, the place sought): more than a
// second further than at the file's last cut is progress, whatever byte
// either was cut at. A reopening that gets no further counts toward giving
// up: a host that cuts every transfer at one byte, or a few bytes further
// each time, or that answers a byte range with nothing from there, gives no
// more of the file. A session counts once, at its first cut: the transfers
// its own seeks make later (the user's) add no reopening. After
// kStuckReopenings reopenings in a row that got no further, the session
// gives out; the file's count starts afresh only when it is opened again
// after that (the user's own choice). One file is followed at a time, the
// last one cut. Not locked: its owner guards it.
//
// A reopening the network gave no answer to (NoAnswer: its open, or the
// byte range it asked at its place) is no reopening that got no further:
// the network is out, not the host refusing. Such reopenings in a row are
// an outage, timed from the stall (where the session that was cut stopped):
// the pause before the next reopening doubles from 2 s to
// kMaxOutagePauseMs, and once one fails the outage window or more after the
// stall, the session gives out. A cut the host answered (the network is
// back, whatever the host does), or a session that read the media further
// than the file's last cut (a reopening that played on), ends the outage:
// the next one is timed afresh from its own stall, whatever began it (a
// read, a seek), its pauses starting again at 2 s.
// Times are milliseconds of a monotonic clock, given by the owner.
#pragma once

#include <QString>
#include <QtGlobal>

class CutHistory {
public:
    enum class Verdict { Resume, GivesOut };
    static constexpr int kStuckReopenings = 3;
    // Media read up to this much further than at the last cut (a reopening
    // starts at a key frame at or before the place reached) is no further.
    static constexpr qint64 kFurtherUs = 1000000;
    // The pause before the first reopening after a cut; it doubles with
    // each reopening in a row that got no further, or no answer.
    static constexpr int kFirstPauseMs = 1000;
    static constexpr int kMaxOutagePauseMs = 15000;
    static constexpr qint64 kOutageWindowMs = 120000;

    // A session of `item` opens; "" names no file (a local file), whose
    // cuts never count.
    void Opened(const QString& item);
    // A transfer of the open session was cut, its media read (or sought)
    // to `reachUs` (absolute microseconds; INT64_MIN: nothing).
    // `unanswered`: the network gave no answer to the request that began
    // the transfer, at `nowMs`. `readUs`: the furthest the session read the
    // media before (a seek of its own may have taken it back since).
    Verdict Cut(qint64 reachUs, bool unanswered = false, qint64 nowMs = 0, qint64 readUs = INT64_MIN);
    // The open of the session, a reopening after a cut of its file, got no
    // answer from the network at `nowMs`: the outage goes on, or gives out.
    // Resume as well for an open that is no such reopening (its failure is
    // no outage: InOutage stays false for it), unless `firstOpenToo`: then
    // the file's first open the network does not answer begins an outage.
    Verdict OpenUnanswered(qint64 nowMs, bool firstOpenToo = false);
    // The open session stopped short of its end at `nowMs`, its media read
    // to `reachUs` (INT64_MIN: nothing): the stall an outage is timed from.
    void Stopped(qint64 reachUs, qint64 nowMs);
    // The open session's input came to its real end: its file's cuts are
    // forgotten.
    void Ended();
    // Whether the open session's file is in an outage: reopenings of it in
    // a row got no answer.
    bool InOutage() const;
    // Whether the open session is a reopening after a cut of its file.
    bool Reopening() const { return m_reopening; }
    // How long after the open session stopped at a cut (or its open failed
    // in an outage) the file is opened again, in milliseconds: 1 s, then 2
    // and 4 s as reopenings in a row get no further; in an outage 2 s, then
    // doubling up to kMaxOutagePauseMs; 0 when the session was not cut.
    int PauseMs() const;
    // The reopenings in a row that got no further.
    int Stuck() const { return m_stuck; }
    // Whether the open session's file was given out (its host gives no
    // more, or its outage outlasted the window).
    bool GivesOut() const { return m_givenOut; }
    // How long an outage is waited out before the session gives out (a
    // test's shorter one); 0 or less: kOutageWindowMs. Kept by Clear.
    void SetOutageWindow(qint64 ms) { m_windowMs = ms > 0 ? ms : kOutageWindowMs; }
    // Forgets every file's cuts.
    void Clear();

private:
    static constexpr qint64 kNever = INT64_MIN;
    void Forget();
    // A reopening in a row got no answer.
    void OutageFailed(qint64 nowMs);
    void EndOutage();
    bool Further(qint64 reachUs) const;

    QString m_item;                  // the file of the last cut
    qint64 m_reachUs = INT64_MIN;    // how far its media was read at that cut
    int m_stuck = 0;
    bool m_givenOut = false;
    qint64 m_stoppedMs = kNever;     // where its last session stopped short
    qint64 m_outageSinceMs = kNever; // the stall its outage is timed from
    int m_unanswered = 0;            // reopenings in a row the network did not answer
    qint64 m_windowMs = kOutageWindowMs;
    QString m_session;               // the open session's file
    bool m_reopening = false;        // it was opened after a cut of its file
    bool m_counted = false;          // its first cut was counted
    bool m_sessionCut = false;
};
