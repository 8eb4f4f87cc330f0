/*
 * Registers constructors so that the engine's video and audio decode thread slots each build a
 * BenchSink, which drains its output frame queue and frees every frame. The video sink reads the
 * video queue and the audio sink reads the audio queue. Only the sink matching the media's
 * progress source moves the position, setting it to the frame's pts minus the first video
 * position.
 */
#include "benchsink.h"

#include "media.h"
#include "outaudioframequeue.h"
#include "outvideoframequeue.h"
#include "threadmanager.h"

extern "C" {
#include <libavutil/frame.h>
}

namespace {
class VideoSink : public BenchSink {
public:
    VideoSink() : BenchSink(true) {}
};
class AudioSink : public BenchSink {
public:
    AudioSink() : BenchSink(false) {}
};
}   // namespace

void BenchSink::Register() {
    ThreadManager::GetInstance()->RegisterType(THREAD_VIDEODECODE, &ThreadManager::Construct<VideoSink>);
    ThreadManager::GetInstance()->RegisterType(THREAD_AUDIODECODE, &ThreadManager::Construct<AudioSink>);
}

void BenchSink::run() {
    CBaseThread::run();
    Media* media = Media::GetInstance();
    CFrameQueue* queue = m_video ? static_cast<CFrameQueue*>(OutVideoFrameQueue::GetInstance())
                                 : static_cast<CFrameQueue*>(OutAudioFrameQueue::GetInstance());
    const int driver = m_video ? 1 : 0;
    while (!m_quit) {
        AVFrame* frame = nullptr;
        qint64 pts = 0;
        // Pop returns 1 when it took a frame. Otherwise wait at most 50 ms for one, or for quit,
        // and loop so that m_quit is checked again.
        if (queue->Pop(frame, pts) != 1) {
            queue->WaitNotEmpty(50, &m_quit);
            continue;
        }
        av_frame_free(&frame);
        if (media->GetProgressBy() == driver)
            media->SetProgress(pts - media->GetVideoFirstPos());   // the clocks stay unset: no gate holds back
    }
}
