// The stand-in's side of the host link: client connections to a viewer's
// local server (numbered from 1; writes go to the newest), connecting with
// retries, writes in timed chunks, and the viewer's St_MainInfor records
// cut from each connection's byte stream.
#pragma once

#include "mainrecord.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

class QLocalSocket;
class QTimer;

class CViewerLink : public QObject {
    Q_OBJECT

public:
    explicit CViewerLink(QObject* parent = nullptr);

    // Retries every 100 ms until `server` accepts or `timeoutMs` has passed;
    // ends with connected() or connectFailed().
    void Connect(const QString& server, int timeoutMs);
    void DisconnectAll();
    // Writes `payload` to the newest connection in `chunks` chunks with
    // `pauseMs` between them; ends with written() or writeFailed(). A close
    // of the connection once every byte went out ends it as written. False
    // (and no signal) when there is no connection or a write is running.
    bool Write(const QByteArray& payload, int chunks, int pauseMs);
    int Newest() const;

    static constexpr int kWriteTimeoutMs = 15000;

signals:
    void connected(int conn, const QString& server);
    void connectFailed(const QString& server, const QString& reason);
    void disconnected(int conn);
    void mainRecord(int conn, const MainRecord& record);
    void written(int conn, int bytes);
    void writeFailed(const QString& reason);

private:
    struct Connection {
        int number = 0;
        QLocalSocket* socket = nullptr;
        QByteArray buffer;
    };

    void TryConnect();
    void Adopt(QLocalSocket* socket);
    void OnBytes(QLocalSocket* socket);
    void OnClosed(QLocalSocket* socket);
    void WriteNextChunk();
    void CheckWritten();
    void EndWrite(bool ok, const QString& reason);
    Connection* Find(QLocalSocket* socket);

    QList<Connection> m_connections;
    int m_lastNumber = 0;

    QString m_server;
    int m_connectMs = 0;
    QElapsedTimer m_connectClock;

    QLocalSocket* m_writeSocket = nullptr;
    QList<QByteArray> m_chunks;
    int m_writeBytes = 0;
    qint64 m_handedOver = 0;   // of the write, bytes the socket gave the system
    int m_pauseMs = 0;
    QElapsedTimer m_writeClock;
    QTimer* m_writeTimer = nullptr;
};
