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
    // each reopening in a row that got no further.
    static constexpr int kFirstPauseMs = 1000;

    // A session of `item` opens; "" names no file (a local file), whose
    // cuts never count.
    void Opened(const QString& item);
    // A transfer of the open session was cut, its media read (or sought)
    // to `reachUs` (absolute microseconds; INT64_MIN: nothing).
    Verdict Cut(qint64 reachUs);
    // The open session's input came to its real end: its file's cuts are
    // forgotten.
    void Ended();
    // How long after the open session stopped at a cut the file is opened
    // again, in milliseconds: 1 s, then 2 and 4 s as reopenings in a row
    // get no further; 0 when the session was not cut.
    int PauseMs() const;
    // The reopenings in a row that got no further.
    int Stuck() const { return m_stuck; }

private:
    void Forget();

    QString m_item;                  // the file of the last cut
    qint64 m_reachUs = INT64_MIN;    // how far its media was read at that cut
    int m_stuck = 0;
    bool m_givenOut = false;
    QString m_session;               // the open session's file
    bool m_reopening = false;        // it was opened after a cut of its file
    bool m_counted = false;          // its first cut was counted
    bool m_sessionCut = false;
};
