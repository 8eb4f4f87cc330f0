/*
 * Creates the engine's singletons up front by calling each GetInstance once, then maps the demux,
 * decode and open thread kinds to their constructors so the registry can build them by kind.
 */
#include "engineinit.h"

#include "decoder.h"
#include "decodethread.h"
#include "demuxthread.h"
#include "inputpacketqueue.h"
#include "media.h"
#include "mediathread.h"
#include "outaudioframequeue.h"
#include "outvideoframequeue.h"
#include "threadmanager.h"

void EngineInit() {
    Media::GetInstance();
    InputPacketQueue::GetInstance();
    OutVideoFrameQueue::GetInstance();
    OutAudioFrameQueue::GetInstance();
    Decoder::GetInstance();
    ThreadManager* tm = ThreadManager::GetInstance();
    tm->RegisterType(THREAD_DEMUX, &ThreadManager::Construct<CDemuxThread>);
    tm->RegisterType(THREAD_PUSH_DECODE, &ThreadManager::Construct<CDecodeThread>);
    tm->RegisterType(THREAD_OPEN, &ThreadManager::Construct<CMediaThread>);
}
