/*
 * Wraps each nested input's FFmpeg context in one of ours, whose Read hides breaks in the transfer
 * from the demuxer. Read pulls from m_source; on a failure it closes the source and loops into
 * Resume. Resume pauses, then calls Reopen until a transfer is under way or the tries run out.
 * Reopen asks for a byte range from m_pos, or for the whole with Skip dropping the bytes already
 * given. m_pos, m_brought and m_fruitless carry the progress between these calls, and the object
 * lives in the context's opaque until Free.
 */
#include "resumedinput.h"

#include "httpsonly.h"
#include "log.h"
#include "logaddress.h"
#include "nestedinputs.h"
#include "noanswer.h"

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/version.h>
}

namespace {
constexpr int kBufferBytes = 32768;
// Pause sleeps in slices this long, so that an abort is seen within about 20 ms.
constexpr int kPauseSliceMs = 20;

// The address as the log may show it.
QByteArray ForLog(const char* url) {
    return AddressForLog(QString::fromUtf8(url)).toUtf8();
}

QByteArray ErrorText(int error) {
    // The zeroed buffer and the size less one keep the text terminated.
    char text[128] = {0};
    av_strerror(error, text, sizeof text - 1);
    return text;
}
}   // namespace

// m_url may be null if av_strdup fails; Open checks for this before opening.
ResumedInput::ResumedInput(NestedInputs& nested, AVFormatContext* fc, const char* url, int flags)
    : m_nested(nested), m_fc(fc), m_url(av_strdup(url)), m_flags(flags) {}

ResumedInput::~ResumedInput() {
    CloseSource();
    // avio_context_free leaves the buffer alone, so the buffer is freed first.
    if (m_outer) {
        av_freep(&m_outer->buffer);
        avio_context_free(&m_outer);
    }
    av_dict_free(&m_options);
    av_free(m_url);
}

// On failure the new input is deleted; on success it is owned through (*pb)->opaque and is
// released with Free.
int ResumedInput::Open(NestedInputs& nested, AVFormatContext* fc, AVIOContext** pb, const char* url, int flags,
                       AVDictionary** options, bool tryAgain) {
    auto* input = new ResumedInput(nested, fc, url, flags);
    // As asked, before FFmpeg takes its own options out of them.
    av_dict_copy(&input->m_options, *options, 0);
    // A negative offset is held at 0; one that strtoll cannot parse reads as 0.
    if (const AVDictionaryEntry* offset = av_dict_get(input->m_options, "offset", nullptr, 0))
        input->m_offset = std::max<int64_t>(0, std::strtoll(offset->value, nullptr, 10));
    int ret = input->m_url ? nested.OpenSource(fc, &input->m_source, url, flags, options) : AVERROR(ENOMEM);
    // Running out of memory, an abort or a session's interrupt is never retried; any other failure
    // leaves m_source null, so the first Read goes to Resume.
    if (ret < 0 && ret != AVERROR(ENOMEM) && ret != AVERROR_EXIT && tryAgain && !Aborted(input->m_fc)) {
        // Not had at its first byte: the first read asks again.
        input->m_cutError = ret;
        input->m_unanswered = NoAnswer::Is(ret);
        input->m_source = nullptr;
        ret = 0;
    }
    if (ret >= 0) {
        auto* buffer = static_cast<unsigned char*>(av_malloc(kBufferBytes));
        if (buffer)
            input->m_outer = avio_alloc_context(buffer, kBufferBytes, 0, input, &ResumedInput::Read, nullptr,
                                                &ResumedInput::Seek);
        if (!input->m_outer) {
            av_free(buffer);
            ret = AVERROR(ENOMEM);
        }
    }
    if (ret < 0) {
        delete input;
        return ret;
    }
    // A pending input has no source yet and reports itself as not seekable.
    input->m_outer->seekable = input->m_source ? input->m_source->seekable : 0;
    // Option lookups on ours reach the source through SourceOf.
    input->m_outer->av_class = OptionsClass();
    *pb = input->m_outer;
    return 0;
}

ResumedInput* ResumedInput::Of(const AVIOContext* pb) {
    return Is(pb) ? static_cast<ResumedInput*>(pb->opaque) : nullptr;
}

// Our contexts are told apart from others by their read callback.
bool ResumedInput::Is(const AVIOContext* pb) {
    return pb && pb->read_packet == &ResumedInput::Read;
}

bool ResumedInput::Pending(const AVIOContext* pb) {
    const ResumedInput* input = Of(pb);
    return input && !input->m_source && !input->m_givenUp;
}

// Contexts that are not ours give null here, and deleting null does nothing.
void ResumedInput::Free(AVIOContext* pb) {
    delete Of(pb);
}

const AVClass* ResumedInput::OptionsClass() {
    static const AVClass s_class = [] {
        AVClass c{};
        c.class_name = "ResumedInput";
        c.item_name = av_default_item_name;
        c.version = LIBAVUTIL_VERSION_INT;
        c.child_next = &ResumedInput::SourceOf;
        return c;
    }();
    return &s_class;
}

void* ResumedInput::SourceOf(void* outer, void* prev) {
    // The source is the only child: a non-null prev ends the walk.
    const ResumedInput* input = prev ? nullptr : Of(static_cast<const AVIOContext*>(outer));
    return input ? input->m_source : nullptr;
}

int ResumedInput::Read(void* opaque, uint8_t* buf, int size) {
    auto* input = static_cast<ResumedInput*>(opaque);
    for (;;) {
        if (!input->m_source) {
            const int ret = input->Resume();
            if (ret < 0)
                return ret;
        }
        const int ret = avio_read_partial(input->m_source, buf, size);
        if (ret > 0) {
            input->m_pos += ret;
            input->m_brought += ret;
            // Progress counts from the latest try: once 32768 bytes have arrived since it, the run
            // of fruitless tries starts again.
            if (input->m_brought >= kProgressBytes)
                input->m_fruitless = 0;
            return ret;
        }
        // FFmpeg's HTTP reader reports the clean close that ends a body
        // without a length as an I/O error: that is its end (a reset is not).
        if (ret == 0 || ret == AVERROR_EOF || (ret == AVERROR(EIO) && avio_size(input->m_source) < 0))
            return AVERROR_EOF;
        // The session's own abort says nothing of the transfer.
        if (ret == AVERROR_EXIT || Aborted(input->m_fc))
            return ret;
        input->m_cutError = ret;
        // A read that failed after an answer was had is the host's doing, not an unanswered
        // request.
        input->m_unanswered = false;
        input->CloseSource();
    }
}

int64_t ResumedInput::Seek(void* opaque, int64_t offset, int whence) {
    auto* input = static_cast<ResumedInput*>(opaque);
    if (!input->m_source)
        return AVERROR(EIO);
    // A size query is answered even after a resume, since it does not move the position.
    if (whence & AVSEEK_SIZE)
        return avio_size(input->m_source);
    // The bytes of a transfer asked again do not start where FFmpeg's
    // context counts from.
    if (input->m_resumed)
        return AVERROR(ENOSYS);
    int64_t ret = 0;
    bool left = false;
    {
        // A seek that asks the host again follows its redirects too.
        const HttpsOnly https(input->m_url);
        // AVSEEK_FORCE is removed before the seek is passed to the source.
        ret = avio_seek(input->m_source, offset, whence & ~AVSEEK_FORCE);
        left = https.Left();
    }
    // When the HttpsOnly scope reports Left, the seek fails with EACCES, and the closed source
    // sends the next Read to Resume.
    if (left) {
        input->m_cutError = AVERROR(EACCES);
        input->CloseSource();
        return AVERROR(EACCES);
    }
    if (ret >= 0)
        input->m_pos = ret;
    return ret;
}

int ResumedInput::Resume() {
    if (m_givenUp)
        return m_cutError;
    while (m_fruitless < kTries) {
        // Each pause doubles the last one: kFirstPauseMs, then twice that, then four times that.
        // m_fruitless is reset only by progress in Read, so a reopen that brings little still uses
        // up a try.
        const int pauseMs = kFirstPauseMs << m_fruitless;
        ++m_fruitless;
        LogManager::GetInstance()->Msg(3, "[input]a part at %s broke off at byte %lld (%s): asked again in %d ms, "
                                          "try %d of %d",
                                       ForLog(m_url).constData(), static_cast<long long>(m_pos),
                                       ErrorText(m_cutError).constData(), pauseMs, m_fruitless, kTries);
        if (!Pause(m_fc, pauseMs))
            return AVERROR_EXIT;
        const int ret = Reopen();
        if (ret >= 0) {
            m_brought = 0;
            m_resumed = true;
            return 0;
        }
        if (ret == AVERROR_EXIT || Aborted(m_fc))
            return AVERROR_EXIT;
        m_cutError = ret;
        m_unanswered = NoAnswer::Is(ret);
    }
    LogManager::GetInstance()->Msg(3, "[input]a part at %s could not be had past byte %lld after %d tries (%s): "
                                      "given up, nothing after it is asked for",
                                   ForLog(m_url).constData(), static_cast<long long>(m_pos), kTries,
                                   ErrorText(m_cutError).constData());
    m_givenUp = true;
    // The reader must see a failure, not an end, so a code that is not an error, or is EOF,
    // becomes EIO.
    if (m_cutError >= 0 || m_cutError == AVERROR_EOF)
        m_cutError = AVERROR(EIO);
    m_nested.GaveUp(m_url, m_unanswered);
    return m_cutError;
}

int ResumedInput::Reopen() {
    // From the byte where it broke, where a byte range can ask for it.
    if (m_pos > 0 && av_strstart(m_url, "http", nullptr)) {
        AVDictionary* options = nullptr;
        av_dict_copy(&options, m_options, 0);
        av_dict_set_int(&options, "offset", m_offset + m_pos, 0);
        const int ret = OpenSource(options);
        if (ret >= 0 || ret == AVERROR_EXIT || Aborted(m_fc))
            return ret;
        LogManager::GetInstance()->Msg(1, "[input]a part at %s not sent from byte %lld (%s): asked whole",
                                       ForLog(m_url).constData(), static_cast<long long>(m_pos),
                                       ErrorText(ret).constData());
    }
    // Whole, the bytes the reader has had dropped.
    AVDictionary* options = nullptr;
    av_dict_copy(&options, m_options, 0);
    // The whole means the original options, with their own offset, so m_pos bytes are dropped from
    // there on.
    int ret = OpenSource(options);
    // A failed skip closes the source, so Resume counts the try as failed.
    if (ret >= 0 && (ret = Skip(m_pos)) < 0)
        CloseSource();
    return ret;
}

int ResumedInput::OpenSource(AVDictionary* options) {
    const int ret = m_nested.OpenSource(m_fc, &m_source, m_url, m_flags, &options);
    // The copy is freed here whatever the outcome; NestedInputs may have taken entries out of it.
    av_dict_free(&options);
    return ret;
}

int ResumedInput::Skip(int64_t bytes) {
    // The scratch buffer is at most kBufferBytes, however far the skip goes.
    std::vector<unsigned char> dropped(static_cast<size_t>(std::min<int64_t>(bytes, kBufferBytes)));
    while (bytes > 0) {
        const int ret = avio_read(m_source, dropped.data(), static_cast<int>(std::min<int64_t>(bytes, kBufferBytes)));
        if (ret <= 0)
            return ret < 0 ? ret : AVERROR_EOF;
        bytes -= ret;
    }
    return 0;
}

bool ResumedInput::Pause(const AVFormatContext* fc, int ms) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point until = Clock::now() + std::chrono::milliseconds(ms);
    while (!Aborted(fc)) {
        const Clock::time_point now = Clock::now();
        if (now >= until)
            return true;
        std::this_thread::sleep_for(std::min<Clock::duration>(until - now, std::chrono::milliseconds(kPauseSliceMs)));
    }
    return false;
}

bool ResumedInput::Aborted(const AVFormatContext* fc) {
    const AVIOInterruptCB& callback = fc->interrupt_callback;
    // A context with no interrupt callback is never aborted.
    return callback.callback && callback.callback(callback.opaque);
}

void ResumedInput::CloseSource() {
    if (m_source)
        m_nested.CloseSource(m_fc, m_source);
    // A null m_source is what makes the next Read call Resume.
    m_source = nullptr;
}
