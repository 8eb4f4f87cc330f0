// The end of a player's session (video and music): the play-URL thread and
// the media session stopped, the viewer's names in the temporary folder
// given up, then the process ended at once. Nothing is waited for beyond
// the threads' own bounded waits, and no thread is ever killed.
#pragma once

class CFileUrlThread;
class IMainWindow;

class PlayerExit {
public:
    // The window's going: `window` is no longer reachable by the lower
    // layers and playback stops (`urlThread` is taken over and cleared).
    // With `ending` (the process ends next: EndProcess) the viewer's lock
    // and server are given up too (ViewerNames), so that neither file stays
    // behind.
    static void Leave(IMainWindow* window, CFileUrlThread*& urlThread, bool ending);
    // Stops `urlThread` (deleted once it has ended within its wait,
    // otherwise left to finish on its own) and closes the media session,
    // which stops the engine threads.
    static void StopPlayback(CFileUrlThread* urlThread);
    // Ends the process with code 0 (killApplication) unless turned off.
    static void EndProcess();
    // Tests that close windows inside their own process turn it off.
    static void SetEndProcess(bool end) { s_endProcess = end; }

private:
    static bool s_endProcess;
};
