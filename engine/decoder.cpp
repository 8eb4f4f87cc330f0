/*
 * A singleton that routes packets and frames to Media's video or audio codec context by stream
 * index. One mutex covers send, receive and flush, so the demux thread, the decode thread and
 * Close never interleave on a codec context.
 */
#include "decoder.h"

#include "engineglobals.h"
#include "media.h"
#include "sync.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

Decoder* Decoder::GetInstance() {
    static Decoder* s_instance = new Decoder;   // thread-safe, never destroyed
    return s_instance;
}

int Decoder::Set(AVPacket* packet) {
    return Set(packet, Media::GetInstance()->GetSerial());
}

int Decoder::Set(AVPacket* packet, int serial) {
    if (!packet)
        return 0;
    Sync lock(&m_mutex);
    Media* media = Media::GetInstance();
    // This check runs under the same lock that Flush takes. A stale packet is either sent before
    // the seek's flush, which discards it, or refused here.
    if (serial != media->GetSerial())
        return 0;
    AVCodecContext *vcc = nullptr, *acc = nullptr;
    int vs = -1, as = -1;
    media->GetVideoCodecContext(vcc, vs);
    media->GetAudioCodecContext(acc, as);
    AVCodecContext* cc = nullptr;
    if (vcc && packet->stream_index == vs)
        cc = vcc;
    else if (acc && packet->stream_index == as)
        cc = acc;
    // A packet with no buffer and size 0 is sent as nullptr, which starts draining; other empty
    // packets are dropped with 0.
    const bool drain = !packet->buf && packet->size == 0;
    if (!cc || (packet->size <= 0 && !drain))
        return 0;
    return avcodec_send_packet(cc, drain ? nullptr : packet);
}

int Decoder::Get(int stream, AVFrame*& frame) {
    frame = nullptr;
    Sync lock(&m_mutex);
    Media* media = Media::GetInstance();
    AVCodecContext* cc = nullptr;
    int s = -1;
    // The stream is matched against g_vs and g_as; a negative or unmatched stream gives EINVAL
    // with a null frame.
    if (stream >= 0 && stream == g_vs)
        media->GetVideoCodecContext(cc, s);
    else if (stream >= 0 && stream == g_as)
        media->GetAudioCodecContext(cc, s);
    if (!cc)
        return AVERROR(EINVAL);
    frame = av_frame_alloc();
    if (!frame)
        return AVERROR(ENOMEM);
    return avcodec_receive_frame(cc, frame);
}

void Decoder::Flush(int stream) {
    Sync lock(&m_mutex);
    Media* media = Media::GetInstance();
    AVCodecContext *vcc = nullptr, *acc = nullptr;
    int vs = -1, as = -1;
    media->GetVideoCodecContext(vcc, vs);
    media->GetAudioCodecContext(acc, as);
    // With -1, both decoders are flushed; a flush also lets a drained decoder accept packets
    // again.
    if (vcc && (stream == -1 || stream == vs))
        avcodec_flush_buffers(vcc);
    if (acc && (stream == -1 || stream == as))
        avcodec_flush_buffers(acc);
}
