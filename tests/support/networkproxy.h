// The network between a player and its media host, for tests: a TCP proxy
// on loopback in front of one port, on a thread of its own, that the test
// turns as a poor network turns. Up, it passes every byte both ways (at a
// rate, when one is set); refused, nothing listens (a connection is
// refused) and every connection is reset; reset, each connection is taken
// and reset at once, before a byte of an answer; silent, every connection
// is held and nothing passes either way, new ones taken and held too, until
// the network is up again and what was held goes on (TCP loses nothing).
// An answer's first byte may be held back a while after its connection
// came (a host slow to answer), for every connection or only for byte
// ranges that start past byte 0.
#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QThread>
#include <memory>

class NetworkProxyWorker;

class NetworkProxy {
public:
    enum class State { Up, Refused, Reset, Silent };

    NetworkProxy();
    ~NetworkProxy();
    NetworkProxy(const NetworkProxy&) = delete;
    NetworkProxy& operator=(const NetworkProxy&) = delete;

    // Listens on 127.0.0.1 (any free port) in front of 127.0.0.1:`target`.
    bool Start(quint16 target);
    quint16 Port() const { return m_port; }
    // http://127.0.0.1:PORT
    QString Base() const;

    // Each takes effect before it returns.
    void SetState(State state);
    // Bytes a second from the host to the client; 0: as fast as they come.
    void SetRate(int bytesPerSecond);
    // An answer's first byte comes `ms` after its connection; with
    // `laterRangesOnly`, only for a request whose byte range starts past
    // byte 0. 0: at once.
    void SetFirstByteDelay(int ms, bool laterRangesOnly = false);

    // Connections taken since the start or the last ClearCounts (a refused
    // one is never taken), and those whose request asked for a byte range
    // starting past byte 0.
    int Connections() const;
    int LaterRangeConnections() const;
    // When each of those connections came, in milliseconds of a monotonic
    // clock, oldest first.
    QList<qint64> ConnectionTimes() const;
    void ClearCounts();

private:
    QThread m_thread;
    NetworkProxyWorker* m_worker = nullptr;
    quint16 m_port = 0;
};
