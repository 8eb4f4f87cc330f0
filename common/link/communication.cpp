#include "communication.h"

#include "common.h"
#include "log.h"
#include "randomtag.h"
#include "tempfolder.h"

#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPair>
#include <QTimer>
#include <sys/socket.h>
#include <sys/un.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

const qint64 Communication::kMaxUnreadBytes =
    static_cast<qint64>(Communication::kMaxUnreadRecords) * static_cast<qint64>(sizeof(St_MainInfor));

static_assert(sizeof(sockaddr_un{}.sun_path) == Communication::kMaxSocketPathBytes + 1,
              "a socket address holds the longest path and its NUL");

namespace {
void Report(const SendDone& done, SendOutcome outcome) {
    if (done)
        done(outcome);
}

// Whether the process at the other end of a connected local socket runs
// as this process's user; `uid` is the peer's user id when known.
bool PeerIsThisUser(qintptr descriptor, uint& uid) {
    struct ucred cred {};
    socklen_t len = sizeof cred;
    if (descriptor < 0 ||
        ::getsockopt(static_cast<int>(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0 ||
        len != sizeof cred)
        return false;
    uid = cred.uid;
    return cred.uid == ::geteuid();
}

// A name of this process's own beside `path`, shorter than any server
// name: the server listens under it before its socket is moved to `path`.
// Drawn at random, so that no other user of the shared folder can put a
// file there first and so keep the server from listening.
QString ListeningPath(const QString& path) {
    return QFileInfo(path).absolutePath() + QStringLiteral("/.kestu-%1").arg(RandomTag());
}
}   // namespace

Communication::Communication(QObject* parent, const QString& serverName)
    : QObject(parent), m_name(serverName) {
    m_pLocalServer = new QLocalServer(this);
    // Only the user's own processes may connect: the host link carries the
    // login cookie.
    m_pLocalServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_pLocalServer, SIGNAL(newConnection()), this, SLOT(onSocketConnected()));
    m_holdTimer = new QTimer(this);
    m_holdTimer->setSingleShot(true);
    m_holdTimer->setTimerType(Qt::PreciseTimer);   // never before the hold time
    connect(m_holdTimer, &QTimer::timeout, this, &Communication::ExpireHeld);
    if (parent) {
        connect(this, SIGNAL(connected()), parent, SLOT(onConnected()));
        connect(this, SIGNAL(readyRead(QByteArray)), parent, SLOT(onReadyRead(QByteArray)));
        connect(this, SIGNAL(disconnected()), parent, SLOT(onDisconnected()));
    }
}

Communication::~Communication() {
    stop();
}

QString Communication::ServerPath(const QString& name) {
    if (name.startsWith(QLatin1Char('/')))
        return name;
    return TempFolder::Path() + QLatin1Char('/') + name;
}

bool Communication::NameFits(const QString& path, QString& why) {
    const int bytes = QFile::encodeName(path).size();
    if (bytes <= kMaxSocketPathBytes)
        return true;
    why = QStringLiteral("the socket's name is %1 bytes long, a local socket takes at most %2")
              .arg(bytes)
              .arg(kMaxSocketPathBytes);
    return false;
}

bool Communication::start() {
    m_error.clear();
    m_tooLong = false;
    // Named in the folder the viewer resolved when it started.
    const QString path = ServerPath(m_name);
    if (!NameFits(path, m_error)) {
        m_tooLong = true;
        LogManager::GetInstance()->Msg(4, "Application Error: failed to start listening to %s server: %s",
                                       m_name.toUtf8().constData(), m_error.toUtf8().constData());
        return false;
    }
    // Another user's file under the name is neither removed nor replaced:
    // a client that connects by the name would reach that user.
    m_nameTaken = ForeignName::Of(path);
    if (m_nameTaken.IsSet()) {
        m_nameTaken.Log("host-link server name");
        return false;
    }
    // The server listens under a name of its own and its socket is then
    // moved to the viewer's name, replacing in one step one that a killed
    // instance left: the server, when it closes, removes the name it
    // listened under, and the viewer's name may be another instance's by
    // then (the folder cleaned under this one). The viewer's name is given
    // up by stop(), only while it is still this socket.
    if (!m_pLocalServer->listen(ListeningPath(path))) {
        LogManager::GetInstance()->Msg(
            4, "Application Error: failed to start listening to %s server, error %d",
            m_name.toUtf8().constData(), static_cast<int>(m_pLocalServer->serverError()));
        return false;
    }
    if (::rename(QFile::encodeName(m_pLocalServer->fullServerName()).constData(),
                 QFile::encodeName(path).constData()) != 0) {
        m_error = QString::fromLocal8Bit(std::strerror(errno));
        m_pLocalServer->close();
        m_nameTaken = ForeignName::Of(path);   // taken meanwhile
        if (m_nameTaken.IsSet())
            m_nameTaken.Log("host-link server name");
        LogManager::GetInstance()->Msg(4, "Application Error: failed to start listening to %s server: %s",
                                       m_name.toUtf8().constData(), m_error.toUtf8().constData());
        return false;
    }
    m_made.Note(path);
    return true;
}

QString Communication::ErrorString() const {
    return m_error.isEmpty() ? m_pLocalServer->errorString() : m_error;
}

void Communication::stop() {
    if (!m_pLocalServer->isListening() && !m_pLocalSocket)
        return;
    LogManager::GetInstance()->Msg(1, "local server close");
    if (m_pLocalSocket) {
        m_pLocalSocket->disconnect(this);
        // The host learns at once that this end is gone; what was written
        // to it reaches it first.
        m_pLocalSocket->disconnectFromServer();
    }
    m_pLocalSocket = nullptr;
    m_connect = false;
    // The viewer's name first, while the socket still keeps its file from
    // being given to another: removed only while it is this server's.
    m_made.RemoveIfMade();
    // Removes only the name it listened under, moved away at the start.
    m_pLocalServer->close();
}

void Communication::onSocketConnected() {
    QLocalSocket* socket = m_pLocalServer->nextPendingConnection();
    if (!socket)
        return;
    uint peer = 0;
    if (!PeerIsThisUser(socket->socketDescriptor(), peer)) {
        // Checked before anything of it is read or anything is written to it.
        LogManager::GetInstance()->Msg(4, "host connection refused: its process runs as another user (uid %u)",
                                       peer);
        socket->abort();
        socket->deleteLater();
        return;
    }
    if (m_pLocalSocket) {
        // A newer host connection replaces the older one: close the old one so
        // its bytes never mix into the new stream, without letting its
        // disconnect forget the new socket.
        QLocalSocket* old = m_pLocalSocket;
        old->disconnect(this);
        old->abort();
        old->deleteLater();
        LogManager::GetInstance()->Msg(1, "host connection replaced");
    }
    m_pLocalSocket = socket;
    m_connect = true;
    connect(socket, SIGNAL(readyRead()), this, SLOT(OnReadyRead()));
    connect(socket, SIGNAL(disconnected()), this, SLOT(onDisConnected()));
    emit connected();
    FlushPending();
    // Bytes that arrived before the signals were connected.
    if (socket->bytesAvailable() > 0)
        OnReadyRead();
}

void Communication::OnReadyRead() {
    auto* socket = qobject_cast<QLocalSocket*>(sender());
    if (!socket)
        socket = m_pLocalSocket;
    if (!socket || socket != m_pLocalSocket)
        return;
    const QByteArray bytes = socket->readAll();
    if (!bytes.isEmpty())
        emit readyRead(bytes);
}

void Communication::onDisConnected() {
    auto* socket = qobject_cast<QLocalSocket*>(sender());
    if (socket && socket != m_pLocalSocket) {
        socket->deleteLater();
        return;
    }
    LogManager::GetInstance()->Msg(1, "local socket disconnected");
    if (m_pLocalSocket) {
        m_pLocalSocket->disconnect(this);
        m_pLocalSocket->deleteLater();
    }
    m_pLocalSocket = nullptr;
    m_connect = false;
    emit disconnected();
}

void Communication::sendMessage(const QByteArray& msg, const SendDone& done) {
    if (m_pLocalSocket && m_connect)
        Report(done, Write(msg) ? SendOutcome::Written : SendOutcome::Dropped);
    else
        Hold(msg, done);
}

qint64 Communication::QueuedBytes() const {
    return m_pLocalSocket ? m_pLocalSocket->bytesToWrite() : 0;
}

bool Communication::Write(const QByteArray& msg) {
    if (!m_pLocalSocket)
        return false;
    if (m_pLocalSocket->bytesToWrite() + msg.size() > kMaxUnreadBytes) {
        DropUnreadingHost();
        return false;
    }
    if (m_pLocalSocket->write(msg) != msg.size()) {
        LogManager::GetInstance()->Msg(3, "record not written to the host: %s",
                                       m_pLocalSocket->errorString().toUtf8().constData());
        return false;
    }
    m_pLocalSocket->flush();
    return true;
}

void Communication::DropUnreadingHost() {
    LogManager::GetInstance()->Msg(4, "the host reads nothing: %lld bytes unread, connection dropped",
                                   static_cast<long long>(m_pLocalSocket->bytesToWrite()));
    QLocalSocket* socket = m_pLocalSocket;
    socket->disconnect(this);
    socket->abort();   // the unread bytes go with it
    socket->deleteLater();
    m_pLocalSocket = nullptr;
    m_connect = false;
    emit disconnected();
}

void Communication::Hold(const QByteArray& msg, const SendDone& done) {
    QList<SendDone> pushedOut;
    while (m_pending.size() >= kMaxPending)
        pushedOut.append(m_pending.takeFirst().done);
    Pending p;
    p.bytes = msg;
    p.age.start();
    p.done = done;
    m_pending.append(p);
    LogManager::GetInstance()->Msg(1, "no host connected: record held");
    ArmHoldTimer();
    if (!pushedOut.isEmpty())
        LogManager::GetInstance()->Msg(3, "%d held records pushed out by newer ones, dropped", pushedOut.size());
    for (const SendDone& d : pushedOut)
        Report(d, SendOutcome::Dropped);
}

void Communication::ArmHoldTimer() {
    if (m_pending.isEmpty()) {
        m_holdTimer->stop();
        return;
    }
    const qint64 left = kPendingMs - m_pending.first().age.elapsed();
    m_holdTimer->start(static_cast<int>(qMax<qint64>(0, left)));
}

QList<SendDone> Communication::TakeExpired() {
    QList<SendDone> expired;
    while (!m_pending.isEmpty() && m_pending.first().age.elapsed() >= kPendingMs)
        expired.append(m_pending.takeFirst().done);
    if (!expired.isEmpty())
        LogManager::GetInstance()->Msg(3, "%d held records too old for the host, dropped", expired.size());
    return expired;
}

void Communication::ExpireHeld() {
    const QList<SendDone> expired = TakeExpired();
    ArmHoldTimer();
    for (const SendDone& d : expired)
        Report(d, SendOutcome::Dropped);
}

void Communication::FlushPending() {
    // Everything is written before anyone hears of it, so that a report
    // that sends again cannot overtake a held record.
    QList<QPair<SendDone, SendOutcome>> outcomes;
    for (const SendDone& d : TakeExpired())
        outcomes.append({d, SendOutcome::Dropped});
    const QList<Pending> pending = m_pending;
    m_pending.clear();
    m_holdTimer->stop();
    for (const Pending& p : pending)
        outcomes.append({p.done, Write(p.bytes) ? SendOutcome::HeldThenWritten : SendOutcome::Dropped});
    for (const auto& o : outcomes)
        Report(o.first, o.second);
}
