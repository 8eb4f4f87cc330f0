// Last-error codes kept by the data center. A code and its text are stored
// and read together; the transport bars show them.
#pragma once

enum PLAY_ERROR {
    PLAY_ERROR_NONE = 0,
    PLAY_ERROR_NETWORK = 1,            // a request failed
    PLAY_ERROR_PLAY_INFO = 2,          // no play information
    PLAY_ERROR_TRANSCODING = 3,        // the video is still being transcoded
    PLAY_ERROR_TRANSCODE_FAILED = 4,   // transcoding failed
    PLAY_ERROR_TOO_LARGE = 5,          // beyond the transcoding size limit
    PLAY_ERROR_LOAD = 6,               // loading the media failed
    PLAY_ERROR_FORBIDDEN = 7,          // blocked by the content check
    PLAY_ERROR_MESSAGE = 8,            // any other failure the service reports
};
