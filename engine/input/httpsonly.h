// Keeps an https transfer on https while FFmpeg's HTTP reader asks its host
// for it: the reader follows a redirect by itself, down to plain http too,
// over a connection of its own (the protocols a session may use cannot stop
// it: the TLS reader runs over the same TCP), so the request line, the
// address and the cookies would leave in the clear before anything of the
// answer could be checked. While a transfer asked over https (a media
// address, a playlist, a variant, a segment, a key; "crypto+https" too) is
// opened or asked again from another byte on this thread, the place its
// reader will ask next is read before each of its blocking steps (the
// session's interrupt callback asks Stops()), and once that place is not
// https the step is stopped: the plain host gets no byte of a request (at
// most a connection opened and closed at once). The refusal is logged.
//
// FFmpeg names its reader of an address to its log before it sends each
// request ("request: ..."): that is how the scope learns which reader is
// its own (Heard, called by the engine's FFmpeg log for every line).
#pragma once

#include <string>

class HttpsOnly {
public:
    // A scope on this thread for the transfer asked at `asked`; it watches
    // nothing unless `asked` is https.
    explicit HttpsOnly(const char* asked);
    ~HttpsOnly();
    HttpsOnly(const HttpsOnly&) = delete;
    HttpsOnly& operator=(const HttpsOnly&) = delete;

    // Whether this scope stopped its transfer for leaving https.
    bool Left() const { return m_left; }

    // Whether the blocking step under way on this thread is to be stopped:
    // the transfer of the scope is about to leave https.
    static bool Stops();
    // FFmpeg's log names `context` (any of its objects) on this thread.
    static void Heard(void* context);

private:
    HttpsOnly* m_outer;
    std::string m_asked;
    bool m_watched = false;
    void* m_reader = nullptr;   // FFmpeg's reader of the address (its URLContext)
    bool m_left = false;
};
