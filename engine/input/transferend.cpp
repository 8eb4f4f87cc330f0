#include "transferend.h"

#include "transferinput.h"

#include <cstring>
#include <initializer_list>

extern "C" {
#include <libavformat/avformat.h>
}

namespace {
// Demuxers that read their media through I/O contexts of their own: the
// session's context holds only their playlist or list.
bool ReadsOwnInputs(const AVInputFormat* format) {
    if (!format || (format->flags & AVFMT_NOFILE))
        return true;
    for (const char* name : {"hls", "dash", "concat"}) {
        if (std::strcmp(format->name, name) == 0)
            return true;
    }
    return false;
}
}   // namespace

TransferEnd::Kind TransferEnd::Of(AVFormatContext* fc) {
    AVIOContext* pb = fc ? fc->pb : nullptr;
    if (!pb || ReadsOwnInputs(fc->iformat))
        return Kind::Unknown;
    // A transfer that brought nothing from where it was asked (a byte range
    // refused, or held without a byte) is cut there, however far an
    // earlier one read (the whole file, read ahead).
    if (TransferInput::BrokeAtItsStart(fc))
        return Kind::Cut;
    // AVIOContext::pos: the byte of the source the data taken from it
    // reaches (after a seek, counted from the byte sought to). The size is
    // the announced one (FFmpeg's HTTP input answers it from the reply's
    // headers without another request).
    const int64_t size = avio_size(pb);
    const bool failed = pb->error < 0 && pb->error != AVERROR_EOF;
    if (size < 0) {
        // Aborted by the session (its watchdog, a close), or broken off:
        // no end of the media, whatever the transfer would have brought.
        // FFmpeg's HTTP reader reports a body without a length that ends
        // with its connection's clean close as one that ended early (an I/O
        // error); a reset connection, only on the first read that fails; a
        // TLS session broken by the session's abort, as an I/O error too
        // (the first error is then the abort).
        const int first = TransferInput::FirstError(fc);
        const bool broke = first < 0 && first != AVERROR_EOF && first != AVERROR(EIO);
        return pb->error == AVERROR_EXIT || broke ? Kind::Cut : Kind::Unannounced;
    }
    if (pb->pos >= size)
        return Kind::Delivered;
    // Short of the announced bytes: a read failed (FFmpeg's HTTP input
    // reports a body that ends early as an I/O error), or the demuxer
    // ended before the bytes did (an index or other data behind the media)
    // without any failure: the transfer itself did not break.
    return failed ? Kind::Cut : Kind::Delivered;
}

const char* TransferEnd::Name(Kind kind) {
    switch (kind) {
    case Kind::Delivered: return "delivered";
    case Kind::Cut: return "cut";
    case Kind::Unannounced: return "unannounced";
    default: return "unknown";
    }
}

long long TransferEnd::Reached(AVFormatContext* fc) {
    const long long source = TransferInput::Reached(fc);
    return source >= 0 || !fc || !fc->pb ? source : fc->pb->pos;
}

bool TransferEnd::Announced(AVFormatContext* fc) {
    return fc && fc->pb && avio_size(fc->pb) >= 0;
}

bool TransferEnd::BrokeAtItsStart(AVFormatContext* fc) {
    return TransferInput::BrokeAtItsStart(fc);
}
