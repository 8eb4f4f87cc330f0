// The process-wide FIFO of decoded audio frames from the decode thread to
// the audio render thread; bounded to kDefaultByteLimit bytes (tens of
// seconds of sound).
#pragma once

#include "framequeue.h"

class OutAudioFrameQueue : public CFrameQueue {
    Q_OBJECT

public:
    static constexpr qint64 kDefaultByteLimit = 16LL * 1024 * 1024;

    // Created on the first call, from any thread; never destroyed.
    static OutAudioFrameQueue* GetInstance();

private:
    OutAudioFrameQueue();
};
