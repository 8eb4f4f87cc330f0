#include "nestedinputs.h"

#include "peercheck.h"

#include <utility>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
}

NestedInputs::NestedInputs(std::shared_ptr<const PeerCheck> check) : m_check(std::move(check)) {}

void NestedInputs::Install(AVFormatContext* fc) {
    m_open = fc->io_open;
    // FFmpeg gives the contexts a demuxer nests in fc the same opaque.
    fc->opaque = this;
    fc->io_open = &NestedInputs::Open;
}

NestedInputs* NestedInputs::Of(const AVFormatContext* fc) {
    return fc && fc->io_open == &NestedInputs::Open ? static_cast<NestedInputs*>(fc->opaque) : nullptr;
}

int NestedInputs::Open(AVFormatContext* fc, AVIOContext** pb, const char* url, int flags, AVDictionary** options) {
    NestedInputs* nested = Of(fc);
    if (!nested)
        return AVERROR(EINVAL);
    AVDictionary* own = nullptr;
    AVDictionary** opts = options ? options : &own;
    if (nested->m_check)
        nested->m_check->AddTo(opts);
    const int ret = nested->m_open(fc, pb, url, flags, opts);
    av_dict_free(&own);
    return ret;
}
