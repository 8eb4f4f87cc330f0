/*
 * Drops reload times at least kWindowMs old, then allows a reload while fewer than kMaxReloads
 * remain.
 */
#include "renderrecovery.h"

bool RenderRecovery::OnTerminated(qint64 nowMs) {
    while (!m_reloads.empty() && nowMs - m_reloads.front() >= kWindowMs)
        m_reloads.pop_front();
    if (static_cast<int>(m_reloads.size()) >= kMaxReloads)
        return false;
    m_reloads.push_back(nowMs);
    return true;
}
