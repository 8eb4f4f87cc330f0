// The host-link part every main window shares: the local server, one receive
// buffer per connection cut into whole records, and the sender of the
// viewer's own records. Records are handed out one at a time, in order; a
// record that arrives while one is being handled (a handler may wait in a
// nested event loop) is queued and handed out after it.
#pragma once

#include "mainrecord.h"
#include "recordframer.h"
#include "sendoutcome.h"

#include <QObject>

class Communication;

class CHostLink : public QObject {
    Q_OBJECT

public:
    // `recordSize`: the size of the host record kind this viewer receives.
    CHostLink(QObject* parent, const QString& appId, int recordSize);

    // Starts the local server. A name that belongs to another user (see
    // Communication), or a server that cannot be made (the temporary folder
    // full or read-only), is shown to the user, and the start has failed
    // (ViewerEnd::Fail): the viewer ends with code 1 once its event loop
    // runs; no viewer runs without its own server.
    bool Start();
    // Closes the server (its socket file goes) and the host's connection,
    // and hands out no record from then on, not even one already received:
    // a record that reaches a viewer as it ends is refused (its connection
    // closes, the record unacknowledged), never half-loaded, and the host
    // hands it to a new start of the viewer.
    void Stop();
    // Fills in the sender's identifier and sends the record as one block;
    // `done` learns what became of it (Communication::sendMessage).
    void Send(MainRecord record, const SendDone& done = {});
    bool IsConnected() const;
    // Bytes sent to the current host connection that it has not read yet,
    // held here (Communication::QueuedBytes).
    qint64 QueuedBytes() const;
    const QString& AppIdentifier() const { return m_appId; }

signals:
    // One whole host record whose `user` is not empty.
    void recordReceived(const QByteArray& record);
    void hostConnected();
    void hostDisconnected();

private slots:
    void onConnected();
    void onReadyRead(QByteArray msg);
    void onDisconnected();
    void Dispatch();

private:
    QString m_appId;
    Communication* m_com = nullptr;
    CRecordFramer m_framer;
    bool m_handling = false;
    bool m_stopped = false;
    bool m_dispatchQueued = false;
};
