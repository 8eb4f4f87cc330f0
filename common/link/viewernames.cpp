#include "viewernames.h"

#include "hostlink.h"
#include "log.h"

#include <QLockFile>
#include <QPointer>

namespace {
QLockFile* s_lock = nullptr;
QPointer<CHostLink> s_server;
}   // namespace

void ViewerNames::HoldLock(QLockFile* lock) {
    s_lock = lock;
}

void ViewerNames::HoldServer(CHostLink* link) {
    s_server = link;
}

void ViewerNames::GiveUp() {
    const bool held = s_server || (s_lock && s_lock->isLocked());
    if (s_server)
        s_server->Stop();
    s_server = nullptr;
    if (s_lock && s_lock->isLocked())
        s_lock->unlock();
    if (held)
        LogManager::GetInstance()->Msg(1, "the viewer's names in the temporary folder given up");
}
