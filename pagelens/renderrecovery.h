// How often a page whose renderer process died is reloaded: at most
// kMaxReloads times within kWindowMs, after that the failure is shown
// instead, so that a page that kills its renderer every time cannot keep
// the viewer reloading for ever.
#pragma once

#include <QtGlobal>
#include <deque>

class RenderRecovery {
public:
    static constexpr int kMaxReloads = 3;
    static constexpr qint64 kWindowMs = 60000;

    // A renderer ended at `nowMs` (a monotonic clock): true when the page
    // is to be reloaded.
    bool OnTerminated(qint64 nowMs);
    // A new page chosen by the user or the host starts a fresh count.
    void Reset() { m_reloads.clear(); }

private:
    std::deque<qint64> m_reloads;   // times of the reloads within the window
};
