#include "noanswer.h"

#include <cerrno>
#include <initializer_list>

extern "C" {
#include <libavutil/error.h>
}

bool NoAnswer::Is(int error) {
    // FFmpeg's TCP reader fails a name it cannot resolve, and its TLS reader
    // a handshake broken off or a certificate it refuses (a network's
    // sign-in page stands where the host was), with EIO; its HTTP reader a
    // connection closed before the status line with the end of the input.
    // An error status has codes of its own (AVERROR_HTTP_*).
    for (int code : {ECONNREFUSED, ENETUNREACH, EHOSTUNREACH, ENETDOWN, EHOSTDOWN, ETIMEDOUT, ECONNRESET, ECONNABORTED,
                     EPIPE, EIO}) {
        if (error == AVERROR(code))
            return true;
    }
    return error == AVERROR_EOF;
}
