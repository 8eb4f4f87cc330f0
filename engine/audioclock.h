// The audio clock as the audio render thread publishes it: the source time
// (relative milliseconds) of the sound heard now. Measurements come from
// what was written minus what the device and the speed changer still hold;
// devices take sound in bursts, so the measurement moves in steps. This
// model runs on with the wall clock at the playback speed and is pulled
// gently toward each new measurement; a jump beyond kResyncMs (start, seek,
// underrun) takes the measurement as it is. While measurements stop
// moving the model runs at most kLeadMs beyond the last one.
#pragma once

#include <QtGlobal>

class CAudioClock {
public:
    static constexpr qint64 kResyncMs = 150;
    static constexpr qint64 kLeadMs = 200;

    // Milliseconds of a monotonic wall clock shared by the render threads.
    static qint64 WallMs();

    void Reset();
    // A measurement taken at wall time `nowMs`.
    void Update(qint64 measuredMs, double speed, qint64 nowMs);
    // The clock at wall time `nowMs`; -1 before the first measurement.
    qint64 Now(qint64 nowMs) const;

private:
    double Predict(qint64 nowMs) const;

    bool m_valid = false;
    double m_anchor = 0;        // clock at m_anchorWall
    qint64 m_anchorWall = 0;
    double m_speed = 1.0;
    qint64 m_last = -1;         // last measurement
};
