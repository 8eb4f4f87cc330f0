#include "renderthread.h"

#include "framequeue.h"
#include "media.h"
#include "mediastate.h"
#include "powersaveblocker.h"

extern "C" {
#include <libavutil/frame.h>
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
            Nap(pausedMs);
            continue;
        }
        AVFrame* frame = nullptr;
        qint64 pts = 0;
        int serial = 0;
        if (queue->Pop(frame, pts, serial) != 1) {
            NoFrame(state);
            continue;
        }
        if (m_blocker)
            m_blocker->ApplyBlock();
        Render(frame, pts, serial);
        av_frame_free(&frame);
    }
    Release();
    delete m_blocker;
    m_blocker = nullptr;
}

void CRenderThread::Release() {
    if (m_blocker)
        m_blocker->RemoveBlock();
}

bool CRenderThread::Stale(int serial) {
    Media* media = Media::GetInstance();
    return media->GetSeek() >= 0 || serial != media->GetSerial();
}
