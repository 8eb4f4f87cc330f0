/*
 * Decides how long the render thread waits before it shows a frame. Wait first lets AudioUsable
 * record whether the audio clock is moving. While audio is usable and the frame is at most
 * kMaxAheadMs ahead of it, the wait is the distance to the audio clock divided by the speed.
 * Otherwise OwnWait keeps a wall-clock schedule anchored at m_baseWall and m_baseV. Reset clears
 * both paths, so the first frame of a segment starts them afresh.
 */
#include "videopacer.h"

#include <cmath>

void CVideoPacer::Reset() {
    m_baseWall = -1;
    m_baseSpeed = 0;
    m_lastAudio = -1;
    m_audioMovedAt = -1;
    m_audioMoved = false;
    m_segmentStart = -1;
    m_firstV = -1;
    m_followsAudio = false;
}

bool CVideoPacer::AudioUsable(const Input& in) {
    if (m_segmentStart < 0)
        m_segmentStart = in.now;
    // Any change of the audio clock counts as movement. A change from or to -1 only records the
    // time, so m_audioMoved needs two real readings.
    if (in.audioClock != m_lastAudio) {
        if (m_lastAudio >= 0 && in.audioClock >= 0)
            m_audioMoved = true;
        m_lastAudio = in.audioClock;
        m_audioMovedAt = in.now;
    }
    if (!in.audioDrives)
        return false;
    if (in.audioClock < 0)   // audio not started: wait for it a while
        return in.now - m_segmentStart <= kStartStallMs;
    const qint64 still = in.now - m_audioMovedAt;
    // Example: once audio has moved, 600 ms without a change exceeds kStallMs and the own schedule
    // takes over. Before it first moves, 3000 ms are allowed.
    return still <= (m_audioMoved ? kStallMs : kStartStallMs);
}

qint64 CVideoPacer::Wait(const Input& in) {
    const double speed = in.speed > 0 ? in.speed : 1.0;
    if (AudioUsable(in)) {
        if (in.audioClock < 0) {
            // The first picture shows at once; the next wait for the sound.
            if (m_firstV < 0 || in.v == m_firstV) {
                m_firstV = in.v;
                return 0;
            }
            m_followsAudio = true;
            return 10;
        }
        // Example: frame at 1200, audio at 1000, speed 2 gives floor(200/2) = 100 ms. A frame
        // behind the audio gives a negative wait and shows at once.
        const qint64 wait = static_cast<qint64>(std::floor((in.v - in.audioClock) / speed));
        if (wait <= kMaxAheadMs) {
            m_followsAudio = true;
            return wait > 0 ? wait : 0;
        }
    }
    if (m_followsAudio)   // leaving the audio clock: the schedule starts here
        m_baseWall = -1;
    m_followsAudio = false;
    return OwnWait(in);
}

qint64 CVideoPacer::OwnWait(const Input& in) {
    const double speed = in.speed > 0 ? in.speed : 1.0;
    if (m_baseWall < 0 || speed != m_baseSpeed) {
        // Rebase on the frame shown last (or this one at the start).
        if (m_baseWall < 0) {
            m_baseWall = in.now;
            m_baseV = in.v;
        } else {
            // The frame on screen is estimated from the time elapsed at the old speed. It is
            // capped at this frame, so a speed change never moves the schedule past it.
            const qint64 shownV = m_baseV + static_cast<qint64>((in.now - m_baseWall) * m_baseSpeed);
            m_baseWall = in.now;
            m_baseV = shownV < in.v ? shownV : in.v;
        }
        m_baseSpeed = speed;
    }
    const qint64 due = m_baseWall + static_cast<qint64>(std::floor((in.v - m_baseV) / speed));
    qint64 wait = due - in.now;
    // Example: a due time more than 1 s away after a jump in v restarts the schedule at this
    // frame, which then shows at once.
    if (wait > kRebaseMs || wait < -kRebaseMs) {
        m_baseWall = in.now;
        m_baseV = in.v;
        wait = 0;
    }
    return wait > 0 ? wait : 0;
}
