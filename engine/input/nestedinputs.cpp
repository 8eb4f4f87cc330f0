#include "nestedinputs.h"

#include "httpsonly.h"
#include "log.h"
#include "peercheck.h"
#include "quietlimit.h"
#include "resumedinput.h"

#include <utility>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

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
    if (nested && nested->m_gaveOut.exchange(false))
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
    m_gaveOut = true;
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
    if (nested->m_gaveOut.load())
        return AVERROR(EIO);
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
    const int ret = ResumedInput::Open(*nested, fc, pb, url, flags, opts, playing);
    av_dict_free(&own);
    if (!playing)
        nested->PaceAtOpen(fc, ret);
    return ret;
}

void NestedInputs::PaceAtOpen(AVFormatContext* fc, int ret) {
    if (ret >= 0) {
        m_failedInARow = 0;
        return;
    }
    if (ret == AVERROR_EXIT || ResumedInput::Aborted(fc))
        return;
    // FFmpeg's HLS reader passes over a part it cannot open and asks for
    // the next at once: a playlist whose parts are all refused would be
    // asked through at full speed.
    const int failed = ++m_failedInARow;
    if (failed >= ResumedInput::kTries) {
        LogManager::GetInstance()->Msg(3, "[input]%d parts in a row could not be opened: nothing more is asked "
                                          "for", failed);
        GiveOut();
        return;
    }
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
