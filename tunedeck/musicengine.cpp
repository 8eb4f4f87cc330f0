#include "musicengine.h"

#include "audiorenderthread.h"
#include "datacenter.h"
#include "engineinit.h"
#include "engineoutputinit.h"
#include "media.h"
#include "quietlimit.h"
#include "repeatseek.h"
#include "requester.h"
#include "serviceconfig.h"
#include "sessionoptions.h"
#include "videorenderthread.h"

void MusicEngineInit() {
    DataCenter* dc = DataCenter::getInstance();
    dc->SetOptions(DataCenter::Options::Music());
    Requester::SetOptions(Requester::Options::Music());

    EngineInit();         // the media session, the three queues, the engine's threads
    EngineOutputInit();   // the render threads
    Media* media = Media::GetInstance();
    media->SetOptions(SessionOptions::Music());
    media->SetUrlLifetime(0);   // a song's URL never expires
    // One open (all its attempts), one read or one seek gives up after the
    // requests' time-out, but not sooner than a video's does: a network
    // that falls silent for a while is waited for as long (QuietLimit).
    const int timeoutMs = ServiceConfig::Current().timeoutMs;
    media->SetIoTimeout(qMax(QuietLimit::kDefaultMs, timeoutMs + 999) / 1000);

    AudioRenderOptions audio;
    audio.blockScreenSaver = false;
    audio.relativeTime = true;   // from the stream's own start, as the position
    audio.dropBehindClock = true;
    audio.pausedSleepMs = 200;
    // Nothing paces pictures by the audio clock: wait long for room.
    audio.fullDeviceWaitMs = 50;
    CAudioRenderThread::SetOptions(audio);
    VideoRenderOptions video;
    video.display = false;
    video.blockScreenSaver = false;
    CVideoRenderThread::SetOptions(video);

    // Single repeat starts the song again from its beginning, but only in
    // a session that is open: a song that could not be opened stays
    // stopped (the window then waits for another choice).
    dc->SetRepeatHook(&RepeatSeek::Start);
}
