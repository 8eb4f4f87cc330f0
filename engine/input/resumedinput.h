// An input a session's demuxer opened by itself (NestedInputs), read
// through an I/O context of ours over FFmpeg's. Where its transfer breaks
// off before its end (a read error other than the end and the session's own
// abort: a connection reset, a body shorter than announced; a body that
// announced no length ends with its connection's clean close), the address is
// asked again from the byte where it broke, with a byte range (a host that
// will not send one is asked for the whole, and the bytes before that byte
// are dropped), before the demuxer is given anything more. The tries come
// after a pause of 1 s, then 2 s, then 4 s, as the session's reopenings
// after a cut do; a try that brings at least kProgressBytes starts the
// pauses afresh. Where three tries in a row bring no more than that, the
// transfer is given up: its read fails and the session's nested inputs give
// out (NestedInputs::GaveUp), told whether the last try's request got no
// answer from the network (an outage, NoAnswer) or its host's. While the session plays, a transfer that
// cannot be opened at all (refused, not reachable) is asked again the same
// way, as one cut at its first byte, instead of being passed over. A
// transfer that brings no byte within QuietLimit is cut there. The
// pauses end at once when the session aborts its I/O (its interrupt
// callback: a seek, a close, its watchdog).
#pragma once

#include "cuthistory.h"

#include <cstdint>

struct AVClass;
struct AVDictionary;
struct AVFormatContext;
struct AVIOContext;
class NestedInputs;

class ResumedInput {
public:
    // Paced as the session's reopenings after a cut are.
    static constexpr int kTries = CutHistory::kStuckReopenings;
    static constexpr int kFirstPauseMs = CutHistory::kFirstPauseMs;
    static constexpr int kProgressBytes = 32768;

    // Opens `url` for reading with `options` through `nested`'s FFmpeg
    // opening, as fc's input, and puts ours over it in *pb: 0, or FFmpeg's
    // error. `tryAgain`: a transfer that cannot be opened (refused, not
    // reachable) is asked again at the first read, as one cut at its first
    // byte is, instead of failing the open.
    static int Open(NestedInputs& nested, AVFormatContext* fc, AVIOContext** pb, const char* url, int flags,
                    AVDictionary** options, bool tryAgain);
    static bool Is(const AVIOContext* pb);
    // Whether `pb`, an input of ours, has not had its first transfer yet
    // (opened with `tryAgain`, it will be asked again as it is read).
    static bool Pending(const AVIOContext* pb);
    // Waits `ms`; false when fc's session aborts its I/O meanwhile.
    static bool Pause(const AVFormatContext* fc, int ms);
    static bool Aborted(const AVFormatContext* fc);
    // Closes an input of ours and what it reads.
    static void Free(AVIOContext* pb);

private:
    ResumedInput(NestedInputs& nested, AVFormatContext* fc, const char* url, int flags);
    ~ResumedInput();
    static ResumedInput* Of(const AVIOContext* pb);
    // Options are answered by FFmpeg's context under ours (where a redirect
    // led, the cookies its host set).
    static const AVClass* OptionsClass();
    static void* SourceOf(void* outer, void* prev);
    static int Read(void* opaque, uint8_t* buf, int size);
    static int64_t Seek(void* opaque, int64_t offset, int whence);
    // Asks the address again until a transfer from m_pos is under way: 0,
    // or the error to give the reader (the transfer given up, or the
    // session's abort).
    int Resume();
    // One try: a transfer from m_pos.
    int Reopen();
    int OpenSource(AVDictionary* options);
    // Reads and drops `bytes` of the transfer under way.
    int Skip(int64_t bytes);
    void CloseSource();

    NestedInputs& m_nested;
    AVFormatContext* m_fc;
    char* m_url;
    int m_flags;
    AVDictionary* m_options = nullptr;   // as the first transfer was asked
    AVIOContext* m_source = nullptr;     // FFmpeg's, of the transfer under way
    AVIOContext* m_outer = nullptr;      // ours
    int64_t m_offset = 0;                // the byte of the address the input starts at
    int64_t m_pos = 0;                   // bytes given to the reader
    int64_t m_brought = 0;               // by the transfer under way since its try
    int m_fruitless = 0;                 // tries in a row that brought too little
    int m_cutError = 0;                  // why the last transfer ended
    bool m_unanswered = false;           // the last try's request got no answer (NoAnswer)
    bool m_resumed = false;              // a try replaced the first transfer
    bool m_givenUp = false;
};
