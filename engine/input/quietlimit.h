// How long a transfer of a session may bring no byte before it counts as
// cut there, its first byte included: a host that holds a request (a byte
// range after a reopening's header read) without a byte, or a body with no
// byte more, is a cut that got no further, counted as one that closed
// (CutHistory); a request that gets no answer at all is the network's
// (NoAnswer). As long as the session's I/O limit: a slow host or a network
// that falls silent for a while is waited for as long as a read is. FFmpeg's
// own bound on each wait of a connection (rw_timeout): its reader then
// fails the read or the request with ETIMEDOUT. Read by each transfer as it
// is opened.
#pragma once

struct AVDictionary;

class QuietLimit {
public:
    static constexpr int kDefaultMs = 30000;
    // Sets it on the options a transfer is opened with.
    static void AddTo(AVDictionary** options);
    // Another bound for the transfers opened from now on (a test that
    // waits out a shorter or longer stall); 0 or less: the default.
    static void Set(int ms);
    static int Ms();
};
