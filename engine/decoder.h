// Serialises every call into the session's two FFmpeg decoders (send,
// receive, flush) for the demux thread, the decode thread and Close.
#pragma once

#include <QMutex>
#include <QObject>

struct AVPacket;
struct AVFrame;

class Decoder : public QObject {
    Q_OBJECT

public:
    static Decoder* GetInstance();

    // Sends a packet with data, or a drain packet (no data, size 0), to the
    // decoder of its stream: the result of avcodec_send_packet; 0 without
    // sending for any other packet or a stream without decoder.
    int Set(AVPacket* packet);
    // The same, but a packet of a seek serial that is no longer current is
    // not sent (0): it was read before the last seek's flush.
    int Set(AVPacket* packet, int serial);
    // Receives a frame of the selected video or audio stream into a newly
    // allocated `frame` (0 = a frame); otherwise a null frame and a negative
    // result other than AVERROR_EOF. The caller frees the frame either way.
    int Get(int stream, AVFrame*& frame);
    // -1 flushes every decoder; a stream index flushes that stream's.
    void Flush(int stream);

private:
    Decoder() = default;
    QMutex m_mutex;
};
