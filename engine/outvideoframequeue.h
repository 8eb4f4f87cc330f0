// The process-wide FIFO of decoded pictures from the decode thread to the
// video render thread; bounded to kDefaultByteLimit bytes (a few 4K frames
// or a few dozen HD ones).
#pragma once

#include "framequeue.h"

class OutVideoFrameQueue : public CFrameQueue {
    Q_OBJECT

public:
    static constexpr qint64 kDefaultByteLimit = 96LL * 1024 * 1024;

    // Created on the first call, from any thread; never destroyed.
    static OutVideoFrameQueue* GetInstance();

private:
    OutVideoFrameQueue();
};
