// The viewer's end of the link to the host: a local server named by the
// viewer's application identifier. It only moves bytes; framing and replies
// belong to its owner, whose slots onConnected(), onReadyRead(QByteArray) and
// onDisconnected() receive its signals.
#pragma once

#include "sendoutcome.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;
class QTimer;

class Communication : public QObject {
    Q_OBJECT

public:
    Communication(QObject* parent, const QString& serverName);
    ~Communication() override;

    bool start();
    void stop();
    // Writes `msg` to the current host connection. With none, the message is
    // held (at most kMaxPending, for kPendingMs) and written when the host
    // connects. `done` learns what became of it: Written before this returns,
    // HeldThenWritten when the host connects in time, Dropped when the hold
    // time runs out (reported then, by a timer), when newer records push it
    // out of the hold, or when the write fails. Records still held when the
    // object is destroyed are dropped without a report.
    void sendMessage(const QByteArray& msg, const SendDone& done = {});
    bool IsConnected() const { return m_connect; }

    static constexpr int kMaxPending = 16;
    static constexpr int kPendingMs = 5000;

signals:
    void connected();
    void readyRead(QByteArray msg);
    void disconnected();

private slots:
    void onSocketConnected();
    void OnReadyRead();
    void onDisConnected();
    void ExpireHeld();

private:
    void FlushPending();
    void Hold(const QByteArray& msg, const SendDone& done);
    // Writes to the connection; false when the socket refused the bytes.
    bool Write(const QByteArray& msg);
    void ArmHoldTimer();
    // Takes the held records whose hold time has run out.
    QList<SendDone> TakeExpired();

    struct Pending {
        QByteArray bytes;
        QElapsedTimer age;
        SendDone done;
    };

    QString m_name;
    QLocalServer* m_pLocalServer = nullptr;
    QLocalSocket* m_pLocalSocket = nullptr;
    bool m_connect = false;
    QList<Pending> m_pending;
    QTimer* m_holdTimer = nullptr;
};
