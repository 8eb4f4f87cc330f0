// The demux thread: reads packets from the session's input into the packet
// queue, executes pending seeks and queues the drain packets at the end of
// the input. A packet the queue cannot take yet is held and offered again
// before anything new is read. Read errors in a row beyond the session's
// limit stop the session as broken off. The end of the input is judged by
// its transfer (TransferEnd), not by the length its container names: a
// transfer that brought every byte it announced, a local file read to its
// end, or one that announced no length and closed cleanly, is the media's
// end; where it came short of the length named, the session's length
// becomes that once what was read has played (Media::SetInputEndsAt). A
// transfer cut before the bytes it announced, or one without a length that
// broke off, is no end: what was read plays out and the session is marked
// as broken off (Media::InputBrokeOff), to be opened again at the place
// reached. Where the host gives no more (the player's reopenings get the
// media no further, Media::CutAt), or a transfer without a length broke
// off with no length named past the place reached, the session gives out
// there (Media::InputGaveOut): still no end. An input whose transfer cannot
// be told (a playlist's segments) ends when its packets reach the length of
// the streams played (Media::Played), or when a clean end short of it comes
// again where the last one of the same file came (Media::RepeatsShortEnd);
// where a part of it could not be had however often it was asked again
// (NestedInputs::GaveOut), the session gives out there.
// The reads after a seek are judged for the new place: no error or end the
// input kept from a read before it (a read the session aborted itself to
// let the seek in, a stall given up) stays behind.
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
    // A part of the input that could not be had is asked for again.
    static void ForgetEarlierReads(AVFormatContext* fc);
    // The input ended (`ret`: the failed read): drain packets are queued
    // once, and a transfer cut off marks the session as broken off.
    void OnInputEnd(AVFormatContext* fc, int ret);
    // The transfer was cut: broken off, to be opened again at the place
    // reached, or given out where no reopening goes on.
    void OnCut(AVFormatContext* fc, int ret);
    // Extends the reach by a packet read.
    void Reach(AVFormatContext* fc, const AVPacket* packet);
    // Where what was read since the open or the last seek ends (absolute
    // microseconds): the reach, or the seek's target when nothing has been
    // read since; INT64_MIN when neither.
    qint64 EndReached() const;
    // Whether that end lies well short of the played streams' known length.
    bool EndsShort() const;
    void DropHeld(const char* why);
    // Waits up to `ms` or until a seek, a resume or a change of the queue.
    void Idle(int ms);
    // After the end of the input: waits `ms`, or until the session no
    // longer plays (a seek, a pause, a stop) or the thread quits. The queue
    // changes as what was read plays out, and every read after the end
    // fails again, each failure logged by the demuxer.
    void RestAtEnd(int ms);

    AVPacket* m_held = nullptr;
    bool m_eofQueued = false;
    int m_readErrors = 0;       // read errors in a row
    int m_readErrorLimit = 0;   // of the session's options; 0 none
    // The furthest end of a packet read since the open or the last seek,
    // in AV_TIME_BASE units; INT64_MIN while none has been read.
    qint64 m_reachUs = INT64_MIN;
    // The target of the last seek, absolute microseconds; INT64_MIN none.
    qint64 m_soughtUs = INT64_MIN;
    // A seek was made in this session (a reopen resumes with one).
    bool m_sought = false;
};
