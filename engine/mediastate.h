// The playback state of the media session; every engine thread and the
// window's timers poll it.
#pragma once

enum MediaState {
    MEDIA_STATE_PLAYING = 1,
    MEDIA_STATE_PAUSED = 2,
    MEDIA_STATE_STOPPED = 3,   // initial, closed, finished or interrupted
    MEDIA_STATE_SEEKING = 4,   // a seek waits for the demux thread
};
