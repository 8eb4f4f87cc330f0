// Render-thread stand-in of the decode benchmark: takes every decoded frame
// at once, moves the position and frees it, so that the engine's demux and
// decode path runs free.
#pragma once

#include "enginethread.h"

class BenchSink : public CEngineThread {
public:
    explicit BenchSink(bool video) : m_video(video) {}
    void run() override;

    static void Register();

private:
    const bool m_video;
};
