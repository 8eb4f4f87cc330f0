#include "viewernames.h"

#include "communication.h"
#include "hostlink.h"
#include "log.h"

#include <QFile>
#include <QLockFile>
#include <QPointer>
#include <atomic>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// A name this process made in the folder, and the file it made there.
struct MadeName {
    QByteArray path;
    struct stat made {};
    std::atomic<bool> held{false};
};

QLockFile* s_lock = nullptr;
QPointer<CHostLink> s_server;
MadeName s_lockName;
MadeName s_serverName;

void Note(MadeName& name, const QString& path) {
    name.held = false;
    name.path = QFile::encodeName(path);
    name.held = !path.isEmpty() && ::lstat(name.path.constData(), &name.made) == 0;
}

// Only the file this process made: one put there since by another
// instance (the folder was cleaned meanwhile) or by another user stays.
void RemoveIfMade(const MadeName& name) {
    if (!name.held)
        return;
    struct stat now {};
    if (::lstat(name.path.constData(), &now) == 0 && now.st_dev == name.made.st_dev &&
        now.st_ino == name.made.st_ino && now.st_ctim.tv_sec == name.made.st_ctim.tv_sec &&
        now.st_ctim.tv_nsec == name.made.st_ctim.tv_nsec)
        ::unlink(name.path.constData());
}

// The viewer ends through exit() without leaving main(): the platform does
// so when its X server has gone (its user logged out). Neither destructor
// nor event loop runs any more, and exit() may come from any thread: the
// names still held are given up here with plain system calls, reading
// nothing the GUI thread changes but the flags (the lock's own hold ends
// with the process).
void GiveUpAtExit() {
    RemoveIfMade(s_serverName);
    RemoveIfMade(s_lockName);
}
}   // namespace

void ViewerNames::HoldLock(QLockFile* lock, const QString& path) {
    static const bool atExit = std::atexit(GiveUpAtExit) == 0;
    (void)atExit;
    s_lock = lock;
    Note(s_lockName, lock ? path : QString());
}

void ViewerNames::HoldServer(CHostLink* link) {
    s_server = link;
    Note(s_serverName, link ? Communication::ServerPath(link->AppIdentifier()) : QString());
}

void ViewerNames::GiveUp() {
    const bool held = s_server || (s_lock && s_lock->isLocked());
    s_serverName.held = false;
    s_lockName.held = false;
    if (s_server)
        s_server->Stop();
    s_server = nullptr;
    if (s_lock && s_lock->isLocked())
        s_lock->unlock();
    if (held)
        LogManager::GetInstance()->Msg(1, "the viewer's names in the temporary folder given up");
}
