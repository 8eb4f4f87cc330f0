#include "nestedinputs.h"

#include "httpsonly.h"
#include "log.h"
#include "noanswer.h"
#include "peercheck.h"
#include "quietlimit.h"
#include "resumedinput.h"

#include <utility>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/avstring.h>
#include <libavutil/dict.h>
}

namespace {
// A segment FFmpeg's HLS reader decrypts as it reads ("crypto+https://...",
// "crypto:..."): it needs the key the reader asked for just before.
bool Decrypted(const char* url) {
    return url && av_strncasecmp(url, "crypto", 6) == 0 && (url[6] == '+' || url[6] == ':');
}
}   // namespace

NestedInputs::NestedInputs(std::shared_ptr<const PeerCheck> check) : m_check(std::move(check)) {}

void NestedInputs::Install(AVFormatContext* fc) {
    m_open = fc->io_open;
    m_close = fc->io_close2;
    // FFmpeg gives the contexts a demuxer nests in fc the same opaque.
    fc->opaque = this;
    fc->io_open = &NestedInputs::Open;
    fc->io_close2 = &NestedInputs::Close;
}

NestedInputs* NestedInputs::Of(const AVFormatContext* fc) {
    return fc && fc->io_open == &NestedInputs::Open ? static_cast<NestedInputs*>(fc->opaque) : nullptr;
}

bool NestedInputs::GaveOut(const AVFormatContext* fc) {
    const NestedInputs* nested = Of(fc);
    return nested && nested->m_gaveOut.load();
}

void NestedInputs::Forget(AVFormatContext* fc) {
    NestedInputs* nested = Of(fc);
    if (!nested || !nested->m_gaveOut.exchange(false))
        return;
    nested->m_gaveOutUnanswered = false;
    LogManager::GetInstance()->Msg(1, "[input]the demuxer's own inputs are tried again at the new place");
}

void NestedInputs::Playing(AVFormatContext* fc) {
    NestedInputs* nested = Of(fc);
    if (!nested)
        return;
    // What the open could not have (a master playlist's variants left out)
    // ends nothing of what plays.
    nested->m_gaveOut = false;
    nested->m_failedInARow = 0;
    nested->m_playing = true;
}

void NestedInputs::GiveOut() {
    m_gaveOutUnanswered = false;
    m_gaveOut = true;
}

void NestedInputs::GaveUp(const char* url, bool unanswered) {
    if (m_playing.load()) {
        m_gaveOutUnanswered = unanswered;
        m_gaveOut = true;
    } else {
        PassedOver(nullptr, url, unanswered);
    }
}

int NestedInputs::OpenSource(AVFormatContext* fc, AVIOContext** pb, const char* url, int flags,
                             AVDictionary** options) const {
    int ret = 0;
    bool left = false;
    {
        const HttpsOnly https(url);
        ret = m_open(fc, pb, url, flags, options);
        left = https.Left();
    }
    if (left) {
        // Stopped before anything was asked of the plain http host.
        m_ledToPlainHttp = true;
        if (ret >= 0)
            m_close(fc, *pb);
        *pb = nullptr;
        return AVERROR(EACCES);
    }
    if (ret < 0 || !PeerCheck::LeftHttps(url, *pb))
        return ret;
    m_ledToPlainHttp = true;
    m_close(fc, *pb);
    *pb = nullptr;
    return AVERROR(EACCES);
}

int NestedInputs::CloseSource(AVFormatContext* fc, AVIOContext* pb) const {
    return m_close(fc, pb);
}

int NestedInputs::Open(AVFormatContext* fc, AVIOContext** pb, const char* url, int flags, AVDictionary** options) {
    NestedInputs* nested = Of(fc);
    if (!nested)
        return AVERROR(EINVAL);
    // A part that could not be had ends the session's input there: nothing
    // after it is asked for.
    const bool keyGivenUp = nested->m_keyGivenUp.exchange(false);
    if (nested->m_gaveOut.load())
        return AVERROR(EIO);
    if (keyGivenUp && Decrypted(url)) {
        // The part given up just before it was its key.
        LogManager::GetInstance()->Msg(3, "[input]a segment's key could not be had: no segment that needs it is "
                                          "asked for");
        nested->GiveOut();
        return AVERROR(EIO);
    }
    AVDictionary* own = nullptr;
    AVDictionary** opts = options ? options : &own;
    if (nested->m_check)
        nested->m_check->AddTo(opts);
    QuietLimit::AddTo(opts);
    if (flags & AVIO_FLAG_WRITE) {
        const int ret = nested->m_open(fc, pb, url, flags, opts);
        av_dict_free(&own);
        return ret;
    }
    const bool playing = nested->m_playing.load();
    // While the session plays, and at the open for the first part in a row
    // that cannot be had, a part not had when first asked is asked again
    // (ResumedInput) before it is given up.
    const bool tryAgain = playing || nested->m_failedInARow == 0;
    const int ret = ResumedInput::Open(*nested, fc, pb, url, flags, opts, tryAgain);
    av_dict_free(&own);
    if (!playing) {
        if (ret >= 0 && !ResumedInput::Pending(*pb))
            nested->m_failedInARow = 0;
        else if (ret < 0 && ret != AVERROR_EXIT && !ResumedInput::Aborted(fc))
            nested->PassedOver(fc, url, NoAnswer::Is(ret));
    }
    return ret;
}

void NestedInputs::PassedOver(AVFormatContext* fc, const char* url, bool unanswered) {
    // The reader passes over it; a key, though, leaves the segments that
    // need it nothing to be decrypted with (the next open tells).
    m_keyGivenUp = !Decrypted(url);
    const int failed = ++m_failedInARow;
    if (failed >= ResumedInput::kTries) {
        LogManager::GetInstance()->Msg(3, "[input]%d parts in a row could not be had: nothing more is asked for",
                                       failed);
        GiveOut();
        m_gaveOutUnanswered = unanswered;
        return;
    }
    // FFmpeg's HLS reader asks for the next part at once: a playlist whose
    // parts are all refused would be asked through at full speed.
    if (fc)
        ResumedInput::Pause(fc, ResumedInput::kFirstPauseMs << (failed - 1));
}

int NestedInputs::Close(AVFormatContext* fc, AVIOContext* pb) {
    if (ResumedInput::Is(pb)) {
        ResumedInput::Free(pb);
        return 0;
    }
    const NestedInputs* nested = Of(fc);
    return nested ? nested->m_close(fc, pb) : avio_close(pb);
}
