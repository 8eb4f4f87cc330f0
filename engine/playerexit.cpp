#include "playerexit.h"

#include "fileurlthread.h"
#include "log.h"
#include "mainwindow.h"
#include "media.h"
#include "processexit.h"
#include "viewernames.h"

bool PlayerExit::s_endProcess = true;

void PlayerExit::Leave(IMainWindow* window, CFileUrlThread*& urlThread, bool ending) {
    IMainWindow* registered = window;
    g_mainWnd.compare_exchange_strong(registered, nullptr);
    // Picture and sound first: what is waited for below is no longer the
    // user's wait.
    if (urlThread)
        urlThread->Quit();
    Media::GetInstance()->Close();
    if (ending)
        ViewerNames::GiveUp();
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
        killApplication(0);
}
