#include "repeatseek.h"

#include "media.h"
#include "mediastate.h"

#include <QMutex>
#include <QMutexLocker>

namespace {
QMutex s_mutex;
QString s_item;
// The session's serial when the return was asked (an executed seek, an
// open and a close raise it); -1 when none is followed.
int s_serial = -1;

bool UnfinishedLocked(const QString& item) {
    if (s_serial < 0 || item.isEmpty() || item != s_item)
        return false;
    if (Media::GetInstance()->GetSerial() != s_serial) {
        s_serial = -1;
        return false;
    }
    return true;
}
}   // namespace

void RepeatSeek::Start() {
    Media* session = Media::GetInstance();
    if (!session->GetOpenFlag())
        return;
    // Asked under the lock: Failed never sees the return recorded but not
    // yet asked of the session (it would take it for one that failed).
    QMutexLocker lock(&s_mutex);
    s_item = session->GetItem();
    s_serial = session->GetSerial();
    QString progress;
    session->Seek(0, progress);
}

bool RepeatSeek::Unfinished(const QString& item) {
    QMutexLocker lock(&s_mutex);
    return UnfinishedLocked(item);
}

bool RepeatSeek::Failed(const QString& item) {
    QMutexLocker lock(&s_mutex);
    if (!UnfinishedLocked(item))
        return false;
    Media* session = Media::GetInstance();
    const int state = session->GetState();
    if (session->GetSeek() >= 0 || (state != MEDIA_STATE_PLAYING && state != MEDIA_STATE_PAUSED))
        return false;
    // A seek carried out raises the serial before it ends the request: read
    // after the end, an unchanged serial means none was carried out.
    return session->GetSerial() == s_serial;
}
