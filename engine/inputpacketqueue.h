// The packet FIFO from the demux thread to the decode thread, with two
// gates. Push keeps the demuxer at most the read-ahead window (kAheadMs
// unless the session's options set another) ahead of the clock of the
// packet's stream and within the byte limit; Pop keeps the decoder at most
// the decode-ahead window (kDecodeAheadMs) ahead while the frame queue of
// that stream has frames to play. Times are relative milliseconds (Media's common origin).
//
// A packet is never dropped by a gate: one that lies behind its clock is
// queued all the same (the decoder needs it as a reference), and one too
// far ahead, or beyond the byte limit, stays with the caller to be offered
// again. Lock order: this queue's mutex, then Media's clock mutexes or a
// frame queue's mutex.
#pragma once

#include "queue.h"

#include <atomic>

struct AVPacket;

class InputPacketQueue : public CQueue {
    Q_OBJECT

public:
    static constexpr qint64 kAheadMs = 100000;
    static constexpr qint64 kDecodeAheadMs = 3000;
    static constexpr qint64 kDefaultByteLimit = 64 * 1024 * 1024;

    static InputPacketQueue* GetInstance();

    // 1 queued, 2 not queued now (too far ahead or the queue is full: offer
    // it again later), 3 refused (null or not a selected stream; the caller
    // frees it). `pts` receives the packet's time, AV_NOPTS_VALUE when
    // unknown. The packet is tagged with the current seek serial.
    int Push(AVPacket* packet, qint64& pts);
    // 1 with a packet, 2 held back (null), 3 empty (null). `serial` is the
    // seek serial the packet was queued under.
    int Pop(AVPacket*& packet);
    int Pop(AVPacket*& packet, int& serial);
    // Frees every queued packet.
    void Reset();
    // The two windows in milliseconds (Media::SetOptions sets them).
    void SetWindows(qint64 aheadMs, qint64 decodeAheadMs);

private:
    InputPacketQueue();
    // The packet's time in relative milliseconds, AV_NOPTS_VALUE when unknown.
    static qint64 PacketTime(const AVPacket* packet, bool video);

    std::atomic<qint64> m_aheadMs{kAheadMs};
    std::atomic<qint64> m_decodeAheadMs{kDecodeAheadMs};
};
