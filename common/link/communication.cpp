#include "communication.h"

#include "log.h"

#include <QLocalServer>
#include <QLocalSocket>

Communication::Communication(QObject* parent, const QString& serverName)
    : QObject(parent), m_name(serverName) {
    m_pLocalServer = new QLocalServer(this);
    // Only the user's own processes may connect: the host link carries the
    // login cookie.
    m_pLocalServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_pLocalServer, SIGNAL(newConnection()), this, SLOT(onSocketConnected()));
    if (parent) {
        connect(this, SIGNAL(connected()), parent, SLOT(onConnected()));
        connect(this, SIGNAL(readyRead(QByteArray)), parent, SLOT(onReadyRead(QByteArray)));
        connect(this, SIGNAL(disconnected()), parent, SLOT(onDisconnected()));
    }
}

Communication::~Communication() {
    stop();
}

bool Communication::start() {
    QLocalServer::removeServer(m_name);
    if (!m_pLocalServer->listen(m_name)) {
        LogManager::GetInstance()->Msg(
            4, "Application Error: failed to start listening to %s server, error %d",
            m_name.toUtf8().constData(), static_cast<int>(m_pLocalServer->serverError()));
        return false;
    }
    return true;
}

void Communication::stop() {
    if (!m_pLocalServer->isListening() && !m_pLocalSocket)
        return;
    LogManager::GetInstance()->Msg(1, "local server close");
    if (m_pLocalSocket)
        m_pLocalSocket->disconnect(this);
    m_pLocalSocket = nullptr;
    m_connect = false;
    m_pLocalServer->close();
}

void Communication::onSocketConnected() {
    QLocalSocket* socket = m_pLocalServer->nextPendingConnection();
    if (!socket)
        return;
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

void Communication::sendMessage(const QByteArray& msg) {
    if (m_pLocalSocket && m_connect) {
        m_pLocalSocket->write(msg);
        m_pLocalSocket->flush();
        return;
    }
    while (m_pending.size() >= kMaxPending)
        m_pending.removeFirst();
    Pending p;
    p.bytes = msg;
    p.age.start();
    m_pending.append(p);
    LogManager::GetInstance()->Msg(1, "no host connected: record held");
}

void Communication::FlushPending() {
    const QList<Pending> pending = m_pending;
    m_pending.clear();
    int dropped = 0;
    for (const Pending& p : pending) {
        if (p.age.elapsed() > kPendingMs) {
            ++dropped;
            continue;
        }
        sendMessage(p.bytes);
    }
    if (dropped)
        LogManager::GetInstance()->Msg(3, "%d held records too old for the host, dropped", dropped);
}
