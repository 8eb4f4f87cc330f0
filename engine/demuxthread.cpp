#include "demuxthread.h"

#include "datacenter.h"
#include "decoder.h"
#include "engineglobals.h"
#include "inputpacketqueue.h"
#include "log.h"
#include "media.h"
#include "mediastate.h"
#include "outaudioframequeue.h"
#include "outvideoframequeue.h"

extern "C" {
#include <libavformat/avformat.h>
}

void CDemuxThread::ReleasePacket(AVPacket* packet) {
    if (packet)
        av_packet_free(&packet);
}

bool CDemuxThread::CheckUrlTimeOut() {
    return Media::GetInstance()->CheckUrlTimeOut();
}

void CDemuxThread::DropHeld(const char* why) {
    if (!m_held)
        return;
    LogManager::GetInstance()->Msg(1, "%s, discard this wait packet!", why);
    ReleasePacket(m_held);
    m_held = nullptr;
}

void CDemuxThread::Idle(int ms) {
    // Seek and Resume wake the packet queue's waiters.
    InputPacketQueue::GetInstance()->WaitChange(ms, &m_quit);
}

void CDemuxThread::run() {
    CBaseThread::run();
    Media* media = Media::GetInstance();
    AVFormatContext* fc = nullptr;
    media->GetAVFormatContext(fc);
    if (!fc) {
        LogManager::GetInstance()->Msg(4, "AVFormatContext is null!");
        return;
    }
    m_readErrorLimit = media->Options().readErrorLimit;
    while (!m_quit) {
        switch (media->GetState()) {
        case MEDIA_STATE_PLAYING: ReadOne(fc); break;
        case MEDIA_STATE_PAUSED: Idle(200); break;
        case MEDIA_STATE_STOPPED:
            DropHeld("stop");
            Decoder::GetInstance()->Flush(-1);
            Idle(1000);
            break;
        case MEDIA_STATE_SEEKING:
            DropHeld("seek");
            if (!ExecuteSeek(fc)) {
                ReleasePacket(m_held);
                return;
            }
            break;
        default: Nap(10); break;
        }
    }
    DropHeld("quit");
}

void CDemuxThread::ReadOne(AVFormatContext* fc) {
    Media* media = Media::GetInstance();
    if (!m_held) {
        AVPacket* packet = av_packet_alloc();
        if (!packet) {
            Nap(10);
            return;
        }
        media->ArmRunner(RUNNER_READ);
        const int ret = av_read_frame(fc, packet);
        if (ret < 0) {
            ReleasePacket(packet);
            if (m_quit)
                return;
            CheckUrlTimeOut();
            // A truncated input ends with errors rather than AVERROR_EOF.
            if (ret == AVERROR_EOF || (fc->pb && avio_feof(fc->pb))) {
                if (!m_eofQueued) {
                    LogManager::GetInstance()->Msg(1, "net stream AVERROR_EOF");
                    PushEOFPacket();
                    m_eofQueued = true;
                }
                Idle(1000);
            } else if (m_readErrorLimit > 0 && ++m_readErrors >= m_readErrorLimit) {
                // The input keeps failing: the stream broke off.
                LogManager::GetInstance()->Msg(3, "[warning]read failed %d times: %d", m_readErrors, ret);
                m_readErrors = 0;
                media->SetStreamFailed();
                media->SetState(MEDIA_STATE_STOPPED);
            } else {
                Nap(10);
            }
            return;
        }
        m_readErrors = 0;
        m_eofQueued = false;
        m_held = packet;
    }
    const int stream = m_held->stream_index;
    const qint64 ts = m_held->pts != AV_NOPTS_VALUE ? m_held->pts : m_held->dts;
    switch (PushPacketToQueue(m_held)) {
    case 1:
        m_held = nullptr;
        if (ts != AV_NOPTS_VALUE)
            DataCenter::getInstance()->SetBufferTime(TicksToMs(ts, stream == g_vs ? g_v_base : g_a_base));
        break;
    case 2: InputPacketQueue::GetInstance()->WaitChange(200, &m_quit); break;
    default:
        ReleasePacket(m_held);
        m_held = nullptr;
        break;
    }
}

int CDemuxThread::PushPacketToQueue(AVPacket* packet) {
    if (!packet || (packet->stream_index != g_vs && packet->stream_index != g_as) || packet->stream_index < 0)
        return 3;
    qint64 pts = 0;
    return InputPacketQueue::GetInstance()->Push(packet, pts);
}

void CDemuxThread::PushEOFPacket() {
    for (int stream : {g_vs, g_as}) {
        AVPacket* packet = av_packet_alloc();
        if (!packet)
            return;
        packet->stream_index = stream;
        int ret;
        while ((ret = PushPacketToQueue(packet)) == 2 && !m_quit)
            InputPacketQueue::GetInstance()->WaitChange(200, &m_quit);
        if (ret != 1)
            ReleasePacket(packet);
    }
}

int CDemuxThread::SeekStream(AVFormatContext* fc, qint64 target) {
    const bool videoSeekable =
        g_vs >= 0 && !(fc->streams[g_vs]->disposition & AV_DISPOSITION_ATTACHED_PIC);
    const int stream = videoSeekable ? g_vs : g_as;
    const double base = videoSeekable ? g_v_base : g_a_base;
    qint64 ts = MsToTicks(target, base);
    const int64_t start = fc->streams[stream]->start_time;
    if (start != AV_NOPTS_VALUE && ts < start)
        ts = start;
    int ret = av_seek_frame(fc, stream, ts, AVSEEK_FLAG_BACKWARD);
    if (ret < 0 && videoSeekable)
        ret = av_seek_frame(fc, stream, ts, AVSEEK_FLAG_ANY);
    return ret;
}

bool CDemuxThread::ExecuteSeek(AVFormatContext* fc) {
    Media* media = Media::GetInstance();
    qint64 target = -1;
    int request = 0;
    if (!media->TakeSeek(target, request)) {
        Nap(10);   // the requester sets the state it wants next
        return true;
    }
    if (g_vs < 0 && g_as < 0) {
        LogManager::GetInstance()->Msg(4, "Can't seek!");
        return false;
    }
    avformat_flush(fc);
    media->ArmRunner(RUNNER_SEEK);
    const int ret = SeekStream(fc, target);
    if (ret < 0) {
        LogManager::GetInstance()->Msg(3, "[warning]Seek failed:%lld", static_cast<long long>(ret));
        media->FinishSeek(request);
        CheckUrlTimeOut();
        return true;
    }
    // The serial rises first: a packet or frame of the old position that the
    // decode thread still holds is refused from now on.
    const int serial = media->NextSerial();
    Decoder::GetInstance()->Flush(-1);
    InputPacketQueue::GetInstance()->Reset();
    OutVideoFrameQueue::GetInstance()->Reset();
    OutAudioFrameQueue::GetInstance()->Reset();
    media->SetVideoCurPos(-1);
    media->SetAudioCurPos(-1);
    media->SetExecutedSeek(target, serial);
    media->SetProgress(target - media->GetVideoFirstPos());
    m_eofQueued = false;
    media->FinishSeek(request);
    LogManager::GetInstance()->Msg(1, "--------------------seek success!");
    return true;
}
