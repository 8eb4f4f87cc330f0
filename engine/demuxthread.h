// The demux thread: reads packets from the session's input into the packet
// queue, executes pending seeks and queues the drain packets at the end of
// the input. A packet the queue cannot take yet is held and offered again
// before anything new is read. Read errors in a row beyond the session's
// limit stop the session as broken off. The end of the input counts as the
// media's end only when it came without a read error and the packets read
// reach the length of the streams played (Media::Played), or when a clean
// end short of it comes again where the last one of the same file came
// (Media::RepeatsShortEnd); otherwise what was read plays out and the
// session is marked as broken off (Media::InputBrokeOff). The reads after a
// seek are judged for the new place: no error or end the input kept from a
// read before it (a read the session aborted itself to let the seek in, a
// stall given up) stays behind.
#pragma once

#include "enginethread.h"

struct AVFormatContext;
struct AVPacket;

class CDemuxThread : public CEngineThread {
    Q_OBJECT

public:
    void run() override;

    // 1 queued, 2 not now (held), 3 refused (the caller frees it).
    int PushPacketToQueue(AVPacket* packet);
    // Queues a drain packet for the selected video and audio stream.
    void PushEOFPacket();
    static void ReleasePacket(AVPacket* packet);
    bool CheckUrlTimeOut();

private:
    void ReadOne(AVFormatContext* fc);
    // False when the input cannot be sought at all (the thread ends).
    bool ExecuteSeek(AVFormatContext* fc);
    int SeekStream(AVFormatContext* fc, qint64 target);
    // Forgets the error and the end the input's I/O context kept from the
    // reads before a seek (FFmpeg keeps them, and a seek clears neither
    // always): av_read_frame would give that error at the real end instead
    // of the end, and a read from the context's buffer would find it ended.
    static void ForgetEarlierReads(AVFormatContext* fc);
    // The input ended (`ret`: the failed read): drain packets are queued
    // once, and a read error or an end short of the length marks the
    // session as broken off.
    void OnInputEnd(AVFormatContext* fc, int ret);
    // Extends the reach by a packet read.
    void Reach(AVFormatContext* fc, const AVPacket* packet);
    // Whether the packets read stop well short of the played streams' known
    // length.
    bool EndsShort() const;
    void DropHeld(const char* why);
    // Waits up to `ms` or until a seek, a resume or a change of the queue.
    void Idle(int ms);

    AVPacket* m_held = nullptr;
    bool m_eofQueued = false;
    int m_readErrors = 0;       // read errors in a row
    int m_readErrorLimit = 0;   // of the session's options; 0 none
    // The furthest end of a packet read since the open or the last seek,
    // in AV_TIME_BASE units; INT64_MIN while none has been read.
    qint64 m_reachUs = INT64_MIN;
    // A seek was made in this session (a reopen resumes with one).
    bool m_sought = false;
};
