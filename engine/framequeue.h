// Base of the two decoded-frame FIFOs from the decode thread to the render
// threads. Times are absolute milliseconds (timestamp times the stream's
// factor). Bounded by bytes: the decode thread waits for room (WaitRoom
// with FrameBytes) before it pushes, so that large or fast pictures cannot
// pile up; at least two frames always fit.
#pragma once

#include "queue.h"

struct AVFrame;

class CFrameQueue : public CQueue {
    Q_OBJECT

public:
    // 1 queued, 0 for a null frame, -1 when the frame belongs to a seek
    // serial that is no longer current (not queued; the caller frees it).
    int Push(AVFrame* frame, int serial);
    // Pushes under the current serial.
    int Push(AVFrame* frame);
    // 1 with the oldest frame and its time; 0 (null frame, time 0) and -1
    // when empty.
    int Pop(AVFrame*& frame, qint64& pts);
    int Pop(AVFrame*& frame, qint64& pts, int& serial);
    // Frees every queued frame.
    void Reset();

    // The memory a frame holds in its buffers.
    static qint64 FrameBytes(const AVFrame* frame);

protected:
    CFrameQueue(bool video, qint64 byteLimit, int warnAbove);

private:
    const bool m_video;
    const int m_warnAbove;
};
