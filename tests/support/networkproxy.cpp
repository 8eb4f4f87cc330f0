/*
 * A TCP proxy on its own thread between test clients and a local target port, letting a test make
 * the target refuse, reset or go silent, throttle its answers, or hold back their first byte. Each
 * NetworkProxy setter runs on the worker through a blocking queued call, so it has taken effect
 * when it returns. The counters are atomics or guarded by timesMutex and are read straight from
 * the test's thread. Inside the worker, Accept pairs each client with a fresh socket to the
 * target, and PumpAll, driven by socket signals and a timer, moves bytes through Pump and drops
 * the pairs that are over.
 */
#include "networkproxy.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QMutex>
#include <QMutexLocker>
#include <QPointer>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <atomic>
#include <list>
#include <sys/socket.h>

namespace {
// What Qt reads ahead of what was passed on, per socket: once it is full,
// the kernel's buffers fill and the sender is held back.
constexpr qint64 kReadBuffer = 65536;
// What may wait in a socket's write buffer before no more is passed to it.
constexpr qint64 kWriteBacklog = 65536;
// The timer pass refills the rate budget and ends first-byte delays even when no socket signal
// arrives.
constexpr int kTickMs = 20;

// Closes `socket` with a reset (RST) instead of a clean close.
void ResetSocket(QTcpSocket* socket) {
    const qintptr fd = socket->socketDescriptor();
    // With no descriptor (-1) there is nothing to linger on, and a plain abort is done.
    if (fd >= 0) {
        // Linger on with a zero timeout makes the close discard unsent data and send RST.
        const linger hard{1, 0};
        ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    }
    socket->abort();
}
}   // namespace

class NetworkProxyWorker : public QObject {
public:
    explicit NetworkProxyWorker(quint16 target) : m_target(target) {}
    ~NetworkProxyWorker() override { DropAll(false); }

    quint16 Listen() {
        m_server = new QTcpServer(this);
        QObject::connect(m_server, &QTcpServer::newConnection, this, [this] { Accept(); });
        // Port 0 lets the kernel pick one; 0 is returned on failure, which Start reports as false.
        if (!m_server->listen(QHostAddress::LocalHost, 0))
            return 0;
        // Kept so that leaving Refused can listen again on the same port the clients know.
        m_port = m_server->serverPort();
        m_tick = new QTimer(this);
        QObject::connect(m_tick, &QTimer::timeout, this, [this] { PumpAll(); });
        m_tick->start(kTickMs);
        m_clock.start();
        return m_port;
    }

    void SetState(NetworkProxy::State state) {
        m_state = state;
        // With the server closed, new connections are refused by the kernel; existing ones are
        // reset.
        if (state == NetworkProxy::State::Refused) {
            m_server->close();
            DropAll(true);
        } else if (!m_server->isListening()) {
            m_server->listen(QHostAddress::LocalHost, m_port);
        }
        // Reset also resets the connections already open; Accept resets later ones as they come.
        if (state == NetworkProxy::State::Reset)
            DropAll(true);
        // Run at once so pending connections and held bytes follow the new state without waiting
        // for the timer.
        Accept();
        PumpAll();
    }
    void SetRate(int bytesPerSecond) {
        m_rate = bytesPerSecond;
        // A new rate starts with an empty budget; the first refill is capped, so the old
        // m_lastRefill cannot make a burst.
        m_budget = 0;
    }
    void SetFirstByteDelay(int ms, bool laterRangesOnly) {
        m_firstByteDelayMs = ms;
        m_laterRangesOnly = laterRangesOnly;
    }

    // Atomics, because the test's thread reads them without a blocking call.
    std::atomic<int> connections{0};
    std::atomic<int> laterRangeConnections{0};
    // Under the mutex: read by the test's thread.
    mutable QMutex timesMutex;
    QList<qint64> times;

private:
    struct Pair {
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> host;
        QElapsedTimer since;
        QByteArray request;     // the start of what the client sent, up to its header's end
        bool headerSeen = false;
        bool laterRange = false;
        bool answered = false;  // a byte of the answer was passed on
        bool done = false;
    };

    void Accept() {
        while (m_server->hasPendingConnections()) {
            QTcpSocket* client = m_server->nextPendingConnection();
            // Counted even for connections that Reset ends at once.
            ++connections;
            {
                QMutexLocker lock(&timesMutex);
                // Milliseconds since Listen started m_clock.
                times.append(m_clock.elapsed());
            }
            if (m_state == NetworkProxy::State::Reset) {
                ResetSocket(client);
                client->deleteLater();
                continue;
            }
            // std::list keeps this reference valid across later erase and splice calls.
            m_pairs.emplace_back();
            Pair& pair = m_pairs.back();
            pair.client = client;
            pair.since.start();
            client->setReadBufferSize(kReadBuffer);
            // Parented to the worker, so it is deleted with it if never dropped.
            auto* host = new QTcpSocket(this);
            host->setReadBufferSize(kReadBuffer);
            pair.host = host;
            for (QTcpSocket* socket : {client, host}) {
                QObject::connect(socket, &QTcpSocket::readyRead, this, [this] { PumpAll(); });
                QObject::connect(socket, &QTcpSocket::bytesWritten, this, [this] { PumpAll(); });
                QObject::connect(socket, &QTcpSocket::disconnected, this, [this] { PumpAll(); });
                QObject::connect(socket, &QAbstractSocket::errorOccurred, this, [this] { PumpAll(); });
            }
            // Connects asynchronously; until it is connected, the client's bytes wait in its read
            // buffer (see Pump).
            host->connectToHost(QHostAddress::LocalHost, m_target);
        }
    }

    void DropAll(bool reset) {
        // Taken out first: a socket's close comes back to PumpAll.
        std::list<Pair> pairs;
        pairs.swap(m_pairs);
        for (Pair& pair : pairs) {
            if (pair.client) {
                if (reset)
                    ResetSocket(pair.client);
                else
                    pair.client->abort();
                // deleteLater, not delete: this may run inside a signal from the same socket.
                pair.client->deleteLater();
            }
            if (pair.host) {
                pair.host->abort();
                pair.host->deleteLater();
            }
        }
    }

    void NoteRequest(Pair& pair, const QByteArray& bytes) {
        if (pair.headerSeen)
            return;
        pair.request += bytes;
        const int end = pair.request.indexOf("\r\n\r\n");
        // After 16384 bytes without an end of header, it stops waiting; end is then -1, and
        // left(-1) takes the whole buffer.
        if (end < 0 && pair.request.size() < 16384)
            return;
        pair.headerSeen = true;
        // The leading \r\n means only a header line matches, not the request line; the group
        // captures the range's start offset.
        static const QRegularExpression range(QStringLiteral("\\r\\nrange:\\s*bytes=(\\d+)-"),
                                              QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = range.match(QString::fromLatin1(pair.request.left(end)));
        // Only a start above 0 counts: "Range: bytes=0-" is a first request, while "Range:
        // bytes=1048576-" is a later range.
        pair.laterRange = match.hasMatch() && match.captured(1).toLongLong() > 0;
        if (pair.laterRange)
            ++laterRangeConnections;
        pair.request.clear();
    }

    // Holds the answer until the delay has passed since accept, and only before its first byte.
    // With laterRangesOnly, a pair whose header is unseen or not a later range is never held.
    // Example: delay 2000, since 500 gives held; since 2100 gives free.
    bool FirstByteHeld(const Pair& pair) const {
        if (pair.answered || m_firstByteDelayMs <= 0)
            return false;
        if (m_laterRangesOnly && (!pair.headerSeen || !pair.laterRange))
            return false;
        return pair.since.elapsed() < m_firstByteDelayMs;
    }

    // Passes what it may of one connection; false once it is over.
    bool Pump(Pair& pair, qint64& budget) {
        QTcpSocket* client = pair.client;
        QTcpSocket* host = pair.host;
        // A QPointer is null once its socket has been deleted.
        if (!client || !host)
            return false;
        const bool clientGone = client->state() == QAbstractSocket::UnconnectedState;
        const bool hostGone = host->state() == QAbstractSocket::UnconnectedState;
        // Silent reads and writes nothing and keeps the pair, so bytes pile up in the buffers and
        // the kernel holds both senders back.
        if (m_state == NetworkProxy::State::Silent)
            return true;
        if (host->state() == QAbstractSocket::ConnectedState && client->bytesAvailable() > 0) {
            const QByteArray bytes = client->readAll();
            NoteRequest(pair, bytes);
            host->write(bytes);
        }
        if (!FirstByteHeld(pair)) {
            while (host->bytesAvailable() > 0 && client->bytesToWrite() < kWriteBacklog && !clientGone) {
                // Example: with 10000 bytes queued, take is 65536 - 10000 = 55536; with a rate and
                // a budget of 2000, it is 2000.
                qint64 take = kWriteBacklog - client->bytesToWrite();
                if (m_rate > 0)
                    take = qMin(take, budget);
                // The rate budget for this pass is used up; the next refill resumes.
                if (take <= 0)
                    break;
                const QByteArray bytes = host->read(take);
                if (bytes.isEmpty())
                    break;
                pair.answered = true;
                client->write(bytes);
                if (m_rate > 0)
                    budget -= bytes.size();
            }
        }
        // The host closed and everything it sent has gone on: so does the
        // connection, as the host closed it.
        if (hostGone && host->bytesAvailable() == 0 && client->bytesToWrite() == 0) {
            client->disconnectFromHost();
            return false;
        }
        // Once the client has gone, the host side has nothing to answer, and the pair ends.
        if (clientGone) {
            host->abort();
            return false;
        }
        return true;
    }

    void PumpAll() {
        // A socket's signals come back here from within a pass (a write, a
        // close): that asks for another pass, after this one.
        if (m_pumping) {
            m_pumpAgain = true;
            return;
        }
        m_pumping = true;
        do {
            m_pumpAgain = false;
            PumpOnce();
        } while (m_pumpAgain);
        m_pumping = false;
    }

    void PumpOnce() {
        if (m_rate > 0) {
            const qint64 now = m_clock.elapsed();
            // Adds elapsed ms × rate / 1000, capped at max(rate/5, 4096). Example: at 100000 B/s,
            // a 20 ms tick adds 2000, capped at 20000; at 10000 B/s, the cap is 4096.
            m_budget = qMin<qint64>(m_budget + (now - m_lastRefill) * m_rate / 1000, qMax(m_rate / 5, 4096));
            m_lastRefill = now;
        }
        // Pairs whose Pump returns false have their sockets deleted and are erased; the iterator
        // comes from erase.
        for (auto it = m_pairs.begin(); it != m_pairs.end();) {
            if (Pump(*it, m_budget)) {
                ++it;
                continue;
            }
            if (it->client)
                it->client->deleteLater();
            if (it->host)
                it->host->deleteLater();
            it = m_pairs.erase(it);
        }
        // Connections share the rate as a network's do: the next pass
        // serves another one first, so that a connection its reader has
        // left unread does not take it all until its buffers are full.
        if (m_rate > 0 && m_pairs.size() > 1)
            m_pairs.splice(m_pairs.end(), m_pairs, m_pairs.begin());
    }

    const quint16 m_target;
    quint16 m_port = 0;
    QTcpServer* m_server = nullptr;
    QTimer* m_tick = nullptr;
    std::list<Pair> m_pairs;
    NetworkProxy::State m_state = NetworkProxy::State::Up;
    int m_rate = 0;
    // Shared by every pair in a pass, so the rate limits the proxy as a whole.
    qint64 m_budget = 0;
    qint64 m_lastRefill = 0;
    QElapsedTimer m_clock;
    int m_firstByteDelayMs = 0;
    bool m_laterRangesOnly = false;
    bool m_pumping = false;
    bool m_pumpAgain = false;
};

NetworkProxy::NetworkProxy() = default;

NetworkProxy::~NetworkProxy() {
    if (m_worker) {
        // Deleted on the worker's thread, which owns its sockets and timer; this must happen
        // before the thread's loop is quit.
        QMetaObject::invokeMethod(m_worker, [this] { delete m_worker; }, Qt::BlockingQueuedConnection);
        m_worker = nullptr;
    }
    m_thread.quit();
    m_thread.wait();
}

bool NetworkProxy::Start(quint16 target) {
    // Started first, so the worker's thread has an event loop to run the blocking Listen call;
    // without it, the call would never return.
    m_thread.start();
    m_worker = new NetworkProxyWorker(target);
    m_worker->moveToThread(&m_thread);
    // The worker writes m_port while the caller waits, so reading it next is ordered after the
    // write.
    QMetaObject::invokeMethod(m_worker, [this] { m_port = m_worker->Listen(); }, Qt::BlockingQueuedConnection);
    return m_port != 0;
}

QString NetworkProxy::Base() const {
    return QStringLiteral("http://127.0.0.1:%1").arg(m_port);
}

void NetworkProxy::SetState(State state) {
    // Blocks until the worker has applied the state, so the test can act on it at once.
    QMetaObject::invokeMethod(m_worker, [this, state] { m_worker->SetState(state); }, Qt::BlockingQueuedConnection);
}

void NetworkProxy::SetRate(int bytesPerSecond) {
    QMetaObject::invokeMethod(m_worker, [this, bytesPerSecond] { m_worker->SetRate(bytesPerSecond); },
                              Qt::BlockingQueuedConnection);
}

void NetworkProxy::SetFirstByteDelay(int ms, bool laterRangesOnly) {
    QMetaObject::invokeMethod(m_worker, [this, ms, laterRangesOnly] { m_worker->SetFirstByteDelay(ms, laterRangesOnly); },
                              Qt::BlockingQueuedConnection);
}

int NetworkProxy::Connections() const {
    // 0 before Start, or after the worker is gone.
    return m_worker ? m_worker->connections.load() : 0;
}

int NetworkProxy::LaterRangeConnections() const {
    return m_worker ? m_worker->laterRangeConnections.load() : 0;
}

QList<qint64> NetworkProxy::ConnectionTimes() const {
    if (!m_worker)
        return {};
    QMutexLocker lock(&m_worker->timesMutex);
    return m_worker->times;
}

void NetworkProxy::ClearCounts() {
    if (!m_worker)
        return;
    // The atomics are reset together with times under the mutex, so ConnectionTimes never sees
    // times cleared apart from them.
    QMutexLocker lock(&m_worker->timesMutex);
    m_worker->connections = 0;
    m_worker->laterRangeConnections = 0;
    m_worker->times.clear();
}
