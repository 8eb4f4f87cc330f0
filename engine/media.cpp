#include "media.h"

#include "decoder.h"
#include "engineglobals.h"
#include "ffmpeglog.h"
#include "inputpacketqueue.h"
#include "log.h"
#include "logaddress.h"
#include "mainwindow.h"
#include "mediaaddress.h"
#include "mediastate.h"
#include "nestedinputs.h"
#include "noanswer.h"
#include "outaudioframequeue.h"
#include "outvideoframequeue.h"
#include "peercheck.h"
#include "serviceconfig.h"
#include "streamchoice.h"
#include "sync.h"
#include "threadmanager.h"
#include "transferinput.h"
#include "trustedauthorities.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QThread>
#include <memory>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

namespace {
constexpr int kOpenRetries = 10;
constexpr int kRetryWaitMs = 300;
constexpr int kWaitPasses = 100;   // of 100 ms each
constexpr int kAbandonAfterPass = 50;

struct EngineThread {
    int type;
    const char* tag;
};
const EngineThread kSessionThreads[] = {
    {THREAD_DEMUX, "demux"},
    {THREAD_PUSH_DECODE, "decode"},
    {THREAD_VIDEODECODE, "video"},
    {THREAD_AUDIODECODE, "audio"},
};

int interrupt_callback(void* p) {
    return static_cast<Media*>(p)->Interrupt();
}

qint64 StreamStartMs(AVFormatContext* fc, int stream, double msPerTick) {
    if (stream < 0)
        return AV_NOPTS_VALUE;
    return TicksToMs(fc->streams[stream]->start_time, msPerTick);
}
}   // namespace

void OutError(int ret) {
    char buf[1024] = {0};
    av_strerror(ret, buf, sizeof(buf) - 1);
    LogManager::GetInstance()->Msg(4, "[error]:%s", buf);
}

Media* Media::GetInstance() {
    static Media* s_instance = new Media;   // thread-safe, never destroyed
    return s_instance;
}

Media::Media() {
    InstallFfmpegLog();
    Reset();
}

int Media::Open(QString url) {
    return Open(url, nullptr);
}

int Media::Open(const QString& url, const std::atomic<bool>* cancel, Source source, const QString& item,
                int startSeconds) {
    Sync session(&m_sessionMutex);
    m_sessionGen = m_abortGen.load();
    m_cancel = cancel;
    int ret = OpenLocked(url, source, item, startSeconds);
    m_cancel = nullptr;
    // The flag is checked once more after the threads started: a cancelled
    // open leaves no thread of its URL running.
    if (ret == 0 && (Cancelled() || (cancel && cancel->load()))) {
        LogManager::GetInstance()->Msg(3, "[Media]open cancelled, closing again");
        ret = Fail(AVERROR_EXIT);
    }
    return ret;
}

bool Media::Cancelled() const {
    const std::atomic<bool>* cancel = m_cancel.load();
    return m_abortGen.load() != m_sessionGen.load() || (cancel && cancel->load());
}

int Media::OpenLocked(const QString& url, Source source, const QString& item, int startSeconds) {
    LogManager::GetInstance()->Msg(3, "[Media]open url:%s", AddressForLog(url).toUtf8().constData());
    CloseLocked();
    if (Cancelled())
        return Fail(AVERROR_EXIT);
    SetItem(item);
    bool reopening = false;
    {
        Sync lock(&m_mutexItem);
        m_cuts.Opened(item);
        // Its player opens it again itself, paced (after a cut, or in an
        // outage, OpenOutage): one attempt here.
        reopening = m_cuts.Reopening() || Options().outageAtFirstOpen;
        m_outageOpenItem.clear();
    }
    {
        Sync lock(&m_mutexProgress);
        m_playTime = 0;
    }
    m_url = url;
    const MediaAddress::Kind kind = MediaAddress::Classify(url);
    if (kind == MediaAddress::Kind::Refused ||
        (source == Source::Service && kind != MediaAddress::Kind::Web)) {
        LogManager::GetInstance()->Msg(3, "[Media]address refused: %s", kind == MediaAddress::Kind::LocalFile
                                                                         ? "a local file where only http(s) is taken"
                                                                         : "not an http(s) address or a local file");
        return Fail(AVERROR(EPROTONOSUPPORT));
    }
    m_isUrl = kind == MediaAddress::Kind::Web;
    // The host of every https transfer of the session is checked against the
    // authorities the service client trusts, the same for every attempt;
    // made before the open's time limit runs, as it asks no host.
    std::shared_ptr<const PeerCheck> check;
    if (kind == MediaAddress::Kind::Web)
        check = std::make_shared<const PeerCheck>(TrustedAuthorities::Pem(ServiceConfig::Current().caFile));
    SetRunner(Runner{RUNNER_OPEN, QDateTime::currentSecsSinceEpoch(), 0});

    bool unanswered = false;
    int ret = OpenInput(url, kind, check, reopening, unanswered);
    if (ret != 0) {
        if (unanswered && !Cancelled())
            OpenFailed(Options().outageAtFirstOpen);
        return Fail(ret);
    }
    // The streams that will not be played are neither read nor decoded by
    // the probe (the other variants of an HLS master playlist).
    StreamChoice::Of(m_fc, Options().audioOnly).Apply(m_fc, true);
    {
        const StreamChoice::ProbeOptions probe(m_fc);
        ret = avformat_find_stream_info(m_fc, probe.Get());
    }
    if (ret < 0)
        return Fail(ret);
    // From here a part the demuxer asks for is had or given up, never
    // passed over (NestedInputs::Playing).
    NestedInputs::Playing(m_fc);
    ret = SelectStreams();
    if (ret != 0)
        return Fail(ret);
    if (Cancelled())
        return Fail(AVERROR_EXIT);

    {
        // A seek asked while the open ran had no session to seek in (its
        // target counts from nothing); left pending, it would hold the new
        // session's frames back for ever. One asked from now on is carried
        // out.
        Sync lock(&m_mutexSeek);
        if (m_seekPos >= 0)
            LogManager::GetInstance()->Msg(3, "[Media]seek asked during the open dropped");
        m_seekPos = -1;
        SetState(MEDIA_STATE_PLAYING);
    }
    {
        Sync lock(&m_mutexProgress);
        m_playTime = QDateTime::currentSecsSinceEpoch();
        // The length of the streams played, not of every stream the
        // container holds.
        m_span = PlayedSpan::Of(m_fc, m_vcc ? m_cur_vs : -1, m_acc ? m_cur_as : -1);
        m_totalSeconds = m_span.Seconds();
        m_currentSeconds = 0;
        m_currentMillSeconds = 0;
    }
    av_dump_format(m_fc, 0, AddressForLog(url).toUtf8().constData(), 0);
    NextSerial();
    if (startSeconds > 0) {
        // The demux thread's first step: what the open read ahead of the
        // place (its probe) is dropped, and the transfer it began is left
        // for one from the place.
        QString label;
        Seek(startSeconds, label);
        m_openStart = startSeconds;
        LogManager::GetInstance()->Msg(1, "[Media]starts at %d s", startSeconds);
    }
    m_cancel = nullptr;   // from here the threads may run the interrupt callback
    StartThreads();
    m_openFlag = true;
    return 0;
}

int Media::OpenInput(const QString& url, MediaAddress::Kind kind, const std::shared_ptr<const PeerCheck>& check,
                     bool reopening, bool& unanswered) {
    const QByteArray path = MediaAddress::ForFfmpeg(url, kind);
    int ret = AVERROR(EINVAL);
    // Whether the last attempt that asked the network got an answer: one
    // the I/O limit cut before its answer came got none.
    unanswered = false;
    // A reopening is tried again by the player, paced (its cuts, an
    // outage): one attempt here.
    const int retries = reopening ? 0 : kOpenRetries;
    for (int attempt = 0; attempt <= retries; ++attempt) {
        if (attempt > 0) {
            for (int waited = 0; waited < kRetryWaitMs && !Cancelled(); waited += 20)
                QThread::msleep(20);
        }
        if (Cancelled())
            return AVERROR_EXIT;
        m_fc = avformat_alloc_context();
        if (!m_fc)
            return AVERROR(ENOMEM);
        m_fc->interrupt_callback.callback = interrupt_callback;
        m_fc->interrupt_callback.opaque = this;
        // Over the network a seek goes to the place's byte: without this an
        // MP3 with no index is read from its first frame up to the place
        // (a seek late in a song, or its reopening there, waited for most
        // of the song to come again). Its table of contents, or its bit
        // rate, gives the byte; a local file keeps the exact search.
        if (kind == MediaAddress::Kind::Web)
            m_fc->flags |= AVFMT_FLAG_FAST_SEEK;
        // A network address is read through an input that keeps its
        // transfer's first error (how the transfer ended, TransferEnd).
        if (kind == MediaAddress::Kind::Web) {
            ret = TransferInput::Open(m_fc, path.constData(), MediaAddress::Protocols(kind, url), check);
            unanswered = ret < 0 && (NoAnswer::Is(ret) || (ret == AVERROR_EXIT && !Cancelled()));
            if (ret < 0) {
                avformat_free_context(m_fc);
                m_fc = nullptr;
                if (attempt > 0)
                    LogManager::GetInstance()->Msg(3, "ret:%d, retry:%d", ret, attempt);
                // An https address that leads to plain http leads there
                // again: asking it again asks its host for nothing new.
                if (ret == AVERROR(EACCES))
                    return ret;
                continue;
            }
        }
        AVIOContext* input = m_fc->pb;
        AVDictionary* options = nullptr;
        av_dict_set(&options, "max_delay", "500", 0);
        av_dict_set(&options, "buffer_size", "8192000", 0);
        // Nothing the address leads to reaches another kind of input.
        av_dict_set(&options, "protocol_whitelist", MediaAddress::Protocols(kind, url), 0);
        // HLS: no second connection fetching each playlist's next segment
        // ahead, also not for the variants probed at open and then left
        // unread (a master playlist may list a hundred).
        av_dict_set(&options, "http_multiple", "0", 0);
        // Each segment over a connection of its own: the reader of ours a
        // segment is read through (NestedInputs) is no connection FFmpeg's
        // HLS reader could send the next request over.
        av_dict_set(&options, "http_persistent", "0", 0);
        ret = avformat_open_input(&m_fc, path.constData(), nullptr, &options);   // frees m_fc on failure
        av_dict_free(&options);
        // The parts the address names could not be had after their own
        // spaced tries, or it led from https to plain http: opening it
        // again asks the same of its host.
        const bool partsGaveOut =
            ret < 0 && (TransferInput::PartsGaveOut(input) || TransferInput::LedToPlainHttp(input));
        // Past its answer, only a part its demuxer asked for by itself (a
        // playlist's) can tell of the network still.
        if (kind == MediaAddress::Kind::Web)
            unanswered = ret < 0 && TransferInput::PartsUnanswered(input);
        if (ret < 0)
            TransferInput::Free(input);
        if (attempt > 0)
            LogManager::GetInstance()->Msg(3, "ret:%d, retry:%d", ret, attempt);
        if (ret >= 0)
            return 0;
        if (partsGaveOut)
            return ret;
    }
    return ret;
}

int Media::SelectStreams() {
    for (unsigned i = 0; i < m_fc->nb_streams; ++i) {
        switch (m_fc->streams[i]->codecpar->codec_type) {
        case AVMEDIA_TYPE_VIDEO: m_vsList.append(static_cast<int>(i)); break;
        case AVMEDIA_TYPE_AUDIO: m_asList.append(static_cast<int>(i)); break;
        case AVMEDIA_TYPE_SUBTITLE: m_ssList.append(static_cast<int>(i)); break;
        default: break;
        }
    }
    g_W = g_H = 0;
    const bool audioOnly = Options().audioOnly;
    const StreamChoice choice = StreamChoice::Of(m_fc, audioOnly);
    choice.Apply(m_fc, false);
    if (choice.video >= 0) {
        m_cur_vs = choice.video;
        GetCodecContex(m_vcc, m_cur_vs);
        if (m_vcc)
            m_hdrFlag = (m_vcc->color_primaries == AVCOL_PRI_BT2020 || m_vcc->color_trc == AVCOL_TRC_SMPTE2084) ? 1 : 0;
        const AVStream* st = m_fc->streams[m_cur_vs];
        g_W = st->codecpar->width;
        g_H = st->codecpar->height;
        if (g_W % 8 != 0) {
            g_W = (g_W + 7) / 8 * 8;
            LogManager::GetInstance()->Msg(1, "!!!ajust width:%d", g_W);
        }
        m_v_timebase = st->time_base;
        if (st->time_base.den != 0)
            m_v_base = av_q2d(st->time_base);
    }
    if (choice.audio >= 0) {
        m_cur_as = choice.audio;
        GetCodecContex(m_acc, m_cur_as);
        const AVStream* st = m_fc->streams[m_cur_as];
        m_a_timebase = st->time_base;
        if (st->time_base.den != 0)
            m_a_base = av_q2d(st->time_base);
        ChooseAudioOutput(m_cur_as);
    }
    if (!m_vcc && !audioOnly)
        LogManager::GetInstance()->Msg(3, "[error]get video codec failed!");
    if (!m_acc)
        LogManager::GetInstance()->Msg(3, "[error]get audio codec failed!");
    // Without sound an audio-only session would stay silent for ever.
    if ((!m_vcc && !m_acc) || (audioOnly && !m_acc))
        return -1;

    g_v_base = m_v_base * 1000;
    g_a_base = m_a_base * 1000;
    g_vs = m_cur_vs;
    g_as = m_cur_as;
    // One origin for both clocks: the earliest start of the selected streams.
    const qint64 vStart = StreamStartMs(m_fc, m_cur_vs, g_v_base);
    const qint64 aStart = StreamStartMs(m_fc, m_cur_as, g_a_base);
    qint64 origin = AV_NOPTS_VALUE;
    if (vStart != AV_NOPTS_VALUE)
        origin = vStart;
    if (aStart != AV_NOPTS_VALUE && (origin == AV_NOPTS_VALUE || aStart < origin))
        origin = aStart;
    if (origin == AV_NOPTS_VALUE)
        origin = m_fc->start_time != AV_NOPTS_VALUE ? m_fc->start_time / 1000 : 0;
    Sync v(&m_mutexVideoPos);
    Sync a(&m_mutexAudioPos);
    m_firstVideoPts = origin;
    m_firstAudioPts = origin;
    return 0;
}

void Media::ChooseAudioOutput(int stream) {
    const AVCodecParameters* par = m_fc->streams[stream]->codecpar;
    const int rate = par->sample_rate;
    const int channels = par->ch_layout.nb_channels;
    g_outSampleRates = rate > 48000 ? 48000 : (rate < 44100 ? 44100 : rate);
    g_outChannels = (channels == 1 || channels == 2) ? channels : 2;
    LogManager::GetInstance()->Msg(1, "[Media]audio %d Hz %d ch -> %d Hz %d ch", rate, channels,
                                   g_outSampleRates.load(), g_outChannels.load());
}

void Media::GetCodecContex(AVCodecContext*& cc, int stream) {
    cc = nullptr;
    if (!m_fc || stream < 0 || stream >= static_cast<int>(m_fc->nb_streams))
        return;
    const AVCodecParameters* par = m_fc->streams[stream]->codecpar;
    if (!par)
        return;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    if (!codec)
        return;
    AVCodecContext* ctx = avcodec_alloc_context3(codec);
    if (!ctx)
        return;
    if (avcodec_parameters_to_context(ctx, par) < 0) {
        avcodec_free_context(&ctx);
        return;
    }
    ctx->thread_count = m_decoderThreads.load();
    ctx->pkt_timebase = m_fc->streams[stream]->time_base;
    if (avcodec_open2(ctx, codec, nullptr) < 0) {
        avcodec_free_context(&ctx);
        return;
    }
    cc = ctx;
}

void Media::StartThreads() {
    ThreadManager* tm = ThreadManager::GetInstance();
    tm->CreateThread(THREAD_DEMUX, QStringLiteral("demux"));
    tm->CreateThread(THREAD_PUSH_DECODE, QStringLiteral("decode"));
    if (m_vcc) {
        SetProgressBy(1);
        tm->CreateThread(THREAD_VIDEODECODE, QStringLiteral("video"));
    }
    if (m_acc) {
        SetProgressBy(0);
        tm->CreateThread(THREAD_AUDIODECODE, QStringLiteral("audio"));
    }
}

int Media::Fail(int ret) {
    LogManager::GetInstance()->Msg(3, "url:%s", AddressForLog(m_url).toUtf8().constData());
    OutError(ret);
    // The session's threads (started when an open is cancelled after it
    // succeeded) read the stream globals until they have stopped.
    CloseLocked();
    g_v_base = g_a_base = 0;
    g_vs = g_as = -1;
    g_W = g_H = 0;
    g_error = -1;
    return ret;
}

int Media::Close() {
    ++m_abortGen;   // aborts an Open that is still running
    Sync session(&m_sessionMutex);
    CloseLocked();
    return 0;
}

void Media::CloseLocked() {
    m_closing = true;   // aborts blocking I/O of the threads
    m_url.clear();
    SetItem(QString());
    ThreadManager* tm = ThreadManager::GetInstance();
    for (const EngineThread& t : kSessionThreads)
        tm->StopThread(t.type, QString::fromLatin1(t.tag));
    const bool allEnded = WaitSameTransferQuit();
    Decoder::GetInstance()->Flush(-1);
    NextSerial();
    InputPacketQueue::GetInstance()->Reset();
    OutVideoFrameQueue::GetInstance()->Reset();
    OutAudioFrameQueue::GetInstance()->Reset();
    SetVideoCurPos(-1);
    SetAudioCurPos(-1);
    {
        Sync lock(&m_mutexSeek);
        m_seekPos = -1;
    }
    if (m_fc) {
        if (allEnded) {
            avcodec_free_context(&m_vcc);
            avcodec_free_context(&m_acc);
            TransferInput::Close(&m_fc);
        } else {
            // A thread that did not stop may still use them: kept until
            // it has ended.
            LogManager::GetInstance()->Msg(4, "[Media]threads left running, contexts kept until they end");
            m_leftBehind.append({m_fc, m_vcc, m_acc});
        }
    }
    FreeLeftBehind();
    if (IMainWindow* w = getMainWindow())
        w->CleanData();
    Reset();
    m_closing = false;
}

bool Media::WaitSameTransferQuit() {
    ThreadManager* tm = ThreadManager::GetInstance();
    QElapsedTimer elapsed;
    elapsed.start();
    bool abandoned = false;
    for (;;) {
        const int pass = static_cast<int>(elapsed.elapsed() / 100);
        if (pass >= kWaitPasses) {
            LogManager::GetInstance()->Msg(4, "wait thread quit time out");
            return false;
        }
        tm->CleanThread();
        bool left = false;
        for (const EngineThread& t : kSessionThreads) {
            if (tm->IsInvalidThreadExist(t.type, QString::fromLatin1(t.tag), pass, kAbandonAfterPass)) {
                left = true;
                abandoned = abandoned || pass > kAbandonAfterPass;
            }
        }
        if (!left)
            return !abandoned;
        QThread::msleep(2);
    }
}

void Media::FreeLeftBehind() {
    if (m_leftBehind.isEmpty())
        return;
    ThreadManager* tm = ThreadManager::GetInstance();
    for (const EngineThread& t : kSessionThreads) {
        if (tm->AbandonedRunning(t.type))
            return;
    }
    LogManager::GetInstance()->Msg(3, "[Media]left threads ended: %d kept session(s) freed",
                                   static_cast<int>(m_leftBehind.size()));
    for (LeftBehind& kept : m_leftBehind) {
        avcodec_free_context(&kept.vcc);
        avcodec_free_context(&kept.acc);
        TransferInput::Close(&kept.fc);
    }
    m_leftBehind.clear();
}

void Media::Reset() {
    m_openFlag = false;
    m_vsList.clear();
    m_asList.clear();
    m_ssList.clear();
    SetProgressBy(0);
    m_cur_vs = m_cur_as = m_cur_ss = -1;
    SetVideoCurPos(-1);
    SetAudioCurPos(-1);
    {
        Sync lock(&m_mutexSeek);
        m_seekPos = -1;
    }
    {
        Sync lock(&m_mutexProgress);
        m_totalSeconds = m_currentSeconds = m_currentMillSeconds = 0;
        m_playTime = 0;
    }
    m_fc = nullptr;
    m_vcc = m_acc = nullptr;
    m_v_base = m_a_base = 0;
    m_v_timebase = m_a_timebase = AVRational{0, 1};
    SetState(MEDIA_STATE_STOPPED);
    {
        Sync v(&m_mutexVideoPos);
        Sync a(&m_mutexAudioPos);
        m_firstVideoPts = m_firstAudioPts = 0;
    }
    g_error = 0;
    m_streamFailed = false;
    m_inputBrokeOff = false;
    m_inputGaveOut = false;
    {
        Sync lock(&m_mutexProgress);
        m_span = PlayedSpan();
    }
    m_inputEndsUs = INT64_MIN;
    SetInputRead(INT64_MIN, false);
    m_sessionReachUs = INT64_MIN;
    m_hdrFlag = 0;
    m_isUrl = false;
    m_openStart = -1;
}

void Media::SetOptions(const SessionOptions& options) {
    m_options.Set(options);
    InputPacketQueue::GetInstance()->SetWindows(options.aheadMs, options.decodeAheadMs);
}

SessionOptions Media::Options() {
    return m_options.Get();
}


void Media::GetAVFormatContext(AVFormatContext*& fc) {
    fc = m_fc;
}

void Media::GetVideoCodecContext(AVCodecContext*& cc, int& stream) {
    cc = m_vcc;
    stream = m_vcc ? m_cur_vs : -1;
}

void Media::GetAudioCodecContext(AVCodecContext*& cc, int& stream) {
    cc = m_acc;
    stream = m_acc ? m_cur_as : -1;
}

bool Media::GetOpenFlag() {
    return m_openFlag;
}

int Media::GetHdrFlag() {
    return m_hdrFlag;
}

QString Media::GetUrl() {
    return m_url;
}

QString Media::GetItem() {
    Sync lock(&m_mutexItem);
    return m_item;
}

void Media::SetItem(const QString& item) {
    Sync lock(&m_mutexItem);
    m_item = item;
}

bool Media::IsUrl() {
    return m_isUrl;
}

void Media::SetDecoderThreads(int threads) {
    m_decoderThreads = threads > 0 ? threads : 1;
}

int Media::GetDecoderThreads() {
    return m_decoderThreads;
}

void Media::Init() {
    avformat_network_init();
}

void Media::Destroy() {
    avformat_network_deinit();
}
