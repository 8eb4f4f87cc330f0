// Base of the audio and video render threads: the loop that takes frames
// from a frame queue while the session plays, keeps the screen saver off
// while frames flow (released while paused or stopped) and frees each
// frame once the subclass has rendered it.
//
// The render threads are the engine's users of the sound server's client
// and of the window: StopAll ends them all, their device closed, before the
// process's own clean-up takes those down (its end through exit(), the X
// server gone).
#pragma once

#include "enginethread.h"

struct AVFrame;
class CFrameQueue;
class CPowerSaveBlocker;

class CRenderThread : public CEngineThread {
    Q_OBJECT

public:
    // Asks every render thread to quit and waits until each has left its
    // work (the audio thread closes its device first), at most `waitMs` in
    // all; from then on no render thread starts its work. A render thread
    // that calls it does not wait for itself. False when one did not leave
    // within the time. Any thread.
    static bool StopAll(int waitMs);

protected:
    // Bracket what run() does after CBaseThread::run(): false (run() then
    // returns at once) once StopAll has been called.
    bool Enter();
    void Leave();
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
