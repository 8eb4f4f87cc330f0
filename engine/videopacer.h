// When the video render thread shows its next frame. While audio drives
// the session and its clock moves, a frame of relative time v is due when
// the audio clock reaches v: the wait is (v - audio clock) / speed. Without
// a usable audio clock (no audio, audio not started or stalled, or the
// picture far ahead of it) frames follow a wall-clock schedule of their
// own at the playback speed, started afresh when it takes over and rebased
// at every discontinuity. Frame
// durations are not needed, so frames without one are paced all the same.
// The caller asks again while it waits, so a clock that moves on is
// followed. The first picture after a start or a seek shows at once; the
// next ones wait (a while) for the sound to start.
#pragma once

#include <QtGlobal>

class CVideoPacer {
public:
    // The audio clock counts as stalled when it has not moved for this
    // long (kStartStallMs before it first moved in a segment).
    static constexpr qint64 kStallMs = 500;
    static constexpr qint64 kStartStallMs = 3000;
    // A picture further ahead of the audio than this does not wait for it.
    static constexpr qint64 kMaxAheadMs = 2000;
    // Own schedule: a frame further off than this rebases it.
    static constexpr qint64 kRebaseMs = 1000;

    struct Input {
        qint64 v = 0;             // relative time of the frame, ms
        double speed = 1.0;
        qint64 audioClock = -1;   // relative ms; -1 unset
        bool audioDrives = false;
        qint64 now = 0;           // wall clock, ms
    };

    // Forget everything (new session, seek, pause).
    void Reset();
    // Milliseconds to wait before the frame is shown; 0 = now.
    qint64 Wait(const Input& in);
    // Whether the last Wait followed the audio clock.
    bool FollowsAudio() const { return m_followsAudio; }

private:
    bool AudioUsable(const Input& in);
    qint64 OwnWait(const Input& in);

    qint64 m_baseWall = -1;   // own schedule: frame m_baseV is due at m_baseWall
    qint64 m_baseV = 0;
    double m_baseSpeed = 0;
    qint64 m_lastAudio = -1;   // last audio clock seen and when it last moved
    qint64 m_audioMovedAt = -1;
    bool m_audioMoved = false;
    qint64 m_segmentStart = -1;   // wall time of the first frame after Reset
    qint64 m_firstV = -1;         // the first frame after Reset, shown at once
    bool m_followsAudio = false;
};
