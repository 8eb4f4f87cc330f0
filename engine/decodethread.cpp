#include "decodethread.h"

#include "audiorenderthread.h"
#include "datacenter.h"
#include "decoder.h"
#include "engineglobals.h"
#include "inputpacketqueue.h"
#include "log.h"
#include "media.h"
#include "mediastate.h"
#include "requester.h"
#include "outaudioframequeue.h"
#include "outvideoframequeue.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

void CDecodeThread::ReleaseFrame(AVFrame* frame) {
    if (frame)
        av_frame_free(&frame);
}

void CDecodeThread::run() {
    CBaseThread::run();
    Media* media = Media::GetInstance();
    m_reportWatched = media->Options().reportWatched;
    m_item = media->GetItem();
    while (!m_quit) {
        switch (media->GetState()) {
        case MEDIA_STATE_PLAYING:
            if (!CheckEnd())
                DecodeOne();
            break;
        case MEDIA_STATE_SEEKING: Nap(40); break;
        case MEDIA_STATE_PAUSED: Nap(200); break;
        case MEDIA_STATE_STOPPED: Nap(1000); break;
        default: Nap(10); break;
        }
    }
    av_packet_free(&m_held);
}

void CDecodeThread::DecodeOne() {
    Media* media = Media::GetInstance();
    InputPacketQueue* queue = InputPacketQueue::GetInstance();
    AVPacket* packet = m_held;
    int serial = m_heldSerial;
    m_held = nullptr;
    if (!packet) {
        const int ret = queue->Pop(packet, serial);
        if (ret == 3) {
            queue->WaitNotEmpty(100, &m_quit);
            return;
        }
        if (ret == 2) {
            Nap(20);
            return;
        }
        if (!packet)
            return;
    }
    if (serial != media->GetSerial()) {   // read before the last seek
        av_packet_free(&packet);
        return;
    }
    if (serial != m_serial) {
        m_serial = serial;
        m_video = Track();
        m_audio = Track();
        m_endReported = false;
        m_drainNaps = 0;
    }
    const int stream = packet->stream_index;
    const int ret = Decoder::GetInstance()->Set(packet, serial);
    if (ret == AVERROR(EAGAIN)) {
        m_held = packet;   // the decoder wants its output read first
        m_heldSerial = serial;
    } else {
        if (ret < 0 && ret != AVERROR_EOF) {
            LogManager::GetInstance()->Msg(3, "[warning]send packet decode failed!");
            Nap(5);
        }
        av_packet_free(&packet);
    }
    if (stream >= 0)
        ReceiveFrames(stream, serial);
}

void CDecodeThread::ReceiveFrames(int stream, int serial) {
    Media* media = Media::GetInstance();
    int errors = 0;
    while (!m_quit) {
        AVFrame* frame = nullptr;
        const int ret = Decoder::GetInstance()->Get(stream, frame);
        if (ret != 0) {
            ReleaseFrame(frame);
            if (ret == AVERROR_EOF)
                OnDrained(stream, serial);
            // A damaged frame (reported here by threaded decoders) does not
            // end the output: the frames behind it, and the end of a drain,
            // still have to be taken.
            if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF || ret == AVERROR(EINVAL) || ++errors > 64)
                return;
            LogManager::GetInstance()->Msg(3, "[warning]decode failed on stream %d: %d", stream, ret);
            continue;
        }
        CFrameQueue* queue = nullptr;
        if (stream == g_vs)
            queue = OutVideoFrameQueue::GetInstance();
        else if (stream == g_as)
            queue = OutAudioFrameQueue::GetInstance();
        if (!queue) {
            ReleaseFrame(frame);
            return;
        }
        FixTimestamp(frame, stream);
        const qint64 bytes = CFrameQueue::FrameBytes(frame);
        while (!queue->WaitRoom(bytes, 100, &m_quit) && !m_quit && serial == media->GetSerial()) {
        }
        if (queue->Push(frame, serial) != 1)
            ReleaseFrame(frame);
    }
}

void CDecodeThread::FixTimestamp(AVFrame* frame, int stream) {
    Track& track = stream == g_vs ? m_video : m_audio;
    qint64 pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE)
        pts = frame->pts;
    if (pts == AV_NOPTS_VALUE)
        pts = track.nextPts;
    if (pts == AV_NOPTS_VALUE) {
        // The very first frame without any time: the session's origin.
        const double base = stream == g_vs ? g_v_base : g_a_base;
        pts = MsToTicks(Media::GetInstance()->GetVideoFirstPos(), base);
    }
    frame->pts = pts;
    qint64 duration = frame->pkt_duration;
    if (stream == g_as && frame->sample_rate > 0) {
        AVFormatContext* fc = nullptr;
        Media::GetInstance()->GetAVFormatContext(fc);
        if (fc)
            duration = av_rescale_q(frame->nb_samples, AVRational{1, frame->sample_rate}, fc->streams[stream]->time_base);
    }
    track.nextPts = duration > 0 ? pts + duration : pts;
}

void CDecodeThread::OnDrained(int stream, int serial) {
    Decoder::GetInstance()->Flush(stream);   // so that it accepts packets again
    if (serial != m_serial)
        return;
    if (stream == g_vs)
        m_video.drained = true;
    else if (stream == g_as)
        m_audio.drained = true;
}

bool CDecodeThread::CheckEnd() {
    Media* media = Media::GetInstance();
    if (m_serial != media->GetSerial() || m_endReported)
        return false;
    AVCodecContext* cc = nullptr;
    int vs = -1, as = -1;
    media->GetVideoCodecContext(cc, vs);
    media->GetAudioCodecContext(cc, as);
    if ((vs >= 0 && !m_video.drained) || (as >= 0 && !m_audio.drained) || (vs < 0 && as < 0))
        return false;
    // Drained: wait until the renderers have taken every frame.
    if (!OutVideoFrameQueue::GetInstance()->Empty() || !OutAudioFrameQueue::GetInstance()->Empty()) {
        OutVideoFrameQueue::GetInstance()->WaitChange(40, &m_quit);
        return true;
    }
    // Let the device play out the last sound before the session stops and
    // the next file replaces it; bounded, should the device stop taking.
    if (as >= 0 && CAudioRenderThread::SoundPending(m_serial) && m_drainNaps < kMaxDrainNaps) {
        ++m_drainNaps;
        Nap(kDrainNapMs);
        return true;
    }
    // The media ends where its input did, whatever length its header named.
    if (!media->InputBrokeOff())
        media->EndAtInputEnd();
    int current = 0, total = 0;
    media->GetProgress(current, total);
    if (!m_item.isEmpty() && media->InputBrokeOff()) {
        // What was read has played, but the input broke off before the
        // media's end: the session stops short of it, to be opened again
        // at the place reached (a song as a video); nothing is reported and
        // nothing moves. A local file is not opened again: what it holds
        // is its end.
        m_endReported = true;
        LogManager::GetInstance()->Msg(3, "[decode]input broke off at %d of %d s: not an end", current, total);
        media->SetStreamFailed();
        media->SetState(MEDIA_STATE_STOPPED);
        return true;
    }
    // A clip of any length ends here, also one shorter than a second (its
    // length and position are 0 s).
    m_endReported = true;
    LogManager::GetInstance()->Msg(1, "[decode]end of stream at %d of %d s", current, total);
    if (m_reportWatched) {
        // The file this session played is reported and moved on from, not
        // one chosen meanwhile. A session that named no file (a local file)
        // reports nothing and moves on only while no file has been chosen.
        // Without a length, the place reached is its end.
        UpdateFinishedProcess(m_item, total > 0 ? total : qMax(current, 0));
        media->SetState(MEDIA_STATE_STOPPED);
        DataCenter::getInstance()->GoNextAfter(m_item);
        return true;
    }
    // The play mode moves on; single repeat seeks this session back to its
    // start instead (stopped, then seek pending), and then it plays again.
    // Both only while this song is still the one to play: a choice made
    // meanwhile (and not yet opened) is kept.
    media->SetState(MEDIA_STATE_STOPPED);
    DataCenter::getInstance()->GoNextAfter(m_item);
    return true;
}

void UpdateFinishedProcess(const QString& id, int total) {
    DataCenter* dc = DataCenter::getInstance();
    QString pickCode;
    if (!id.isEmpty())
        dc->GetPickCode(id, pickCode);
    if (pickCode.isEmpty())
        return;
    Requester::getInstance()->UpdateWatchProcess(pickCode, total, true);
    dc->SetWatchTime(id, total, true);
}
