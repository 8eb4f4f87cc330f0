// The end of a player's session (video and music): picture and sound
// stopped at once, the viewer's names in the temporary folder given up,
// the play-URL thread stopped, then the process ended at once. Nothing is
// waited for beyond the threads' own bounded waits, and no thread is ever
// killed.
#pragma once

class CFileUrlThread;
class IMainWindow;

class PlayerExit {
public:
    // The window's going: `window` is no longer reachable by the lower
    // layers, the media session closes (picture and sound stop), and
    // `urlThread` is stopped (taken over and cleared). With `ending` (the
    // process ends next: EndProcess) the viewer's lock and server are
    // given up (ViewerNames) before the thread is waited for, so that
    // neither file stays behind and a new start of the program is taken
    // from then on.
    static void Leave(IMainWindow* window, CFileUrlThread*& urlThread, bool ending);
    // Stops `urlThread`: deleted once it has ended within its wait,
    // otherwise left to finish on its own.
    static void StopUrlThread(CFileUrlThread* urlThread);
    // Ends the process with code 0 (killApplication) unless turned off.
    static void EndProcess();
    // Tests that close windows inside their own process turn it off.
    static void SetEndProcess(bool end) { s_endProcess = end; }

private:
    static bool s_endProcess;
};
