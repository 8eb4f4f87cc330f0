// The process-wide FIFO of decoded pictures from the decode thread to the
// video render thread; bounded to kDefaultByteLimit bytes: five 1080p
// pictures (a sixth of a second at 30 frames a second; the decoder's own
// threads hold a few more in flight), the two that always fit of 4K.
// Decoding further ahead gains nothing (the packet queue holds the stream
// ahead) and costs memory.
#pragma once

#include "framequeue.h"

class OutVideoFrameQueue : public CFrameQueue {
    Q_OBJECT

public:
    static constexpr qint64 kDefaultByteLimit = 16LL * 1024 * 1024;

    // Created on the first call, from any thread; never destroyed.
    static OutVideoFrameQueue* GetInstance();

private:
    OutVideoFrameQueue();
};
