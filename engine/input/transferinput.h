// The input of a session that reads a network address, as its transfers
// give it: an I/O context of our own over the one FFmpeg opens for the
// address, which passes every read and seek through and keeps the first
// read error of the transfer under way, with the byte where it came.
// FFmpeg's HTTP reader reports a reset connection on the first read that
// fails only; the reads after it report a body that ended early, as a
// connection closed cleanly does, so that by the time the demuxer gives
// up, the input's own error no longer tells a host that failed from one
// that ended its body. A seek that makes FFmpeg ask the host again (a new
// transfer, from the byte sought) starts afresh; one whose host gives no
// transfer from the byte sought (it refuses, or answers with the file from
// its start) is a transfer cut where it begins, and the host is asked
// nothing more until the session forgets that failure.
#pragma once

#include <QtGlobal>
#include <cstdint>
#include <memory>
#include <string>

extern "C" {
#include <libavformat/avio.h>
}

struct AVClass;
struct AVFormatContext;
class NestedInputs;
class PeerCheck;

class TransferInput {
public:
    // Opens `url` for reading as `fc`'s input (fc->pb), with fc's interrupt
    // callback and the protocols `whitelist` names, its host checked by
    // `check` (none: not checked), a transfer that brings no byte within
    // QuietLimit cut there: 0, or a negative FFmpeg error (fc then has no
    // input); AVERROR(EACCES) where an https address led to plain http
    // (HttpsOnly: stopped before anything was asked there), which asking
    // again would not change. The inputs fc's demuxer opens by itself are opened as
    // NestedInputs, checked as well. Open fc with avformat_open_input after
    // it and close it with Close.
    static int Open(AVFormatContext* fc, const char* url, const char* whitelist,
                    std::shared_ptr<const PeerCheck> check = nullptr);
    // Frees an input of ours that was never handed to a format context (an
    // avformat_open_input that failed frees the context but not its input).
    static void Free(AVIOContext* pb);
    // Whether the parts our input `pb`'s demuxer asked for by itself gave
    // out (NestedInputs: none could be had after the spaced tries).
    static bool PartsGaveOut(const AVIOContext* pb);
    // Whether a transfer of `pb`'s, or a part its demuxer asked for, was
    // refused for leading from https to plain http (HttpsOnly): asked again,
    // its host would lead there again.
    static bool LedToPlainHttp(const AVIOContext* pb);
    // Closes `*fc` and frees it with its input, ours or FFmpeg's.
    static void Close(AVFormatContext** fc);
    // The first read error of `fc`'s transfer under way: 0 when none (the
    // end of the input, and an abort of the session's own, are none); 0
    // also for an input that is not ours (a local file). AVERROR_EXIT when
    // the transfer failed after an abort of the session's own, before it
    // brought another byte: FFmpeg's TLS reader reports a read aborted
    // under it as a connection closed without a word (the I/O error a body
    // without a length gives at its clean close), and its session does not
    // outlive it, so every read after fails so too.
    static int FirstError(const AVFormatContext* fc);
    // The byte of the file where `fc`'s transfer broke off, or, unbroken,
    // up to which it has brought its data (also what a seek read ahead);
    // -1 for an input that is not ours.
    static long long Reached(const AVFormatContext* fc);
    // Whether `fc`'s transfer broke off before it brought a byte (a host
    // that sends nothing from where it was asked).
    static bool BrokeAtItsStart(const AVFormatContext* fc);
    // Whether the transfer under way of `fc` could not be had because the
    // network gave no answer to its request (NoAnswer): the byte range a
    // seek asked for, or a part its demuxer asked for by itself that was
    // given up so (NestedInputs).
    static bool Unanswered(const AVFormatContext* fc);
    // Whether the parts our input `pb`'s demuxer asked for by itself gave
    // out because the network gave no answer.
    static bool PartsUnanswered(const AVIOContext* pb);
    // Since when (seconds since the epoch) a request of `fc`'s input has
    // been waiting for its answer (a seek's byte range); -1 when none is.
    static qint64 AskingSince(const AVFormatContext* fc);

    // While one lives on a thread, the seeks made there are to a place the
    // listener or the player chose (a seek of the session, its start): a
    // place further ahead than a short read is asked of the host at once.
    // Other seeks (a demuxer's own, within its reads) keep FFmpeg's reading
    // up to a place within its connection's receive window.
    class PlaceSeek {
    public:
        PlaceSeek();
        ~PlaceSeek();
        PlaceSeek(const PlaceSeek&) = delete;
        PlaceSeek& operator=(const PlaceSeek&) = delete;

    private:
        bool m_before;
    };

private:
    static TransferInput* Of(const AVIOContext* pb);
    // Our context's options are those of FFmpeg's context under it: a
    // demuxer that asks the session's input where a redirect led (a
    // playlist naming its segments relative to itself), the cookies its host
    // set or its content type gets FFmpeg's answer, as from FFmpeg's context
    // alone. SourceOf is the class's child_next: FFmpeg's context.
    static const AVClass* OptionsClass();
    static void* SourceOf(void* outer, void* prev);
    static int Read(void* opaque, uint8_t* buf, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);
    // Stands for FFmpeg's own seek of the address: one that moves asks the
    // host for a new transfer.
    static int64_t SourceSeek(void* opaque, int64_t offset, int whence);
    // The length the transfers announced (-1: none).
    int64_t Size();
    // Keeps `error` when it is the transfer's first; a failure while the
    // session aborts (its interrupt callback says so) is the abort's.
    void Note(int error);
    // Whether the host refused the transfer asked last, a failure the
    // session has not forgotten yet (the error of our context).
    bool Refused();
    // The host gave no transfer from `offset`: refused with `error`.
    void Refuse(int64_t offset, int error);
    // Gives FFmpeg's context the end and error of ours before it is asked.
    void Mirror();

    AVIOContext* m_source = nullptr;   // FFmpeg's context of the address
    AVIOContext* m_outer = nullptr;    // ours, the format context's input
    int64_t (*m_sourceSeek)(void*, int64_t, int) = nullptr;
    AVIOInterruptCB m_interrupt{};      // the session's
    int m_firstError = 0;
    bool m_abortedLast = false;   // the session aborted the last read, no byte came since
    int64_t m_brokeAt = -1;
    int64_t m_transferFrom = 0;   // the byte the transfer under way began at
    int64_t m_size = -1;          // the length announced, kept past a refusal
    bool m_ledToPlainHttp = false;
    bool m_refused = false;       // the host gave no transfer from the byte asked
    bool m_unanswered = false;    // ... because the network gave no answer
    qint64 m_askingSince = -1;    // a seek's request waits for its answer since (epoch s)
    bool m_endedHere = false;     // at the open, no length announced: the file ended where sought
    std::string m_url;            // as asked
    std::unique_ptr<NestedInputs> m_nested;   // of fc, freed with it
};
