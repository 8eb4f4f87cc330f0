// How long a transfer of a session may bring no byte before it counts as
// cut there: a host that holds a request (a byte range after a reopening's
// header read) without a byte, or a body with no byte more, is a cut that
// got no further, counted as one that closed (CutHistory), not a stall the
// session's I/O watchdog gives up (which says nothing of the host). FFmpeg's
// own bound on each wait of a connection (rw_timeout): its reader then
// fails the read or the request with ETIMEDOUT. Read by each transfer as it
// is opened.
#pragma once

struct AVDictionary;

class QuietLimit {
public:
    static constexpr int kDefaultMs = 10000;
    // Sets it on the options a transfer is opened with.
    static void AddTo(AVDictionary** options);
    // Another bound for the transfers opened from now on (a test that
    // waits out a longer stall); 0 or less: the default.
    static void Set(int ms);
    static int Ms();
};
