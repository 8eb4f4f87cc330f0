/*
 * Implements the gated packet FIFO. Push times each packet in relative milliseconds through
 * PacketTime, tags it with Media's current serial and its byte size, and queues it only within the
 * byte limit and the read-ahead window of its stream's clock. Pop looks at the front packet and
 * holds it back when it lies outside the decode-ahead window, unless that stream's frame queue is
 * nearly empty. Both take m_mutex before reading Media's clocks or a frame queue's size. Reset
 * takes every element under the lock and frees the packets after releasing it.
 */
#include "inputpacketqueue.h"

#include "engineglobals.h"
#include "log.h"
#include "media.h"
#include "outaudioframequeue.h"
#include "outvideoframequeue.h"
#include "sync.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/avutil.h>
}

InputPacketQueue* InputPacketQueue::GetInstance() {
    static InputPacketQueue* s_instance = new InputPacketQueue;   // thread-safe, never destroyed
    return s_instance;
}

InputPacketQueue::InputPacketQueue() : CQueue(1) {
    SetByteLimit(kDefaultByteLimit);
}

qint64 InputPacketQueue::PacketTime(const AVPacket* packet, bool video) {
    // Falls back to dts when pts is missing; with both missing the time is unknown and no gate can
    // apply to it.
    const qint64 ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (ts == AV_NOPTS_VALUE)
        return AV_NOPTS_VALUE;
    Media* media = Media::GetInstance();
    const qint64 ms = TicksToMs(ts, video ? g_v_base : g_a_base);
    // Example: a video packet at 5000 ms whose stream's first position is 1200 ms gets time 3800.
    return ms - (video ? media->GetVideoFirstPos() : media->GetAudioFirstPos());
}

int InputPacketQueue::Push(AVPacket* packet, qint64& pts) {
    if (!packet)
        return 3;
    const bool video = packet->stream_index == g_vs && g_vs >= 0;
    const bool audio = packet->stream_index == g_as && g_as >= 0;
    if (!video && !audio)
        return 3;
    Media* media = Media::GetInstance();
    Sync lock(&m_mutex);
    const qint64 t = PacketTime(packet, video);
    pts = t;
    CElement e;
    e.data = packet;
    e.pts = t;
    e.serial = media->GetSerial();
    // Counts the whole reference-counted buffer when there is one, otherwise only the payload
    // size.
    e.bytes = packet->buf ? packet->buf->size : packet->size;
    // An empty queue takes any packet, however large; otherwise a packet that would exceed the
    // byte budget returns 2 and stays with the caller.
    if (!m_list.empty() && Full(e.bytes))
        return 2;
    const qint64 vc = media->GetVideoCurPos();
    const qint64 ac = media->GetAudioCurPos();
    const qint64 c = video ? vc : ac;
    // Queued when the time is unknown, the clock has not started (-1), the queue is empty, or the
    // packet is within the window. Example: clock 10000, window 100000, time 115000 gives 105000 >
    // 100000, so it falls through.
    if (t == AV_NOPTS_VALUE || c == -1 || m_list.empty() || t - c <= m_aheadMs.load())
        return CQueue::Push(e);
    // A packet too far ahead is still queued while a selected stream's clock is negative;
    // otherwise it returns 2.
    if ((g_as >= 0 && ac < 0) || (g_vs >= 0 && vc < 0)) {
        LogManager::GetInstance()->Msg(3, "video and audio is not synchronization , V:%lld A:%lld",
                                       static_cast<long long>(vc), static_cast<long long>(ac));
        return CQueue::Push(e);
    }
    return 2;
}

int InputPacketQueue::Pop(AVPacket*& packet) {
    int serial = 0;
    return Pop(packet, serial);
}

int InputPacketQueue::Pop(AVPacket*& packet, int& serial) {
    packet = nullptr;
    Sync lock(&m_mutex);
    CElement e;
    if (Front(e) < 0)
        return 3;
    const bool video = static_cast<AVPacket*>(e.data)->stream_index == g_vs && g_vs >= 0;
    Media* media = Media::GetInstance();
    const qint64 clock = video ? media->GetVideoCurPos() : media->GetAudioCurPos();
    // A packet behind the clock also counts as outside the window. Example: clock 4000, window
    // 3000: pts 6500 is inside, while 7500 and 3500 are not.
    const bool inWindow = clock == -1 || e.pts == AV_NOPTS_VALUE ||
                          (e.pts - clock >= 0 && e.pts - clock <= m_decodeAheadMs.load());
    if (!inWindow) {
        const int frames =
            video ? OutVideoFrameQueue::GetInstance()->Size() : OutAudioFrameQueue::GetInstance()->Size();
        // The packet is held back only while the frame queue has more than 2 frames; with 2 or
        // fewer it is popped anyway.
        if (frames > 2)
            return 2;
        LogManager::GetInstance()->Msg(0, "avoid out queue is empty...stream:%d", video ? 0 : 1);
    }
    CQueue::Pop(e);
    packet = static_cast<AVPacket*>(e.data);
    serial = e.serial;
    return 1;
}

void InputPacketQueue::SetWindows(qint64 aheadMs, qint64 decodeAheadMs) {
    m_aheadMs = aheadMs;
    m_decodeAheadMs = decodeAheadMs;
}

void InputPacketQueue::Reset() {
    // The elements are swapped out under the lock so that av_packet_free runs without the mutex
    // held.
    std::deque<CElement> all;
    {
        Sync lock(&m_mutex);
        all = TakeAll();
    }
    for (CElement& e : all) {
        AVPacket* p = static_cast<AVPacket*>(e.data);
        av_packet_free(&p);
    }
}
