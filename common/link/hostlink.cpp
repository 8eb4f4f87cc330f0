#include "hostlink.h"

#include "communication.h"
#include "log.h"
#include "unwritablefolder.h"
#include "viewerend.h"
#include "viewernames.h"

#include <QCoreApplication>

CHostLink::CHostLink(QObject* parent, const QString& appId, int recordSize)
    : QObject(parent), m_appId(appId), m_framer(recordSize) {
    m_com = new Communication(this, appId);
}

bool CHostLink::Start() {
    if (m_com->start()) {
        m_stopped = false;
        ViewerNames::HoldServer(this);
        return true;
    }
    if (!QCoreApplication::instance())
        return false;
    // Without its own server the viewer would only serve another user's
    // ends, or nobody: it tells and ends.
    const ForeignName& taken = m_com->NameTaken();
    if (taken.IsSet())
        taken.Report("host-link server name");
    else
        UnwritableFolder{Communication::ServerPath(m_appId), m_com->ErrorString(),
                         m_com->NameTooLong() ? UnwritableFolder::Cause::NameTooLong
                                              : UnwritableFolder::Cause::NoWrite}
            .Report("host-link server");
    ViewerEnd::Fail(1);
    return false;
}

void CHostLink::Stop() {
    m_com->stop();
    // Records already taken in are not handed out any more either.
    m_stopped = true;
}

bool CHostLink::IsConnected() const {
    return m_com->IsConnected();
}

qint64 CHostLink::QueuedBytes() const {
    return m_com->QueuedBytes();
}

void CHostLink::Send(MainRecord record, const SendDone& done) {
    record.appId = m_appId;
    m_com->sendMessage(record.Encode(), done);
}

void CHostLink::onConnected() {
    LogManager::GetInstance()->Msg(1, "connected...");
    m_framer.DropPartial();   // a new connection starts a new stream
    emit hostConnected();
}

void CHostLink::onDisconnected() {
    LogManager::GetInstance()->Msg(1, "disconnected!!!");
    m_framer.DropPartial();
    emit hostDisconnected();
}

void CHostLink::onReadyRead(QByteArray msg) {
    if (m_stopped)
        return;
    m_framer.Append(msg);
    // Records are handled from the event loop, not inside the socket's
    // readyRead: a socket does not signal again while that signal is being
    // handled, so a handler waiting in a nested loop would otherwise never
    // see the bytes that arrive meanwhile.
    if (!m_dispatchQueued && !m_handling) {
        m_dispatchQueued = true;
        QMetaObject::invokeMethod(this, "Dispatch", Qt::QueuedConnection);
    }
}

void CHostLink::Dispatch() {
    m_dispatchQueued = false;
    if (m_handling)
        return;   // the running handler's loop picks the new records up
    m_handling = true;
    QByteArray record;
    while (!m_stopped && m_framer.TakeRecord(record))
        emit recordReceived(record);
    m_handling = false;
}
