// What differs between the two players' media sessions, set at start-up
// before the first open and read by each open and each new engine thread.
#pragma once

#include <QtGlobal>

struct SessionOptions {
    // Only the first audio stream is selected, read and decoded (a song's
    // cover picture is left alone); a file without a decodable audio
    // stream does not open.
    bool audioOnly = false;
    // How far the demuxer may read ahead of the clock, and the decoder
    // decode ahead of it, in milliseconds.
    qint64 aheadMs = 100000;
    qint64 decodeAheadMs = 3000;
    // A stopped session (closed, failed or finished) reports its position
    // as its whole length.
    bool stoppedReportsComplete = false;
    // At the end of a stream: report it watched to the end and move to the
    // next file (the video player), or move by the play mode (the music
    // player, DataCenter::GoNext(true)).
    bool reportWatched = true;
    // Read errors other than the end of the input in a row before the
    // stream counts as broken off (stopped, Media::StreamFailed); 0 retries
    // for ever (the I/O watchdog still bounds a stall).
    int readErrorLimit = 0;
    // An open the network gives no answer to is waited out as a reopening
    // after a cut is (Media::OpenOutage), also the file's first: the music
    // player's play mode would otherwise move through its list while the
    // network is out. The video player's first open fails at once.
    bool outageAtFirstOpen = false;

    static SessionOptions Video();
    static SessionOptions Music();
};
