#include "viewernames.h"

#include "communication.h"
#include "firstatexit.h"
#include "hostlink.h"
#include "log.h"
#include "madename.h"

#include <QLockFile>
#include <QPointer>
#include <cstdlib>
#include <vector>

namespace {
QLockFile* s_lock = nullptr;
QPointer<CHostLink> s_server;
MadeName s_lockName;
MadeName s_serverName;

// Given-up locks, kept (never destroyed: QLockFile's destructor unlocks,
// which removes by name) until the process ends.
void Keep(QLockFile* lock) {
    static auto* const kept = new std::vector<QLockFile*>;
    kept->push_back(lock);
}

// The viewer ends through exit() without leaving main(): the platform does
// so when its X server has gone (its user logged out). Neither destructor
// nor event loop runs any more, and exit() may come from any thread: the
// names still held are given up here with plain system calls, reading
// nothing the GUI thread changes but the flags (the lock's own hold ends
// with the process).
void GiveUpAtExit() {
    s_serverName.RemoveIfMade();
    s_lockName.RemoveIfMade();
}
}   // namespace

void ViewerNames::HoldLock(std::unique_ptr<QLockFile> lock, const QString& path) {
    static const bool atExit = FirstAtExit::Add(GiveUpAtExit) && std::atexit(GiveUpAtExit) == 0;
    (void)atExit;
    FirstAtExit::ArmThisThread();
    if (s_lock)
        Keep(s_lock);
    s_lock = lock.release();
    if (s_lock)
        s_lockName.Note(path);
    else
        s_lockName.Forget();
}

void ViewerNames::HoldServer(CHostLink* link) {
    s_server = link;
    if (link)
        s_serverName.Note(Communication::ServerPath(link->AppIdentifier()));
    else
        s_serverName.Forget();
}

void ViewerNames::GiveUp() {
    const bool held = s_server || s_lock;
    // The server removes its own socket file, while it is still its own.
    if (s_server)
        s_server->Stop();
    s_server = nullptr;
    s_serverName.Forget();
    s_lockName.RemoveIfMade();
    if (s_lock)
        Keep(s_lock);
    s_lock = nullptr;
    if (held)
        LogManager::GetInstance()->Msg(1, "the viewer's names in the temporary folder given up");
}
