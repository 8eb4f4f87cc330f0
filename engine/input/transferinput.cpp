#include "transferinput.h"

#include "httpsonly.h"
#include "nestedinputs.h"
#include "noanswer.h"
#include "peercheck.h"
#include "quietlimit.h"
#include "redirectfailure.h"

#include <QDateTime>
#include <atomic>
#include <utility>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/version.h>
}

namespace {
constexpr int kBufferBytes = 32768;
// How far ahead a chosen place may lie and still be read up to rather than
// asked for: about two seconds of a song at 128 kb/s.
constexpr int64_t kShortReadBytes = 32768;

thread_local bool t_placeSeek = false;

// The input whose seek runs on this thread: FFmpeg's context calls its own
// seek only from within the seek (or size) asked of it, which only our
// input asks.
thread_local TransferInput* t_seeking = nullptr;
// FFmpeg's seek of an address, the same for every input it opens.
std::atomic<int64_t (*)(void*, int64_t, int)> s_sourceSeek{nullptr};

class Seeking {
public:
    explicit Seeking(TransferInput* input) : m_before(t_seeking) { t_seeking = input; }
    ~Seeking() { t_seeking = m_before; }

private:
    TransferInput* m_before;
};
}   // namespace

int TransferInput::Open(AVFormatContext* fc, const char* url, const char* whitelist,
                        std::shared_ptr<const PeerCheck> check) {
    auto* input = new TransferInput;
    input->m_interrupt = fc->interrupt_callback;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "protocol_whitelist", whitelist, 0);
    if (check)
        check->AddTo(&options);
    QuietLimit::AddTo(&options);
    int ret = 0;
    bool left = false;
    {
        const HttpsOnly https(url);
        const RedirectFailure redirects;
        ret = redirects.Of(avio_open2(&input->m_source, url, AVIO_FLAG_READ, &fc->interrupt_callback, &options));
        left = https.Left();
    }
    av_dict_free(&options);
    if (left || (ret >= 0 && PeerCheck::LeftHttps(url, input->m_source))) {
        avio_closep(&input->m_source);
        ret = AVERROR(EACCES);
    }
    if (ret < 0) {
        delete input;
        return ret;
    }
    input->m_url = url;
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
    if (buffer)
        input->m_outer = avio_alloc_context(buffer, kBufferBytes, 0, input, &TransferInput::Read, nullptr,
                                            &TransferInput::Seek);
    if (!input->m_outer) {
        av_free(buffer);
        avio_closep(&input->m_source);
        delete input;
        return AVERROR(ENOMEM);
    }
    // The demuxers ask the input whether it can seek (a live transcode
    // cannot), as they would ask FFmpeg's own.
    input->m_outer->seekable = input->m_source->seekable;
    input->m_outer->av_class = OptionsClass();
    input->m_size = avio_size(input->m_source);
    input->m_sourceSeek = input->m_source->seek;
    if (input->m_sourceSeek) {
        s_sourceSeek = input->m_sourceSeek;
        input->m_source->seek = &TransferInput::SourceSeek;
    }
    fc->pb = input->m_outer;
    input->m_nested = std::make_unique<NestedInputs>(std::move(check));
    input->m_nested->Install(fc);
    return 0;
}

TransferInput* TransferInput::Of(const AVIOContext* pb) {
    return pb && pb->read_packet == &TransferInput::Read ? static_cast<TransferInput*>(pb->opaque) : nullptr;
}

const AVClass* TransferInput::OptionsClass() {
    static const AVClass s_class = [] {
        AVClass c{};
        c.class_name = "TransferInput";
        c.item_name = av_default_item_name;
        c.version = LIBAVUTIL_VERSION_INT;
        c.child_next = &TransferInput::SourceOf;
        return c;
    }();
    return &s_class;
}

void* TransferInput::SourceOf(void* outer, void* prev) {
    const TransferInput* input = prev ? nullptr : Of(static_cast<const AVIOContext*>(outer));
    return input ? input->m_source : nullptr;
}

void TransferInput::Free(AVIOContext* pb) {
    TransferInput* input = Of(pb);
    if (!input)
        return;
    av_freep(&input->m_outer->buffer);
    avio_context_free(&input->m_outer);
    avio_closep(&input->m_source);
    delete input;
}

bool TransferInput::PartsGaveOut(const AVIOContext* pb) {
    const TransferInput* input = Of(pb);
    return input && input->m_nested && input->m_nested->GaveOut();
}

bool TransferInput::LedToPlainHttp(const AVIOContext* pb) {
    const TransferInput* input = Of(pb);
    return input && (input->m_ledToPlainHttp || (input->m_nested && input->m_nested->LedToPlainHttp()));
}

void TransferInput::Close(AVFormatContext** fc) {
    if (!fc || !*fc)
        return;
    // A format context given an input of its own does not close it.
    AVIOContext* pb = Of((*fc)->pb) ? (*fc)->pb : nullptr;
    avformat_close_input(fc);
    Free(pb);
}

int TransferInput::FirstError(const AVFormatContext* fc) {
    const TransferInput* input = fc ? Of(fc->pb) : nullptr;
    return input ? input->m_firstError : 0;
}

long long TransferInput::Reached(const AVFormatContext* fc) {
    const TransferInput* input = fc ? Of(fc->pb) : nullptr;
    if (!input)
        return -1;
    return input->m_brokeAt >= 0 ? input->m_brokeAt : input->m_source->pos;
}

bool TransferInput::BrokeAtItsStart(const AVFormatContext* fc) {
    const TransferInput* input = fc ? Of(fc->pb) : nullptr;
    return input && input->m_brokeAt >= 0 && input->m_brokeAt == input->m_transferFrom;
}

bool TransferInput::Unanswered(const AVFormatContext* fc) {
    const TransferInput* input = fc ? Of(fc->pb) : nullptr;
    if (!input)
        return false;
    return (input->m_refused && input->m_unanswered) ||
           (input->m_nested && input->m_nested->GaveOut() && input->m_nested->GaveOutUnanswered());
}

bool TransferInput::PartsUnanswered(const AVIOContext* pb) {
    const TransferInput* input = Of(pb);
    return input && input->m_nested && input->m_nested->GaveOut() && input->m_nested->GaveOutUnanswered();
}

qint64 TransferInput::AskingSince(const AVFormatContext* fc) {
    const TransferInput* input = fc ? Of(fc->pb) : nullptr;
    return input ? input->m_askingSince : -1;
}

int TransferInput::Read(void* opaque, uint8_t* buf, int size) {
    auto* input = static_cast<TransferInput*>(opaque);
    AVIOContext* source = input->m_source;
    // A place sought has been found (Seek): the next reads fill the buffer
    // afresh again.
    if (!t_placeSeek)
        input->m_outer->max_packet_size = 0;
    if (input->Refused())
        return input->m_outer->error;
    if (input->m_endedHere)
        return AVERROR_EOF;
    // A transfer that brought no byte within QuietLimit is cut there: its
    // connection is not waited on again (each read would wait as long).
    if (input->m_firstError == AVERROR(ETIMEDOUT))
        return input->m_firstError;
    input->Mirror();
    const int ret = avio_read_partial(source, buf, size);
    if (ret == 0)
        return AVERROR_EOF;
    if (ret > 0)
        input->m_abortedLast = false;
    input->Note(ret);
    return ret;
}

int64_t TransferInput::Seek(void* opaque, int64_t offset, int whence) {
    auto* input = static_cast<TransferInput*>(opaque);
    const Seeking seeking(input);
    if (whence & AVSEEK_SIZE)
        return input->Size();
    if (input->Refused())
        return input->m_outer->error;
    input->Mirror();
    // FFmpeg's reader reads up to any place within its connection's
    // receive window (megabytes on a fast link, or on loopback), which a
    // slow network takes as long to bring as the song takes to play: a
    // chosen place further ahead is asked of the host.
    AVIOContext* source = input->m_source;
    const bool askHost = t_placeSeek && whence == SEEK_SET && offset - avio_tell(source) > kShortReadBytes;
    if (askHost) {
        source->direct = 1;
        // Until the place is found, each read fills a quarter of our
        // buffer and the next ones go on after it: the bytes just read stay
        // for a step a little back (an MP3 searching for its frame around
        // the place), which would otherwise ask the host again for each
        // step whenever a slow network brought them in small pieces. The
        // session's reads after it fill the buffer afresh each time, as
        // before (Read).
        input->m_outer->max_packet_size = kBufferBytes / 4;
    }
    const int64_t ret = avio_seek(source, offset, whence);
    if (askHost)
        source->direct = 0;
    if (ret >= 0) {
        input->m_endedHere = false;
    } else if (input->m_endedHere) {
        // The file ends where it was sought (SourceSeek): its reads get that
        // end, nothing held is read past it, and a seek back to a byte
        // before it is asked of us.
        input->m_outer->buf_ptr = input->m_outer->buf_end = input->m_outer->buffer;
        input->m_outer->eof_reached = 1;
        return ret;
    }
    // A seek a little ahead reads up to its place: what that read met is
    // the input's as if it had read it itself.
    if (ret < 0 && (source->error < 0 || source->eof_reached)) {
        input->Note(source->error);
        if (source->error < 0)
            input->m_outer->error = source->error;
        input->m_outer->eof_reached = source->eof_reached;
    }
    return ret;
}

TransferInput::PlaceSeek::PlaceSeek() : m_before(t_placeSeek) {
    t_placeSeek = true;
}

TransferInput::PlaceSeek::~PlaceSeek() {
    t_placeSeek = m_before;
}

int64_t TransferInput::Size() {
    // FFmpeg's HTTP reader forgets the length once a byte range is refused
    // (its answer names none, or "*"); the file is as long as announced.
    const int64_t size = m_sourceSeek ? m_sourceSeek(m_source->opaque, 0, AVSEEK_SIZE) : avio_size(m_source);
    if (size >= 0)
        m_size = size;
    return size >= 0 ? size : m_size;
}

int64_t TransferInput::SourceSeek(void* opaque, int64_t offset, int whence) {
    TransferInput* input = t_seeking;
    if (!input)   // not asked through an input of ours
        return s_sourceSeek.load()(opaque, offset, whence);
    if (whence & AVSEEK_SIZE)
        return input->Size();
    const int64_t size = input->Size();
    int64_t ret = 0;
    bool left = false;
    {
        const HttpsOnly https(input->m_url.c_str());
        const RedirectFailure redirects;
        input->m_askingSince = QDateTime::currentSecsSinceEpoch();
        ret = input->m_sourceSeek(opaque, offset, whence);
        if (ret < 0)
            ret = redirects.Of(static_cast<int>(ret));
        input->m_askingSince = -1;
        left = https.Left();
    }
    if (left) {
        // Stopped before it was asked of a plain http host.
        input->m_ledToPlainHttp = true;
        input->Refuse(offset, AVERROR(EACCES));
        return AVERROR(EACCES);
    }
    // An input that cannot seek (a live transcode) is asked again only from
    // its start: FFmpeg's HTTP reader answers a seek elsewhere to the byte
    // a refused one named as if it went there, the transfer under way (a
    // broken one too) going on.
    const bool asksAgain = (input->m_source->seekable & AVIO_SEEKABLE_NORMAL) || ret == 0;
    if (ret >= 0 && !(whence & AVSEEK_SIZE) && asksAgain) {
        // A new transfer from the byte sought: nothing of the last one's
        // failure is its own. One that a redirect brought over plain http
        // is refused, none of its bytes read.
        if (PeerCheck::LeftHttps(input->m_url.c_str(), input->m_source)) {
            input->m_ledToPlainHttp = true;
            input->Refuse(ret, AVERROR(EACCES));
            return AVERROR(EACCES);
        }
        input->m_firstError = 0;
        input->m_abortedLast = false;
        input->m_endedHere = false;
        input->m_brokeAt = -1;
        input->m_transferFrom = ret;
        input->m_source->error = 0;
    } else if (ret < 0 && whence == SEEK_SET && (input->m_source->seekable & AVIO_SEEKABLE_NORMAL) && offset > 0 &&
               ret != AVERROR_EXIT &&
               !(input->m_interrupt.callback && input->m_interrupt.callback(input->m_interrupt.opaque))) {
        // The host was asked for the bytes from `offset` and gave none from
        // there (a refusal of any status, an answer that brought no byte
        // within QuietLimit, or the file from its start where a byte range
        // was asked). Within the file, or once the session plays where no
        // length was ever announced (the demuxer then asks only for bytes
        // its index names), that is a refusal. At the open, a file whose
        // length was never announced ends there, as FFmpeg's reader ends
        // one at its announced length: the demuxer, which skips past the
        // end of each box it reads, would otherwise read on from the byte
        // the transfer under way had reached, taking media bytes for boxes
        // and asking the host for each place they name.
        if (offset < size || (size < 0 && input->m_nested && input->m_nested->SessionPlays())) {
            input->Refuse(offset, static_cast<int>(ret));
            input->m_unanswered = NoAnswer::Is(static_cast<int>(ret));
        } else if (size < 0) {
            input->m_endedHere = true;
        }
    }
    return ret;
}

void TransferInput::Refuse(int64_t offset, int error) {
    // That transfer is cut where it begins, bringing nothing.
    m_firstError = error;
    m_abortedLast = false;
    m_brokeAt = offset;
    m_transferFrom = offset;
    m_refused = true;
    m_unanswered = false;
    m_outer->error = error;
    m_outer->eof_reached = 1;
}

bool TransferInput::Refused() {
    // Asked no more until the session forgets the failure (a seek of its
    // own): the demuxer's reads and seeks after it would ask the host over
    // and over.
    if (m_refused && m_outer->error >= 0)
        m_refused = false;
    return m_refused;
}

void TransferInput::Mirror() {
    // The two contexts act as one, as FFmpeg's alone would: whatever
    // cleared our end or error (a seek, the session after one) clears
    // its, and it tries its transfer again.
    m_source->eof_reached = m_outer->eof_reached;
    m_source->error = m_outer->error;
}

void TransferInput::Note(int error) {
    if (error >= 0 || error == AVERROR_EOF)
        return;
    // The session's own abort (its watchdog, a read giving way to a seek)
    // says nothing of the transfer; a failure that follows it before a
    // byte does is the abort's (a TLS session it broke).
    if (error == AVERROR_EXIT || (m_interrupt.callback && m_interrupt.callback(m_interrupt.opaque))) {
        m_abortedLast = true;
    } else if (m_firstError == 0) {
        m_firstError = m_abortedLast ? AVERROR_EXIT : error;
        m_brokeAt = m_source->pos;
    }
}
