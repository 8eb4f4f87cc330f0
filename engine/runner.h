// The I/O watchdog record of the media session: what the session is doing
// inside FFmpeg and since when. Read and written whole under its mutex.
#pragma once

#include <QtGlobal>

enum RunnerBehavior {
    RUNNER_IDLE = 0,   // watchdog off
    RUNNER_OPEN = 1,
    RUNNER_READ = 2,
    RUNNER_SEEK = 3,
};

struct Runner {
    int behavior = RUNNER_IDLE;
    qint64 time = 0;   // seconds since the epoch at which the operation began
    int error = 0;     // 1 when the watchdog last fired
};
