// The end of a player's session (video and music): the viewer's names in
// the temporary folder given up, picture and sound stopped at once, the
// play-URL thread stopped, then the process ended at once. Nothing is
// waited for beyond the threads' own bounded waits, and no thread is ever
// killed. An end through exit() (the X server gone) stops picture and
// sound and ends the process at once, before anything else of its
// clean-up.
#pragma once

class CFileUrlThread;
class IMainWindow;

class PlayerExit {
public:
    // The window's going: `window` is no longer reachable by the lower
    // layers, the media session closes (picture and sound stop), and
    // `urlThread` is stopped (taken over and cleared). With `ending` (the
    // process ends next: EndProcess) the viewer's lock and server are
    // given up first (ViewerNames), before any thread is waited for, so
    // that neither file stays behind and a new start of the program is
    // taken from then on.
    static void Leave(IMainWindow* window, CFileUrlThread*& urlThread, bool ending);
    // Stops `urlThread`: deleted once it has ended within its wait,
    // otherwise left to finish on its own.
    static void StopUrlThread(CFileUrlThread* urlThread);
    // Ends the process with code 0, a failed start's own code
    // (ViewerEnd::Fail), at once (killApplication) unless turned off.
    static void EndProcess();
    // Tests that close windows inside their own process turn it off.
    static void SetEndProcess(bool end) { s_endProcess = end; }
    // Has an end of the process through exit() that the player did not ask
    // for (Qt's X platform plugin calls exit(1) when the X server has gone,
    // as Xlib does), on whichever thread, go as the player's own ends go,
    // before anything else of the process's clean-up (FirstAtExit): the
    // viewer's names given up first (ViewerNames), then the render threads
    // stopped, and with them the sound device (CRenderThread::StopAll, at
    // most kExitStopMs), then, while the application object lives, the
    // process ended at once with code 1, the platform's code (EndProcess's
    // way). The process's own clean-up (atexit() handlers, static objects,
    // Qt's and the libraries' own: the sound server's client, the GL
    // driver) would otherwise run under the player's other threads, which
    // may be in the middle of an open or a network request, using Qt, the
    // log and FFmpeg. Once main() has returned (the players destroy the
    // application object first), only the render threads are stopped.
    // Once, at start-up.
    static void EndAtOnceOnExit();
    static constexpr int kExitStopMs = 5000;

private:
    static void EndOnExit();

    static bool s_endProcess;
};
