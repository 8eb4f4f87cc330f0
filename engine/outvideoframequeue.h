// The process-wide FIFO of decoded pictures from the decode thread to the
// video render thread; bounded to kDefaultByteLimit bytes: about half a
// second of 1080p, two to four 4K pictures. Decoding further ahead gains
// nothing (the packet queue holds the stream ahead) and costs memory.
#pragma once

#include "framequeue.h"

class OutVideoFrameQueue : public CFrameQueue {
    Q_OBJECT

public:
    static constexpr qint64 kDefaultByteLimit = 48LL * 1024 * 1024;

    // Created on the first call, from any thread; never destroyed.
    static OutVideoFrameQueue* GetInstance();

private:
    OutVideoFrameQueue();
};
