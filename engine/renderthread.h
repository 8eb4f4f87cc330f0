// Base of the audio and video render threads: the loop that takes frames
// from a frame queue while the session plays, keeps the screen saver off
// while frames flow (released while paused or stopped) and frees each
// frame once the subclass has rendered it.
#pragma once

#include "enginethread.h"

struct AVFrame;
class CFrameQueue;
class CPowerSaveBlocker;

class CRenderThread : public CEngineThread {
    Q_OBJECT

protected:
    // Runs until Quit: `pausedMs` is the nap while paused.
    void Loop(CFrameQueue* queue, bool blockScreenSaver, int pausedMs);
    // A frame taken, with its time (absolute ms) and seek serial.
    virtual void Render(AVFrame* frame, qint64 pts, int serial) = 0;
    // The queue was empty in `state`.
    virtual void NoFrame(int state) = 0;
    virtual void OnPaused() {}
    // Releases the screen saver (paused or stopped).
    void Release();
    // A frame of an earlier seek, or a seek pending: not to be rendered.
    static bool Stale(int serial);

private:
    CPowerSaveBlocker* m_blocker = nullptr;
};
