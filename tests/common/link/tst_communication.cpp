// The local server and the host-link framing, against real local sockets.
#include "communication.h"
#include "hostlink.h"
#include "mainrecord.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QLocalSocket>
#include <QTimer>
#include <QtTest>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

// The owner Communication reports to, by slot signature.
class Owner : public QObject {
    Q_OBJECT
public:
    QList<QByteArray> chunks;
    int connects = 0;
    int disconnects = 0;
public slots:
    void onConnected() { ++connects; }
    void onReadyRead(QByteArray msg) { chunks.append(msg); }
    void onDisconnected() { ++disconnects; }
};

static std::unique_ptr<QLocalSocket> Connect(const QString& name) {
    auto s = std::make_unique<QLocalSocket>();
    s->connectToServer(name);
    if (!s->waitForConnected(3000))
        return nullptr;
    return s;
}

static QByteArray ReadExactly(QLocalSocket* s, int n) {
    QByteArray got;
    QElapsedTimer t;
    t.start();
    // Spin the event loop: the server side lives in this thread too.
    while (got.size() < n && t.elapsed() < 5000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        got += s->read(n - got.size());
    }
    return got;
}

class TestCommunication : public QObject {
    Q_OBJECT

private slots:
    void chunksArriveUnchanged();
    void leftoverSocketFile();
    void heldUntilHostConnects();
    void newerConnectionReplacesOlder();
    void linkDoesNotReenterHandler();
    void linkDropsPartialOfReplacedConnection();
    void outcomeWrittenAndHeld();
    void outcomeDroppedAfterHoldTime();
    void hostThatNeverReads();
};

void TestCommunication::chunksArriveUnchanged() {
    Owner owner;
    Communication com(&owner, QStringLiteral("tst-chunks"));
    QVERIFY(com.start());
    auto host = Connect(QStringLiteral("tst-chunks"));
    QVERIFY(host);
    QTRY_COMPARE(owner.connects, 1);
    host->write("abc");
    host->flush();
    QTRY_COMPARE(owner.chunks.size(), 1);
    QCOMPARE(owner.chunks.first(), QByteArray("abc"));

    // A large block may come in several pieces; together they are the block.
    QByteArray big(676268, 'x');
    host->write(big);
    host->flush();
    QTRY_COMPARE(owner.chunks.mid(1).join().size(), big.size());
    QCOMPARE(owner.chunks.mid(1).join(), big);
    for (const QByteArray& c : owner.chunks)
        QVERIFY(!c.isEmpty());

    host->disconnectFromServer();
    QTRY_COMPARE(owner.disconnects, 1);
    QVERIFY(!com.IsConnected());
}

void TestCommunication::leftoverSocketFile() {
    // A socket file left behind by a killed instance must not block listening.
    const QString name = QStringLiteral("tst-leftover");
    QFile stale(QDir::tempPath() + QLatin1Char('/') + name);
    QVERIFY(stale.open(QIODevice::WriteOnly));
    stale.close();
    Owner owner;
    Communication com(&owner, name);
    QVERIFY(com.start());
    QVERIFY(Connect(name));
}

void TestCommunication::heldUntilHostConnects() {
    Owner owner;
    Communication com(&owner, QStringLiteral("tst-held"));
    QVERIFY(com.start());
    // More than the bound: only the newest kMaxPending survive.
    for (int i = 0; i < Communication::kMaxPending + 2; ++i)
        com.sendMessage(QByteArray(1, static_cast<char>('a' + i)));
    auto host = Connect(QStringLiteral("tst-held"));
    QVERIFY(host);
    const QByteArray got = ReadExactly(host.get(), Communication::kMaxPending);
    QByteArray expected;
    for (int i = 2; i < Communication::kMaxPending + 2; ++i)
        expected += static_cast<char>('a' + i);
    QCOMPARE(got, expected);

    // Connected: written at once, nothing held.
    com.sendMessage("now");
    QCOMPARE(ReadExactly(host.get(), 3), QByteArray("now"));
}

void TestCommunication::newerConnectionReplacesOlder() {
    Owner owner;
    Communication com(&owner, QStringLiteral("tst-replace"));
    QVERIFY(com.start());
    auto first = Connect(QStringLiteral("tst-replace"));
    QVERIFY(first);
    QTRY_COMPARE(owner.connects, 1);
    auto second = Connect(QStringLiteral("tst-replace"));
    QVERIFY(second);
    QTRY_COMPARE(owner.connects, 2);

    // The older connection is closed by the viewer ...
    QTRY_COMPARE(first->state(), QLocalSocket::UnconnectedState);
    // ... and its end does not forget the newer one.
    QCoreApplication::processEvents();
    QVERIFY(com.IsConnected());
    QCOMPARE(owner.disconnects, 0);

    com.sendMessage("reply");
    QCOMPARE(ReadExactly(second.get(), 5), QByteArray("reply"));
    second->write("from-second");
    second->flush();
    QTRY_COMPARE(owner.chunks.join(), QByteArray("from-second"));

    second->disconnectFromServer();
    QTRY_COMPARE(owner.disconnects, 1);
    QVERIFY(!com.IsConnected());
}

static QByteArray HostRecord(int size, char tag) {
    QByteArray r(size, tag);
    return r;
}

void TestCommunication::linkDoesNotReenterHandler() {
    const int S = 64;
    QObject window;
    CHostLink link(&window, QStringLiteral("tst-reenter"), S);
    QVERIFY(link.Start());
    auto host = Connect(QStringLiteral("tst-reenter"));
    QVERIFY(host);

    QList<char> order;
    int depth = 0, maxDepth = 0;
    connect(&link, &CHostLink::recordReceived, this, [&](const QByteArray& rec) {
        ++depth;
        maxDepth = qMax(maxDepth, depth);
        order.append(rec.at(0));
        if (rec.at(0) == 'a') {
            // The handler waits in a nested loop while two more records come.
            host->write(HostRecord(S, 'b') + HostRecord(S, 'c'));
            host->flush();
            QEventLoop loop;
            QTimer::singleShot(300, &loop, &QEventLoop::quit);
            loop.exec();
        }
        --depth;
    });
    host->write(HostRecord(S, 'a'));
    host->flush();
    QTRY_COMPARE(order.size(), 3);
    QCOMPARE(order, (QList<char>{'a', 'b', 'c'}));
    QCOMPARE(maxDepth, 1);
}

void TestCommunication::linkDropsPartialOfReplacedConnection() {
    const int S = 64;
    QObject window;
    CHostLink link(&window, QStringLiteral("tst-partial"), S);
    QVERIFY(link.Start());
    QList<QByteArray> got;
    connect(&link, &CHostLink::recordReceived, this, [&](const QByteArray& r) { got.append(r); });

    auto first = Connect(QStringLiteral("tst-partial"));
    QVERIFY(first);
    first->write(HostRecord(S, 'a') + HostRecord(S / 2, 'x'));   // a record and a half
    first->flush();
    QTRY_COMPARE(got.size(), 1);

    auto second = Connect(QStringLiteral("tst-partial"));
    QVERIFY(second);
    QTRY_VERIFY(link.IsConnected());
    QTRY_COMPARE(first->state(), QLocalSocket::UnconnectedState);
    second->write(HostRecord(S, 'b'));
    second->flush();
    QTRY_COMPARE(got.size(), 2);
    QCOMPARE(got.at(1), HostRecord(S, 'b'));   // no 'x' bytes of the old stream in front

    // A record with an empty user is dropped; the one after it arrives.
    QByteArray voidRecord = HostRecord(S, 'v');
    voidRecord[0] = '\0';
    second->write(voidRecord + HostRecord(S, 'c'));
    second->flush();
    QTRY_COMPARE(got.size(), 3);
    QCOMPARE(got.at(2), HostRecord(S, 'c'));

    // Sent records carry the sender's identifier.
    MainRecord ack;
    ack.operate = 4;
    ack.parent = QStringLiteral("dir");
    link.Send(ack);
    MainRecord back;
    QVERIFY(MainRecord::Decode(ReadExactly(second.get(), 64828), back));
    QCOMPARE(back.appId, QStringLiteral("tst-partial"));
    QCOMPARE(back.parent, QStringLiteral("dir"));
}

// A link with no host yet, and what became of each record it sent, in the
// order the reports came.
struct OutcomeLink {
    QObject window;
    CHostLink link;
    QList<QPair<int, SendOutcome>> got;

    explicit OutcomeLink(const QString& name) : link(&window, name, 64) {}
    SendDone For(int tag) {
        return [this, tag](SendOutcome o) { got.append({tag, o}); };
    }
};

void TestCommunication::outcomeWrittenAndHeld() {
    OutcomeLink out(QStringLiteral("tst-outcome"));
    CHostLink& link = out.link;
    QVERIFY(link.Start());
    MainRecord rec;
    rec.operate = 1;

    // No host: held, nothing reported yet; more than the hold takes pushes
    // the oldest out at once.
    for (int i = 0; i <= Communication::kMaxPending; ++i) {
        rec.parent = QString::number(i);
        link.Send(rec, out.For(i));
    }
    QCOMPARE(out.got, (QList<QPair<int, SendOutcome>>{{0, SendOutcome::Dropped}}));

    // The host connects in time: the held ones are written, in order.
    auto host = Connect(QStringLiteral("tst-outcome"));
    QVERIFY(host);
    QTRY_COMPARE(out.got.size(), Communication::kMaxPending + 1);
    for (int i = 1; i <= Communication::kMaxPending; ++i)
        QCOMPARE(out.got.at(i), qMakePair(i, SendOutcome::HeldThenWritten));
    for (int i = 1; i <= Communication::kMaxPending; ++i) {
        MainRecord back;
        QVERIFY(MainRecord::Decode(ReadExactly(host.get(), 64828), back));
        QCOMPARE(back.parent, QString::number(i));
    }

    // Connected: written before Send returns.
    out.got.clear();
    rec.parent = QStringLiteral("now");
    link.Send(rec, out.For(99));
    QCOMPARE(out.got, (QList<QPair<int, SendOutcome>>{{99, SendOutcome::Written}}));
    MainRecord back;
    QVERIFY(MainRecord::Decode(ReadExactly(host.get(), 64828), back));
    QCOMPARE(back.parent, QStringLiteral("now"));
}

void TestCommunication::outcomeDroppedAfterHoldTime() {
    OutcomeLink out(QStringLiteral("tst-expire"));
    CHostLink& link = out.link;
    QVERIFY(link.Start());
    MainRecord rec;
    rec.parent = QStringLiteral("old");
    link.Send(rec, out.For(1));
    QElapsedTimer t;
    t.start();
    QTest::qWait(Communication::kPendingMs / 2);
    rec.parent = QStringLiteral("young");
    link.Send(rec, out.For(2));

    // Reported when the hold time runs out, with no host ever connecting.
    QTRY_VERIFY_WITH_TIMEOUT(!out.got.isEmpty(), 3 * Communication::kPendingMs);
    QVERIFY(t.elapsed() >= Communication::kPendingMs);
    QCOMPARE(out.got.first(), qMakePair(1, SendOutcome::Dropped));

    // A host that connects after that gets only the younger record.
    auto host = Connect(QStringLiteral("tst-expire"));
    QVERIFY(host);
    QTRY_COMPARE(out.got.size(), 2);
    QCOMPARE(out.got.at(1), qMakePair(2, SendOutcome::HeldThenWritten));
    MainRecord back;
    QVERIFY(MainRecord::Decode(ReadExactly(host.get(), 64828), back));
    QCOMPARE(back.parent, QStringLiteral("young"));
    QCoreApplication::processEvents(QEventLoop::AllEvents, 200);
    QCOMPARE(host->bytesAvailable(), 0);
}

// A host connected by a plain socket of its own, which writes records and
// never reads.
static int ConnectRaw(const QString& name) {
    const QByteArray path = QFile::encodeName(Communication::ServerPath(name));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    if (fd < 0 || path.size() >= static_cast<int>(sizeof addr.sun_path))
        return -1;
    std::strcpy(addr.sun_path, path.constData());
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void TestCommunication::hostThatNeverReads() {
    const int S = 64;
    QObject window;
    CHostLink link(&window, QStringLiteral("tst-unread"), S);
    QVERIFY(link.Start());
    // The viewer's answer to each record, as the record readers give it.
    int acks = 0;
    qint64 mostQueued = 0;
    bool dropped = false;
    connect(&link, &CHostLink::recordReceived, this, [&](const QByteArray&) {
        MainRecord ack;
        ack.operate = 4;
        ack.parent = QStringLiteral("dir");
        link.Send(ack);
        ++acks;
        mostQueued = qMax(mostQueued, link.QueuedBytes());
    });
    connect(&link, &CHostLink::hostDisconnected, this, [&] { dropped = true; });

    const int fd = ConnectRaw(QStringLiteral("tst-unread"));
    QVERIFY(fd >= 0);
    const QByteArray record = HostRecord(S, 'r');
    // Far more records than the cap has acknowledgements.
    const int records = 8 * Communication::kMaxUnreadRecords;
    QElapsedTimer t;
    t.start();
    for (int sent = 0; sent < records && !dropped && t.elapsed() < 60000;) {
        if (::send(fd, record.constData(), record.size(), MSG_NOSIGNAL) == record.size())
            ++sent;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QTRY_VERIFY(dropped || acks >= records);

    // What the host leaves unread stays within the cap, and past the cap the
    // host is let go.
    QVERIFY2(mostQueued <= Communication::kMaxUnreadBytes,
             qPrintable(QStringLiteral("%1 bytes queued").arg(mostQueued)));
    QVERIFY2(dropped, qPrintable(QStringLiteral("%1 acknowledgements, %2 bytes queued").arg(acks).arg(mostQueued)));
    QVERIFY(acks >= Communication::kMaxUnreadRecords);
    QVERIFY(!link.IsConnected());
    QCOMPARE(link.QueuedBytes(), 0);

    // The host's end: what reached it, then the end of the stream.
    bool closed = false;
    char buf[65536];
    while (!closed && t.elapsed() < 120000) {
        pollfd p{fd, POLLIN, 0};
        QCoreApplication::processEvents();
        if (::poll(&p, 1, 100) != 1)
            continue;
        const ssize_t n = ::read(fd, buf, sizeof buf);
        closed = n == 0 || (n < 0 && errno != EAGAIN);
    }
    ::close(fd);
    QVERIFY(closed);

    // The next host is served as ever.
    auto host = Connect(QStringLiteral("tst-unread"));
    QVERIFY(host);
    QTRY_VERIFY(link.IsConnected());
    host->write(HostRecord(S, 'n'));
    host->flush();
    MainRecord back;
    QVERIFY(MainRecord::Decode(ReadExactly(host.get(), 64828), back));
    QCOMPARE(back.parent, QStringLiteral("dir"));
}

QTEST_GUILESS_MAIN(TestCommunication)
#include "tst_communication.moc"
