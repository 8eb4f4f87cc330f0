/*
 * Returns the one audio frame queue, made on the first call by a thread-safe function-local
 * static.
 */
#include "outaudioframequeue.h"

OutAudioFrameQueue* OutAudioFrameQueue::GetInstance() {
    static OutAudioFrameQueue* s_instance = new OutAudioFrameQueue;
    return s_instance;
}

OutAudioFrameQueue::OutAudioFrameQueue() : CFrameQueue(false, kDefaultByteLimit, 1000) {}
