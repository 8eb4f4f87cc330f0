// The viewer's end of the link to the host: a local server named by the
// viewer's application identifier. It only moves bytes; framing and replies
// belong to its owner, whose slots onConnected(), onReadyRead(QByteArray) and
// onDisconnected() receive its signals.
//
// Only this user's processes are served: a connection whose peer runs as
// another user is closed unread (and logged), and a server name that
// another user's file already takes is refused rather than listened under
// or removed. A host that reads nothing cannot make the viewer queue its
// records without end: past kMaxUnreadRecords records' worth of unread
// bytes the connection is dropped (and logged).
#pragma once

#include "foreignname.h"
#include "madename.h"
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

    // Listens under the name, in the temporary folder (TempFolder); false
    // (logged) when that fails, also when the name belongs to another user
    // (NameTaken() then tells whose) or is too long for a local socket
    // (NameTooLong()).
    bool start();
    // Closes the server and the current host connection (after what was
    // written to it). Its socket file goes while it is still the one the
    // server made; one that another instance put under the name since (the
    // folder cleaned under this one) stays.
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
    // Bytes written to the current host connection that the host has not
    // taken yet, held in this process (0 with no connection).
    qint64 QueuedBytes() const;
    // Set when start() refused a name that belongs to another user.
    const ForeignName& NameTaken() const { return m_nameTaken; }
    // Set when start() refused a name too long for a local socket.
    bool NameTooLong() const { return m_tooLong; }
    // Why the server could not listen, as the system words it.
    QString ErrorString() const;
    // The socket file a server name stands for: the name itself when it is
    // an absolute path, else the name in the temporary folder.
    static QString ServerPath(const QString& name);
    // Whether a local socket can be made at `path`: its bytes and the
    // closing NUL fit a socket address. False with `why` otherwise.
    static bool NameFits(const QString& path, QString& why);
    // The longest socket path: a socket address holds 108 bytes with the NUL.
    static constexpr int kMaxSocketPathBytes = 107;

    static constexpr int kMaxPending = 16;
    static constexpr int kPendingMs = 5000;
    // Unread bytes one host connection may hold here: this many records to
    // the host (St_MainInfor, 64,828 bytes each).
    static constexpr int kMaxUnreadRecords = 32;
    static const qint64 kMaxUnreadBytes;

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
    // Closes the current connection of a host that reads nothing.
    void DropUnreadingHost();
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
    ForeignName m_nameTaken;
    MadeName m_made;   // the socket file under the name
    QString m_error;   // why start() refused, when it did before listening
    bool m_tooLong = false;
};
