/*
 * Keeps numbered client sockets to a viewer server, each with a receive buffer that OnBytes cuts
 * into fixed-size records. A write is one state shared by Write, WriteNextChunk, CheckWritten,
 * OnClosed and DisconnectAll. m_writeSocket is set while a write runs, m_chunks holds what is
 * left, and EndWrite clears both before signalling. One single-shot timer drives both the pauses
 * between chunks and the polling for the last bytes.
 */
#include "viewerlink.h"

#include "common.h"

#include <QLocalSocket>
#include <QTimer>

CViewerLink::CViewerLink(QObject* parent) : QObject(parent) {
    m_writeTimer = new QTimer(this);
    m_writeTimer->setSingleShot(true);
    // After the last chunk, the same timer polls for completion instead.
    connect(m_writeTimer, &QTimer::timeout, this, [this] {
        if (!m_chunks.isEmpty())
            WriteNextChunk();
        else
            CheckWritten();
    });
}

int CViewerLink::Newest() const {
    return m_connections.isEmpty() ? 0 : m_connections.last().number;
}

CViewerLink::Connection* CViewerLink::Find(QLocalSocket* socket) {
    for (Connection& c : m_connections)
        if (c.socket == socket)
            return &c;
    return nullptr;
}

void CViewerLink::Connect(const QString& server, int timeoutMs) {
    m_server = server;
    m_connectMs = timeoutMs;
    m_connectClock.start();
    TryConnect();
}

void CViewerLink::TryConnect() {
    auto* socket = new QLocalSocket(this);
    socket->connectToServer(m_server);
    // Blocks for up to 1 s per attempt, so the total can pass timeoutMs by about that much; with
    // timeoutMs 0, only one attempt is made.
    if (socket->waitForConnected(1000)) {
        Adopt(socket);
        return;
    }
    const QString reason = socket->errorString();
    delete socket;
    if (m_connectClock.elapsed() >= m_connectMs) {
        emit connectFailed(m_server, reason);
        return;
    }
    QTimer::singleShot(100, this, &CViewerLink::TryConnect);
}

void CViewerLink::Adopt(QLocalSocket* socket) {
    Connection c;
    // Numbers only grow and are never reused, so the last entry is the newest connection.
    c.number = ++m_lastNumber;
    c.socket = socket;
    m_connections.append(c);
    connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnBytes(socket); });
    connect(socket, &QLocalSocket::disconnected, this, [this, socket] { OnClosed(socket); });
    connect(socket, &QLocalSocket::bytesWritten, this, [this, socket](qint64 bytes) {
        // Bytes written by other sockets are not counted toward the running write.
        if (socket == m_writeSocket)
            m_handedOver += bytes;
    });
    emit connected(c.number, m_server);
}

void CViewerLink::OnBytes(QLocalSocket* socket) {
    Connection* c = Find(socket);
    if (!c)
        return;
    const int number = c->number;
    c->buffer.append(socket->readAll());
    const int size = static_cast<int>(sizeof(St_MainInfor));
    QList<MainRecord> records;
    // Each full record's worth of bytes is consumed whether or not it decodes, and a tail shorter
    // than one record waits for more. With 2.5 records buffered, two are cut and half a record
    // stays.
    while (c->buffer.size() >= size) {
        MainRecord rec;
        if (MainRecord::Decode(c->buffer.left(size), rec))
            records.append(rec);
        c->buffer.remove(0, size);
    }
    // Signals go out after the loop, so c is no longer used once a slot has run.
    for (const MainRecord& rec : records)
        emit mainRecord(number, rec);
}

void CViewerLink::OnClosed(QLocalSocket* socket) {
    OnBytes(socket);   // what arrived before the end
    Connection* c = Find(socket);
    if (!c)
        return;
    const int number = c->number;
    // A viewer that ends on the record just written (the host's EXIT) closes
    // as soon as it has read it: once every byte went out, the write is done
    // (told while the connection is still known, so that it is named).
    if (socket == m_writeSocket && m_chunks.isEmpty() && m_handedOver >= m_writeBytes)
        EndWrite(true, QString());
    // i-- re-checks the index that removeAt moved the next entry into.
    for (int i = 0; i < m_connections.size(); ++i)
        if (m_connections[i].socket == socket)
            m_connections.removeAt(i--);
    socket->disconnect(this);
    socket->deleteLater();
    // Still set only when the success case above did not end the write.
    if (socket == m_writeSocket)
        EndWrite(false, QStringLiteral("connection %1 closed during the write").arg(number));
    emit disconnected(number);
}

void CViewerLink::DisconnectAll() {
    // The list is emptied and each socket's signals are dropped before abort, so OnClosed does not
    // run for these sockets.
    const QList<Connection> all = m_connections;
    m_connections.clear();
    for (const Connection& c : all) {
        c.socket->disconnect(this);
        c.socket->abort();
        c.socket->deleteLater();
        emit disconnected(c.number);
    }
    if (m_writeSocket)
        EndWrite(false, QStringLiteral("disconnected during the write"));
}

bool CViewerLink::Write(const QByteArray& payload, int chunks, int pauseMs) {
    if (m_connections.isEmpty() || m_writeSocket)
        return false;
    m_writeSocket = m_connections.last().socket;
    m_writeBytes = payload.size();
    m_handedOver = 0;
    m_pauseMs = pauseMs;
    m_chunks.clear();
    // Makes at least one chunk and no more chunks than bytes; an empty payload gives one empty
    // chunk.
    const int n = qBound(1, chunks, qMax(1, payload.size()));
    int offset = 0;
    for (int i = 0; i < n; ++i) {
        // Later chunks take the remainder: 10 bytes in 3 chunks give 3, 3 and 4.
        const int len = (payload.size() - offset) / (n - i);
        m_chunks.append(payload.mid(offset, len));
        offset += len;
    }
    m_writeClock.start();
    WriteNextChunk();
    return true;
}

void CViewerLink::WriteNextChunk() {
    if (!m_writeSocket || m_chunks.isEmpty())
        return;
    m_writeSocket->write(m_chunks.takeFirst());
    m_writeSocket->flush();
    // A zero delay after the last chunk hands over to CheckWritten right away.
    m_writeTimer->start(m_chunks.isEmpty() ? 0 : m_pauseMs);
}

void CViewerLink::CheckWritten() {
    if (!m_writeSocket)
        return;
    // Polls every 10 ms; kWriteTimeoutMs counts from the start of the write, chunk pauses
    // included.
    if (m_writeSocket->bytesToWrite() == 0)
        EndWrite(true, QString());
    else if (m_writeClock.elapsed() > kWriteTimeoutMs)
        EndWrite(false, QStringLiteral("the viewer did not take the bytes in time"));
    else
        m_writeTimer->start(10);
}

void CViewerLink::EndWrite(bool ok, const QString& reason) {
    QLocalSocket* socket = m_writeSocket;
    // State is cleared before any signal, so a slot may start the next Write at once.
    m_writeSocket = nullptr;
    m_chunks.clear();
    m_writeTimer->stop();
    if (!ok) {
        emit writeFailed(reason);
        return;
    }
    int number = 0;
    // number stays 0 when the connection is already gone.
    if (Connection* c = Find(socket))
        number = c->number;
    emit written(number, m_writeBytes);
}
