// Tells a transfer whose host's redirects could not be followed from one the
// network gave no answer. FFmpeg's HTTP reader follows a redirect by itself,
// asking again over a new connection, and gives up after a handful of them
// (a host that sends every request back to itself, or around a loop) with
// an I/O error: the same error it gives a name the network cannot resolve
// (NoAnswer). A request its reader sent again within one open or seek was
// led on by its host's answer; an I/O error after that is the host's doing,
// given up as a host that refuses is, never waited out as an outage.
//
// FFmpeg names each request its reader of an address sends to its log
// ("request: ..."): that is how a scope counts them (Heard, called by the
// engine's FFmpeg log for every line).
#pragma once

class RedirectFailure {
public:
    // A scope on this thread around an open or a seek of an address.
    RedirectFailure();
    ~RedirectFailure();
    RedirectFailure(const RedirectFailure&) = delete;
    RedirectFailure& operator=(const RedirectFailure&) = delete;

    // `error` of the scope's open or seek: AVERROR(EPROTO), the host's
    // answer, where its reader asked again (it was redirected) and then
    // failed with an I/O error; otherwise `error` itself.
    int Of(int error) const;
    // The requests the scope's readers sent.
    int Requests() const { return m_requests; }

    // FFmpeg's log has a line of `format` from `context` on this thread.
    static void Heard(void* context, const char* format);

private:
    RedirectFailure* m_outer;
    int m_requests = 0;
};
