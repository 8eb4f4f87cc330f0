/*
 * Turns stepwise position measurements into a smooth clock. It extrapolates from an anchor at the
 * playback speed and nudges the anchor toward each new measurement.
 */
#include "audioclock.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>

qint64 CAudioClock::WallMs() {
    static const QElapsedTimer s_timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return s_timer.elapsed();
}

void CAudioClock::Reset() {
    m_valid = false;
    m_last = -1;
}

double CAudioClock::Predict(qint64 nowMs) const {
    return m_anchor + static_cast<double>(nowMs - m_anchorWall) * m_speed;
}

void CAudioClock::Update(qint64 measuredMs, double speed, qint64 nowMs) {
    // A repeated measurement leaves the anchor and its wall time alone, so the model keeps running
    // from them.
    if (m_valid && measuredMs == m_last && speed == m_speed)
        return;
    const double predicted = Predict(nowMs);
    if (!m_valid || speed != m_speed || std::fabs(predicted - static_cast<double>(measuredMs)) > kResyncMs) {
        m_anchor = static_cast<double>(measuredMs);
    } else {
        // For example, predicted 1000 and measured 1040 lies within kResyncMs, so the anchor
        // becomes 1005.
        m_anchor = predicted + (static_cast<double>(measuredMs) - predicted) / 8.0;
    }
    m_anchorWall = nowMs;
    m_speed = speed;
    m_last = measuredMs;
    m_valid = true;
}

qint64 CAudioClock::Now(qint64 nowMs) const {
    if (!m_valid)
        return -1;
    const double lead = static_cast<double>(m_last) + kLeadMs * m_speed;
    // For example, after a measurement of 1000 at speed 1 with no newer one, 500 ms later Predict
    // gives 1500 but Now gives 1200.
    return static_cast<qint64>(std::min(Predict(nowMs), lead));
}
