/*
 * Paces decoded video frames and shows them. Render, NoFrame and OnPaused override CRenderThread.
 * Render turns the pts into a time relative to the first video position. WaitUntilDue asks the
 * pacer again in slices of at most kWaitSliceMs until the frame is due, and then Show hands it to
 * the window and sets the video position. The options and the display latency are process-wide
 * statics that any thread may set.
 */
#include "videorenderthread.h"

#include "audioclock.h"
#include "datacenter.h"
#include "log.h"
#include "mainwindow.h"
#include "media.h"
#include "mediastate.h"
#include "outvideoframequeue.h"
#include "sharedoptions.h"

#include <atomic>

extern "C" {
#include <libavutil/frame.h>
}

namespace {
constexpr int kWaitSliceMs = 10;   // the pacer is asked again this often

CSharedOptions<VideoRenderOptions> s_options;
// The latency last reported by the widget's paint, in ms. It is atomic because the GUI thread
// writes it while this thread reads it.
std::atomic<int> s_displayLatency{0};

}   // namespace

void CVideoRenderThread::SetOptions(const VideoRenderOptions& options) {
    s_options.Set(options);
}

VideoRenderOptions CVideoRenderThread::Options() {
    return s_options.Get();
}

void CVideoRenderThread::SetDisplayLatency(int ms) {
    s_displayLatency.store(ms);
}

int CVideoRenderThread::DisplayLead() {
    // A negative report counts as 0. Example: a 70 ms latency gives a 50 ms lead.
    return qBound(0, s_displayLatency.load(), kMaxDisplayLeadMs);
}

void CVideoRenderThread::run() {
    CBaseThread::run();
    if (!Enter())
        return;   // the process is ending
    Loop(OutVideoFrameQueue::GetInstance(), Options().blockScreenSaver, 100);
    if (IMainWindow* wnd = getMainWindow())
        wnd->CleanData();
    Leave();
}

void CVideoRenderThread::OnPaused() {
    m_pacer.Reset();
}

void CVideoRenderThread::Render(AVFrame* frame, qint64 pts, int serial) {
    Media* media = Media::GetInstance();
    if (Stale(serial)) {
        LogManager::GetInstance()->Msg(0, "[video]seek pending, frame dropped");
        return;
    }
    // A new serial marks a new position, so the pacer's schedule and first-frame state belong to
    // the old one.
    if (serial != m_serial) {
        m_serial = serial;
        m_pacer.Reset();
    }
    // INT64_MIN marks a frame without a pts. Such a frame, and any frame before the first video
    // position, is due at 0.
    qint64 v = pts == INT64_MIN ? 0 : pts - media->GetVideoFirstPos();
    if (v < 0)
        v = 0;
    const int lead = Options().display ? DisplayLead() : 0;
    // Waiting for v - lead hands the picture over lead ms early, so it is painted when it is due.
    if (WaitUntilDue(v - lead, serial))
        Show(frame, v);
}

void CVideoRenderThread::NoFrame(int state) {
    Media* media = Media::GetInstance();
    // While video drives the progress and audio runs 3 s or more ahead of video, progress goes
    // back to audio.
    if (media->GetProgressBy() == 1 && media->GetAudioCurPos() - media->GetVideoCurPos() > 2999)
        media->SetProgressBy(0);
    OutVideoFrameQueue* queue = OutVideoFrameQueue::GetInstance();
    // When stopped, the thread waits up to 1 s for a frame. Otherwise it checks every 40 ms.
    if (state == MEDIA_STATE_STOPPED) {
        Release();
        queue->WaitNotEmpty(1000, &m_quit);
        return;
    }
    queue->WaitNotEmpty(40, &m_quit);
}

bool CVideoRenderThread::WaitUntilDue(qint64 v, int serial) {
    Media* media = Media::GetInstance();
    DataCenter* dc = DataCenter::getInstance();
    while (!m_quit) {
        if (Stale(serial))
            return false;
        if (media->GetState() == MEDIA_STATE_PAUSED) {
            Release();
            // Resetting while paused makes the wait after resuming start fresh instead of counting
            // the pause as lateness.
            m_pacer.Reset();
            Nap(kWaitSliceMs);
            continue;
        }
        CVideoPacer::Input in;
        in.v = v;
        in.speed = dc->GetSpeed();
        in.audioClock = media->GetAudioCurPos();
        in.audioDrives = media->GetProgressBy() == 0;
        in.now = CAudioClock::WallMs();
        const qint64 wait = m_pacer.Wait(in);
        if (wait <= 0)
            return true;
        // Short naps let a moving audio clock, a seek or a pause be seen within kWaitSliceMs.
        Nap(static_cast<int>(qMin<qint64>(wait, kWaitSliceMs)));
    }
    return false;
}

void CVideoRenderThread::Show(AVFrame* frame, qint64 v) {
    if (Options().display) {
        if (IMainWindow* wnd = getMainWindow())
            wnd->FillData(frame);
    }
    Media* media = Media::GetInstance();
    LogManager::GetInstance()->Msg(0, "[video]shown %lld at %lld audio %lld", static_cast<long long>(v),
                                   static_cast<long long>(CAudioClock::WallMs()), static_cast<long long>(media->GetAudioCurPos()));
    // During a seek, or for a frame at 0, the position is not updated.
    if (media->GetState() == MEDIA_STATE_SEEKING || v <= 0)
        return;
    media->SetVideoCurPos(v);
    if (media->GetProgressBy() == 1)
        media->SetProgress(v);
}
