// Which streams of an input the session plays, and the demuxer told to
// leave every other stream alone: the first video stream (none in an
// audio-only session) and the first audio stream are played; every other
// stream is discarded in the demuxer (AVStream::discard). An adaptive input
// with many variants (an HLS master playlist) then reads only the playlists
// the played streams come from, and the stream probe opens no decoder for
// the discarded streams (an empty decoder whitelist of theirs).
#pragma once

struct AVDictionary;
struct AVFormatContext;

class StreamChoice {
public:
    int video = -1;   // stream index; -1 none
    int audio = -1;

    // The choice among the streams whose kind is known now.
    static StreamChoice Of(const AVFormatContext* fc, bool audioOnly);
    bool Empty() const { return video < 0 && audio < 0; }

    // Every stream but the chosen ones is discarded; the chosen ones are
    // read. With `keepUnknown`, a stream whose kind is not known yet is
    // left to be read (the probe may still find it is the one to play).
    // An empty choice discards nothing.
    void Apply(AVFormatContext* fc, bool keepUnknown) const;

    // Per-stream options for avformat_find_stream_info: a discarded stream
    // may open no decoder. Owns the dictionaries; valid while it lives.
    class ProbeOptions {
    public:
        explicit ProbeOptions(const AVFormatContext* fc);
        ~ProbeOptions();
        ProbeOptions(const ProbeOptions&) = delete;
        ProbeOptions& operator=(const ProbeOptions&) = delete;
        AVDictionary** Get() const { return m_options; }

    private:
        AVDictionary** m_options = nullptr;
        unsigned m_count = 0;
    };
};
