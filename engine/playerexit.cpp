#include "playerexit.h"

#include "fileurlthread.h"
#include "firstatexit.h"
#include "log.h"
#include "mainwindow.h"
#include "media.h"
#include "processexit.h"
#include "renderthread.h"
#include "viewerend.h"
#include "viewernames.h"

#include <QCoreApplication>

bool PlayerExit::s_endProcess = true;

void PlayerExit::EndOnExit() {
    const bool stopped = CRenderThread::StopAll(kExitStopMs);
    if (!stopped)
        LogManager::GetInstance()->Msg(4, "the render threads did not stop within %d ms as the process ends",
                                       kExitStopMs);
    if (!s_endProcess || (stopped && !QCoreApplication::instance()))
        return;   // main() has returned: the player's own end
    LogManager::GetInstance()->Msg(3, "the process ends through exit(): ended at once, without its own clean-up");
    killApplication(1);
}

void PlayerExit::Leave(IMainWindow* window, CFileUrlThread*& urlThread, bool ending) {
    IMainWindow* registered = window;
    g_mainWnd.compare_exchange_strong(registered, nullptr);
    // The names before anything is waited for (the session's threads, the
    // URL thread): a new start is taken from now on.
    if (ending)
        ViewerNames::GiveUp();
    // Picture and sound next: what is waited for below is no longer the
    // user's wait.
    if (urlThread)
        urlThread->Quit();
    Media::GetInstance()->Close();
    StopUrlThread(urlThread);
    urlThread = nullptr;
}

void PlayerExit::StopUrlThread(CFileUrlThread* urlThread) {
    if (!urlThread)
        return;
    urlThread->Quit();
    if (urlThread->wait(CFileUrlThread::kStopWaitMs))
        delete urlThread;
    else
        LogManager::GetInstance()->Msg(3, "play-url thread still busy; left to end on its own");
}

void PlayerExit::EndProcess() {
    if (s_endProcess)
        killApplication(ViewerEnd::Code(0));
}

void PlayerExit::EndAtOnceOnExit() {
    static const bool added = FirstAtExit::Add(&PlayerExit::EndOnExit);
    (void)added;
}
