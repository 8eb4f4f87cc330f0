// The viewer's end of the link to the host: a local server named by the
// viewer's application identifier. It only moves bytes; framing and replies
// belong to its owner, whose slots onConnected(), onReadyRead(QByteArray) and
// onDisconnected() receive its signals.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

class Communication : public QObject {
    Q_OBJECT

public:
    Communication(QObject* parent, const QString& serverName);
    ~Communication() override;

    bool start();
    void stop();
    // Writes `msg` to the current host connection. With none, the message is
    // held (at most kMaxPending, for kPendingMs) and written when the host
    // connects.
    void sendMessage(const QByteArray& msg);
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

private:
    void FlushPending();

    struct Pending {
        QByteArray bytes;
        QElapsedTimer age;
    };

    QString m_name;
    QLocalServer* m_pLocalServer = nullptr;
    QLocalSocket* m_pLocalSocket = nullptr;
    bool m_connect = false;
    QList<Pending> m_pending;
};
