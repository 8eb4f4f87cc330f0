/*
 * Returns the one video frame queue, made on the first call by a thread-safe function-local
 * static.
 */
#include "outvideoframequeue.h"

OutVideoFrameQueue* OutVideoFrameQueue::GetInstance() {
    static OutVideoFrameQueue* s_instance = new OutVideoFrameQueue;
    return s_instance;
}

OutVideoFrameQueue::OutVideoFrameQueue() : CFrameQueue(true, kDefaultByteLimit, 100) {}
