/*
 * Runs the render loop shared by the audio and video threads and keeps a process-wide list of the
 * working render threads. A thread joins the list in Enter and leaves it in Leave, which signals
 * the condition StopAll waits on. Once StopAll sets stopped, Enter refuses every new thread. Loop
 * pops frames, keeps the screen saver blocked while frames arrive, and frees each frame after the
 * subclass renders it.
 */
#include "renderthread.h"

#include "framequeue.h"
#include "media.h"
#include "mediastate.h"
#include "powersaveblocker.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

extern "C" {
#include <libavutil/frame.h>
}

namespace {
// The render threads at work. The mutex is held only to change the list or
// to ask them to quit, never while one renders. Never destroyed: a thread
// may leave its work while the process's static objects go.
struct Working {
    std::mutex mutex;
    std::condition_variable left;
    std::vector<CRenderThread*> threads;
    bool stopped = false;
};

Working& TheWorking() {
    static Working* const working = new Working;
    return *working;
}
}   // namespace

bool CRenderThread::Enter() {
    Working& w = TheWorking();
    std::lock_guard<std::mutex> lock(w.mutex);
    if (w.stopped)
        return false;
    w.threads.push_back(this);
    return true;
}

void CRenderThread::Leave() {
    Working& w = TheWorking();
    {
        std::lock_guard<std::mutex> lock(w.mutex);
        w.threads.erase(std::remove(w.threads.begin(), w.threads.end(), this), w.threads.end());
    }
    // The notify comes after the lock is released, so a woken StopAll can take the mutex at once.
    w.left.notify_all();
}

bool CRenderThread::StopAll(int waitMs) {
    Working& w = TheWorking();
    std::unique_lock<std::mutex> lock(w.mutex);
    w.stopped = true;
    // Quit is called with the mutex held, so no listed thread leaves the list while it is being
    // asked.
    for (CRenderThread* thread : w.threads)
        thread->Quit();
    const QThread* self = QThread::currentThread();
    // Done when the list is empty or holds only the caller, so a render thread calling StopAll
    // does not wait for itself. The result is false at the timeout.
    return w.left.wait_for(lock, std::chrono::milliseconds(waitMs), [&w, self] {
        return std::all_of(w.threads.begin(), w.threads.end(), [self](CRenderThread* t) { return t == self; });
    });
}

void CRenderThread::Loop(CFrameQueue* queue, bool blockScreenSaver, int pausedMs) {
    if (blockScreenSaver)
        m_blocker = new CPowerSaveBlocker;
    Media* media = Media::GetInstance();
    while (!m_quit) {
        const int state = media->GetState();
        if (state == MEDIA_STATE_PAUSED) {
            Release();
            OnPaused();
            // While paused, the blocker is released and no frame is taken.
            Nap(pausedMs);
            continue;
        }
        AVFrame* frame = nullptr;
        qint64 pts = 0;
        int serial = 0;
        // Any result other than 1 means no frame; NoFrame decides how to wait.
        if (queue->Pop(frame, pts, serial) != 1) {
            NoFrame(state);
            continue;
        }
        if (m_blocker)
            m_blocker->ApplyBlock();
        Render(frame, pts, serial);
        // Render gets the frame only for the call; it is freed here afterwards.
        av_frame_free(&frame);
    }
    Release();
    // The blocker's destructor hands the release to its bus before the loop returns.
    delete m_blocker;
    m_blocker = nullptr;
}

void CRenderThread::Release() {
    if (m_blocker)
        m_blocker->RemoveBlock();
}

bool CRenderThread::Stale(int serial) {
    Media* media = Media::GetInstance();
    // A pending seek (GetSeek() >= 0) makes every frame stale.
    return media->GetSeek() >= 0 || serial != media->GetSerial();
}
