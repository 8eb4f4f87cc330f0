// How long a transfer of a session may bring no byte before it counts as
// cut there: a host that holds a request (a byte range after a reopening's
// header read) without a byte, or a body with no byte more, is a cut that
// got no further, counted as one that closed (CutHistory), not a stall the
// session's I/O watchdog gives up (which says nothing of the host). FFmpeg's
// own bound on each wait of a connection (rw_timeout): its reader then
// fails the read or the request with ETIMEDOUT.
#pragma once

struct AVDictionary;

struct QuietLimit {
    static constexpr int kMs = 10000;
    // Sets it on the options a transfer is opened with.
    static void AddTo(AVDictionary** options);
};
