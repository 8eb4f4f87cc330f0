/*
 * Decoded frames go in with their time converted to milliseconds, their buffer sizes as their
 * weight against the byte bound, and the seek serial they were decoded under. Push refuses a frame
 * whose serial is stale, Pop hands out the oldest with its time and serial, and Reset frees
 * everything still queued.
 */
#include "framequeue.h"

#include "engineglobals.h"
#include "log.h"
#include "media.h"
#include "sync.h"

extern "C" {
#include <libavutil/frame.h>
}

CFrameQueue::CFrameQueue(bool video, qint64 byteLimit, int warnAbove)
    : CQueue(2), m_video(video), m_warnAbove(warnAbove) {
    SetByteLimit(byteLimit);
}

qint64 CFrameQueue::FrameBytes(const AVFrame* frame) {
    if (!frame)
        return 0;
    qint64 bytes = 0;
    // Each referenced buffer is counted at its full size, so a buffer shared with another frame is
    // counted for both.
    for (AVBufferRef* buf : frame->buf) {
        if (buf)
            bytes += static_cast<qint64>(buf->size);
    }
    for (int i = 0; i < frame->nb_extended_buf; ++i)
        bytes += static_cast<qint64>(frame->extended_buf[i]->size);
    return bytes;
}

int CFrameQueue::Push(AVFrame* frame) {
    return Push(frame, Media::GetInstance()->GetSerial());
}

int CFrameQueue::Push(AVFrame* frame, int serial) {
    if (!frame)
        return 0;
    CElement e;
    e.data = frame;
    // With an unknown factor (0), every known timestamp becomes 0 ms.
    e.pts = TicksToMs(frame->pts, m_video ? g_v_base : g_a_base);
    e.serial = serial;
    e.bytes = FrameBytes(frame);
    Sync lock(&m_mutex);
    // Checked under the queue's mutex: a seek raises the serial before it
    // resets the queue, so a stale frame is either refused here or cleared.
    if (serial != Media::GetInstance()->GetSerial())
        return -1;
    CQueue::Push(e);
    if (static_cast<int>(m_list.size()) > m_warnAbove)
        LogManager::GetInstance()->Msg(1, "[warning]%s frame queue holds %d frames", m_video ? "video" : "audio",
                                       static_cast<int>(m_list.size()));
    return 1;
}

int CFrameQueue::Pop(AVFrame*& frame, qint64& pts) {
    int serial = 0;
    return Pop(frame, pts, serial);
}

int CFrameQueue::Pop(AVFrame*& frame, qint64& pts, int& serial) {
    // The outputs are cleared first, so an empty queue leaves a null frame, time 0 and serial 0.
    frame = nullptr;
    pts = 0;
    serial = 0;
    Sync lock(&m_mutex);
    CElement e;
    if (CQueue::Pop(e) < 0)
        return -1;
    frame = static_cast<AVFrame*>(e.data);
    pts = e.pts;
    serial = e.serial;
    return 1;
}

void CFrameQueue::Reset() {
    std::deque<CElement> all;
    {
        Sync lock(&m_mutex);
        // The frames are taken out under the lock and freed after it, so the mutex is not held
        // during av_frame_free.
        all = TakeAll();
    }
    for (CElement& e : all) {
        AVFrame* f = static_cast<AVFrame*>(e.data);
        av_frame_free(&f);
    }
}
