#include "demuxthread.h"

#include "datacenter.h"
#include "decoder.h"
#include "engineglobals.h"
#include "inputpacketqueue.h"
#include "log.h"
#include "media.h"
#include "mediastate.h"
#include "nestedinputs.h"
#include "outaudioframequeue.h"
#include "outvideoframequeue.h"
#include "transferend.h"
#include "transferinput.h"

#include <QDeadlineTimer>
#include <algorithm>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
// An end this close to the input's length is its end: at least 1 s, or a
// hundredth of the length.
constexpr qint64 kEndSlackUs = 1000000;
}   // namespace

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

void CDemuxThread::RestAtEnd(int ms) {
    Media* media = Media::GetInstance();
    const QDeadlineTimer deadline(ms);
    while (!m_quit && !deadline.hasExpired() && media->GetState() == MEDIA_STATE_PLAYING)
        InputPacketQueue::GetInstance()->WaitChange(static_cast<int>(deadline.remainingTime()), &m_quit);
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
    m_reachUs = INT64_MIN;
    m_soughtUs = INT64_MIN;
    m_sought = false;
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
            // A quit, or a read that gave way to a seek: no end of the input.
            if (m_quit || media->GetState() == MEDIA_STATE_SEEKING)
                return;
            CheckUrlTimeOut();
            // A read error at the end of the input (a connection closed
            // early) ends it too, and so does a part of it that could not be
            // had.
            if (ret == AVERROR_EOF || (fc->pb && avio_feof(fc->pb)) || NestedInputs::GaveOut(fc)) {
                OnInputEnd(fc, ret);
                RestAtEnd(1000);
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
        Reach(fc, packet);
        media->SetInputRead(m_reachUs, false);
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

void CDemuxThread::OnInputEnd(AVFormatContext* fc, int ret) {
    if (m_eofQueued)
        return;
    Media* media = Media::GetInstance();
    const TransferEnd::Kind transfer = TransferEnd::Of(fc);
    const qint64 endUs = EndReached();
    const PlayedSpan span = media->Played();
    const long long endMs = endUs == INT64_MIN ? -1 : endUs / 1000;
    const long long lengthMs = span.Known() ? span.EndUs() / 1000 : -1;
    if (NestedInputs::GaveOut(fc) && TransferInput::Unanswered(fc)) {
        // A part the demuxer reads by itself could not be had because the
        // network gave no answer: an outage, waited out as any other cut
        // the network did not answer.
        LogManager::GetInstance()->Msg(3, "[warning]input broke off at %lld ms of %lld ms: the network gave no "
                                          "answer for a part of it",
                                       endMs, lengthMs);
        if (media->CutAt(-1, endUs, true) == Media::CutVerdict::GivesOut)
            media->SetInputGaveOut(true);
        media->SetInputBrokeOff(true);
    } else if (NestedInputs::GaveOut(fc)) {
        // A part the demuxer reads by itself (a playlist's segment) could not
        // be had however often it was asked again: the session gives out
        // after what was read, no end.
        LogManager::GetInstance()->Msg(3, "[warning]input gives out at %lld ms of %lld ms: a part of it could not "
                                          "be had",
                                       endMs, lengthMs);
        media->SetInputGaveOut(true);
        media->SetInputBrokeOff(true);
    } else switch (transfer) {
    case TransferEnd::Kind::Cut:
        OnCut(fc, ret);
        break;
    case TransferEnd::Kind::Delivered:
    case TransferEnd::Kind::Unannounced:
        // The transfer brought all it had: this is the media's end, wherever
        // its container puts it, and no cut of the file stands.
        media->ForgetCut();
        if (EndsShort()) {
            LogManager::GetInstance()->Msg(3, "[demux]input %s, ends at %lld ms short of the %lld ms named: its end",
                                           TransferEnd::Name(transfer), endMs, lengthMs);
            media->SetInputEndsAt(endUs);
        } else {
            LogManager::GetInstance()->Msg(1, "net stream AVERROR_EOF (%s)", TransferEnd::Name(transfer));
        }
        break;
    default: {
        // The error of this read, not one the input kept from an earlier
        // read that a seek has left behind.
        const bool readError = ret != AVERROR_EOF && fc->pb && fc->pb->error < 0;
        const bool endsShort = !readError && EndsShort();
        if (endsShort && media->RepeatsShortEnd(endUs, m_sought)) {
            LogManager::GetInstance()->Msg(3, "[warning]input ends short again at %lld ms: it ends there", endMs);
        } else if (readError || endsShort) {
            LogManager::GetInstance()->Msg(3, "[warning]input broke off (%d) at %lld ms of %lld ms", ret, endMs, lengthMs);
            media->SetInputBrokeOff(true);
        } else {
            LogManager::GetInstance()->Msg(1, "net stream AVERROR_EOF");
        }
        break;
    }
    }
    // What was read plays out either way.
    PushEOFPacket();
    m_eofQueued = true;
    media->SetInputRead(m_reachUs, true);
}

void CDemuxThread::OnCut(AVFormatContext* fc, int ret) {
    Media* media = Media::GetInstance();
    const qint64 endUs = EndReached();
    const PlayedSpan span = media->Played();
    const long long endMs = endUs == INT64_MIN ? -1 : endUs / 1000;
    const long long lengthMs = span.Known() ? span.EndUs() / 1000 : -1;
    const long long byte = TransferEnd::Reached(fc);
    // A transfer the session gave up itself (a stall) says nothing of the
    // host's bytes.
    const bool aborted = fc->pb->error == AVERROR_EXIT;
    if (!TransferEnd::Announced(fc) && !EndsShort()) {
        // A transfer without a length tells nothing of what is left: only a
        // length its header names past the place reached says that the
        // session can go on there (also after a stall it gave up).
        LogManager::GetInstance()->Msg(3, "[warning]input without a length broke off (%d) at %lld ms, nothing named "
                                          "past it: no way on", ret, endMs);
        media->SetInputGaveOut(true);
    } else if (!aborted && media->CutAt(byte, endUs, TransferInput::Unanswered(fc)) == Media::CutVerdict::GivesOut) {
        LogManager::GetInstance()->Msg(3, "[warning]input cut at byte %lld (%lld ms) on reopenings that get no "
                                          "further, or no answer: given up", byte, endMs);
        media->SetInputGaveOut(true);
    } else {
        // Fewer bytes than announced: the rest plays once the session
        // opens again at the place reached.
        LogManager::GetInstance()->Msg(3, "[warning]input broke off (%d) at byte %lld%s, %lld ms of %lld ms", ret,
                                       byte, TransferEnd::BrokeAtItsStart(fc) ? " bringing nothing" : "", endMs,
                                       lengthMs);
    }
    // What was read plays out either way, and then the session stops short
    // of its end, never reported watched to it. Set last: whoever sees it
    // sees whether the session gave out.
    media->SetInputBrokeOff(true);
}

void CDemuxThread::Reach(AVFormatContext* fc, const AVPacket* packet) {
    const qint64 ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    // Only the streams played count, as for their length (PlayedSpan).
    if (ts == AV_NOPTS_VALUE || packet->stream_index < 0 || (packet->stream_index != g_vs && packet->stream_index != g_as))
        return;
    const qint64 end = ts + std::max<qint64>(packet->duration, 0);
    const qint64 reach = av_rescale_q(end, fc->streams[packet->stream_index]->time_base, AV_TIME_BASE_Q);
    m_reachUs = std::max(m_reachUs, reach);
}

qint64 CDemuxThread::EndReached() const {
    // Nothing read since a seek: the input holds nothing past its target.
    return m_reachUs != INT64_MIN ? m_reachUs : m_soughtUs;
}

bool CDemuxThread::EndsShort() const {
    // Without a length to compare with (or only a guess from the bit rate),
    // an end is taken as it comes. The length is that of the streams
    // played: a longer stream set aside is never read to its end.
    const PlayedSpan span = Media::GetInstance()->Played();
    const qint64 endUs = EndReached();
    if (endUs == INT64_MIN || !span.Known() || span.lengthUs == 0 || span.guessed)
        return false;
    const qint64 slack = std::max<qint64>(kEndSlackUs, span.lengthUs / 100);
    return endUs < INT64_MAX - slack && endUs + slack < span.EndUs();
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
    const TransferInput::PlaceSeek chosen;
    int ret = av_seek_frame(fc, stream, ts, AVSEEK_FLAG_BACKWARD);
    if (ret < 0 && videoSeekable)
        ret = av_seek_frame(fc, stream, ts, AVSEEK_FLAG_ANY);
    return ret;
}

void CDemuxThread::ForgetEarlierReads(AVFormatContext* fc) {
    if (!fc->pb)
        return;
    if (fc->pb->error < 0)
        LogManager::GetInstance()->Msg(1, "[demux]read error %d before the seek forgotten", fc->pb->error);
    fc->pb->error = 0;
    fc->pb->eof_reached = 0;
    NestedInputs::Forget(fc);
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
    ForgetEarlierReads(fc);
    media->ArmRunner(RUNNER_SEEK);
    const int ret = SeekStream(fc, target);
    if (ret < 0) {
        LogManager::GetInstance()->Msg(3, "[warning]Seek failed:%lld", static_cast<long long>(ret));
        // Cut by the I/O watchdog (the host too slow to read the index by):
        // the session stays stopped, at the place sought, where a
        // reopening goes on from.
        const bool cut = media->GetState() == MEDIA_STATE_STOPPED && media->StreamFailed();
        if (cut)
            media->SetProgress(target - media->GetVideoFirstPos());
        media->FinishSeek(request, !cut);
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
    // The end is judged afresh from the new place.
    m_reachUs = INT64_MIN;
    m_soughtUs = target < INT64_MAX / 1000 ? target * 1000 : INT64_MAX;
    media->SetInputRead(m_reachUs, false);
    m_sought = true;
    media->SetInputBrokeOff(false);
    media->SetInputGaveOut(false);
    media->SetInputEndsAt(INT64_MIN);
    media->FinishSeek(request);
    LogManager::GetInstance()->Msg(1, "--------------------seek success!");
    return true;
}
