// How the bytes of a session's input ended, told from the input's I/O
// context once the demuxer has reported the input's end. The length of the
// transfer is what its source announced (an HTTP reply's Content-Length or
// Content-Range, a local file's size), counted from the byte the transfer
// began at (also a transfer that restarted at a byte range): every byte
// announced arrived, or the transfer broke off before them, or it announced
// no length at all and closed cleanly (a live transcode closing its
// connection at its end); one without a length that broke off (its
// connection reset, another read error) is cut as well. A container's own
// claim of its length plays no part here. Inputs whose
// demuxer reads the media through inputs of its own (a playlist's segments)
// cannot be told this way.
#pragma once

struct AVFormatContext;

class TransferEnd {
public:
    enum class Kind {
        // Every byte announced arrived (a local file read to its end).
        Delivered,
        // The transfer broke off (or was aborted) before the bytes it
        // announced, or, announcing none, with an error.
        Cut,
        // No length was announced; the transfer closed cleanly.
        Unannounced,
        // Not told by the I/O context (no context of its own, a playlist).
        Unknown,
    };

    static Kind Of(AVFormatContext* fc);
    static const char* Name(Kind kind);
    // The byte of the file where the transfer's data ends (where a cut
    // transfer broke off).
    static long long Reached(AVFormatContext* fc);
    // Whether the transfer broke off before it brought a byte (its host
    // sends nothing from where it was asked).
    static bool BrokeAtItsStart(AVFormatContext* fc);
    // Whether the transfer announced its length.
    static bool Announced(AVFormatContext* fc);
};
