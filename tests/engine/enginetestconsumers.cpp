/*
 * Replaces the video and audio render threads with consumers that pop frames from the output
 * queues, drop them while a seek is pending, move the media position as the renderers do and
 * record timestamps into a shared Stats. Consumer threads write the record while the test thread
 * reads it with Take and resets it with Clear, so the record sits behind s_mutex and the pace and
 * stop delay are atomics.
 */
#include "enginetestconsumers.h"

#include "enginethread.h"
#include "media.h"
#include "mediastate.h"
#include "outaudioframequeue.h"
#include "outvideoframequeue.h"
#include "sync.h"
#include "threadmanager.h"

#include <QMutex>
#include <QThread>
#include <atomic>

extern "C" {
#include <libavutil/frame.h>
}

namespace {
// Guards s_stats and both serial trackers, which consumer threads write and the test thread reads.
QMutex s_mutex;
TestConsumers::Stats s_stats;
// Serials kept across frames: the last one a seek was recorded for, and that of the previous video
// frame; Clear sets both back to -1.
int s_lastSeekSerial = -1;
int s_lastVideoSerial = -1;
std::atomic<double> s_pace{0};
std::atomic<int> s_stopDelayMs{0};

void Record(bool video, qint64 pts, int serial) {
    Sync lock(&s_mutex);
    TestConsumers::Stats& s = s_stats;
    // A frame without a time only bumps unknownPts, so it never becomes a first or last pts.
    if (pts == INT64_MIN) {
        ++s.unknownPts;
        return;
    }
    if (video) {
        ++s.videoFrames;
        if (s.firstVideoPts == INT64_MIN)
            s.firstVideoPts = pts;
        // A step counts only between frames of the same serial, so the jump across a seek is not
        // taken for a gap.
        if (s.lastVideoPts != INT64_MIN && serial == s_lastVideoSerial)
            s.longestVideoStep = qMax(s.longestVideoStep, pts - s.lastVideoPts);
        s.lastVideoPts = pts;
        s_lastVideoSerial = serial;
        qint64 target = -1;
        int executed = -1;
        Media::GetInstance()->GetExecutedSeek(target, executed);
        // The first video frame whose serial matches the executed seek records that seek once;
        // later frames of that serial are skipped through s_lastSeekSerial.
        if (executed == serial && serial != s_lastSeekSerial) {
            s_lastSeekSerial = serial;
            s.seeks.append({target, pts});
        }
    } else {
        ++s.audioFrames;
        if (s.firstAudioPts == INT64_MIN)
            s.firstAudioPts = pts;
        s.lastAudioPts = pts;
    }
}

class Consumer : public CEngineThread {
public:
    explicit Consumer(bool video) : m_video(video) {}

    void run() override {
        CBaseThread::run();
        Media* media = Media::GetInstance();
        CFrameQueue* queue = m_video ? static_cast<CFrameQueue*>(OutVideoFrameQueue::GetInstance())
                                     : static_cast<CFrameQueue*>(OutAudioFrameQueue::GetInstance());
        while (!m_quit) {
            const int state = media->GetState();
            // Paused or stopped, the consumer takes no frames and checks again every 20 ms.
            if (state == MEDIA_STATE_PAUSED || state == MEDIA_STATE_STOPPED) {
                Nap(20);
                continue;
            }
            AVFrame* frame = nullptr;
            qint64 pts = 0;
            int serial = 0;
            // With no frame, Missing may hand progress to the other stream before waiting up to 20
            // ms for one.
            if (queue->Pop(frame, pts, serial) != 1) {
                Missing(media);
                queue->WaitNotEmpty(20, &m_quit);
                continue;
            }
            // A pending seek makes the frame stale: it is freed unrecorded and moves no clock.
            if (media->GetSeek() >= 0) {
                av_frame_free(&frame);
                continue;
            }
            Record(m_video, pts, serial);
            // The position is relative to the first video position and never negative; a frame
            // without a time gives 0, which Advance then skips.
            const qint64 rel = pts == INT64_MIN ? 0 : qMax<qint64>(0, pts - media->GetVideoFirstPos());
            const int durationMs = Duration(frame);
            av_frame_free(&frame);
            if (media->GetState() != MEDIA_STATE_SEEKING && rel > 0)
                Advance(media, rel);
            const double pace = s_pace.load();
            // Pace 2 with a 40-ms video frame sleeps 20 ms; pace 0 never sleeps.
            if (pace > 0 && durationMs > 0)
                Nap(static_cast<int>(durationMs / pace));
        }
        // The delay runs after the quit flag is seen, keeping the thread alive as a slow sound
        // device would.
        if (const int delay = s_stopDelayMs.load())
            QThread::msleep(static_cast<unsigned long>(delay));
    }

private:
    // Audio length comes from its samples: 1024 at 44100 Hz gives 1024000/44100, 23 ms after
    // truncation.
    int Duration(const AVFrame* f) const {
        if (!m_video)
            return f->sample_rate > 0 ? static_cast<int>(1000LL * f->nb_samples / f->sample_rate) : 0;
        return 40;   // the test videos run at 25 frames per second
    }

    // The position rules of the render threads for a frame handed over.
    void Advance(Media* media, qint64 rel) {
        if (m_video) {
            media->SetVideoCurPos(rel);
            if (media->GetProgressBy() == 1)
                media->SetProgress(rel);
            return;
        }
        media->SetAudioCurPos(rel);
        if (media->GetProgressBy() == 0) {
            media->SetProgress(rel);
        } else {
            // Progress returns to audio once audio trails video by at most 3000 ms or leads by at
            // most 300: video at 5000 and audio at 4000 give 1000, inside.
            const qint64 diff = media->GetVideoCurPos() - rel;
            if (diff >= -300 && diff <= 3000)
                media->SetProgressBy(0);
        }
    }

    // ... and for a frame that is not there: the other stream takes over.
    void Missing(Media* media) {
        const qint64 v = media->GetVideoCurPos();
        const qint64 a = media->GetAudioCurPos();
        // A stream that runs dry while driving progress gives it up only when the other is more
        // than 2999 ms ahead of it.
        if (!m_video && media->GetProgressBy() == 0 && v - a > 2999)
            media->SetProgressBy(1);
        if (m_video && media->GetProgressBy() == 1 && a - v > 2999)
            media->SetProgressBy(0);
    }

    const bool m_video;
};

class VideoConsumer : public Consumer {
public:
    VideoConsumer() : Consumer(true) {}
};
class AudioConsumer : public Consumer {
public:
    AudioConsumer() : Consumer(false) {}
};
}   // namespace

// The registry then builds a VideoConsumer for THREAD_VIDEODECODE and an AudioConsumer for
// THREAD_AUDIODECODE.
void TestConsumers::Register() {
    ThreadManager::GetInstance()->RegisterType(THREAD_VIDEODECODE, &ThreadManager::Construct<VideoConsumer>);
    ThreadManager::GetInstance()->RegisterType(THREAD_AUDIODECODE, &ThreadManager::Construct<AudioConsumer>);
}

void TestConsumers::SetPace(double pace) {
    s_pace = pace;
}

void TestConsumers::SetStopDelay(int ms) {
    s_stopDelayMs = ms;
}

TestConsumers::Stats TestConsumers::Take() {
    // The copy is taken under the lock, so it is consistent while consumers go on recording.
    Sync lock(&s_mutex);
    return s_stats;
}

void TestConsumers::Clear() {
    Sync lock(&s_mutex);
    s_stats = Stats();
    // Resetting the serials too keeps a seek of the next case from passing as already recorded.
    s_lastSeekSerial = -1;
    s_lastVideoSerial = -1;
}
