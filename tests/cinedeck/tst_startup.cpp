// The video player as a process: single instance, the start of the host,
// the end of the player when the host goes, and the host link end to end
// over a real local socket with the stand-in host ("kestu" in the build's
// tools/hostbin) as the peer.
#include "log.h"
#include "viewerprocesskit.h"

#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QString Field(const QString& line, const char* key) {
    return ViewerProcessKit::Field(line, key);
}
}   // namespace

class TestStartup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void secondInstanceExitsAtOnce();
    void staleLockDoesNotBlock();
    void hostAbsentStartsOneHost();
    void hostPresentStartsNone();
    void viewerEndsWithoutHost_data();
    void viewerEndsWithoutHost();

    void ackOfListRecord();
    void framing_data();
    void framing();
    void exitCommand_data();
    void exitCommand();
    void newerConnectionGetsAcks();
    void oneShotHost();

private:
    LineProcess* StartViewer(bool hostOnPath) { return m_kit.StartViewer(hostOnPath); }
    LineProcess* StartHost(const QStringList& args = {}) { return m_kit.StartHost(args); }
    bool WaitListening(LineProcess* viewer) { return m_kit.WaitListening(viewer); }
    QStringList Marks(const QString& event) const { return m_kit.Marks(event); }
    bool ConnectPair(LineProcess*& host, LineProcess*& viewer) { return m_kit.ConnectPair(host, viewer); }
    static QStringList AckParentsWithBarrier(LineProcess* host) {
        return ViewerProcessKit::AckParentsWithBarrier(host);
    }
    static QString HostLockPath() { return ViewerProcessKit::HostLockPath(); }

    ViewerProcessKit m_kit{QStringLiteral("cinedeck")};
    QTemporaryDir m_dir;
    int m_round = 0;
};

void TestStartup::initTestCase() {
    LogManager::GetInstance()->SetLevel(4);   // the test's own lock checks are not news
}

void TestStartup::init() {
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFileInfo(m_kit.ViewerProgram()).isExecutable(), qPrintable(m_kit.ViewerProgram()));
    QVERIFY2(QFileInfo(StandinProgram()).isExecutable(), qPrintable(StandinProgram()));
    m_kit.BeginRound(m_dir.filePath(QStringLiteral("hosts-%1.log").arg(++m_round)));
}

void TestStartup::cleanup() {
    m_kit.EndRound();
    QTRY_VERIFY_WITH_TIMEOUT(!IsHostRunning(), 10000);
}

void TestStartup::secondInstanceExitsAtOnce() {
    // A running process (this test) holds the viewer's own lock, and the
    // host's lock is free, so a viewer that went on would start the host.
    QLockFile own(m_kit.OwnLockPath());
    QVERIFY(own.tryLock(5000));
    LineProcess* second = StartViewer(true);
    QVERIFY(second);
    QVERIFY(second->EndedCleanly(30000));
    QVERIFY2(second->Stderr().contains("has run"), second->Stderr().constData());
    QTest::qWait(500);   // a detached start would have marked the log by now
    QCOMPARE(Marks(QStringLiteral("start")), QStringList());
    QVERIFY(!QFileInfo::exists(HostLockPath()));
}

void TestStartup::staleLockDoesNotBlock() {
    QLockFile hostLock(HostLockPath());
    QVERIFY(hostLock.tryLock(5000));
    LineProcess* first = StartViewer(false);
    QVERIFY(WaitListening(first));
    first->Process().kill();   // SIGKILL: the lock file stays behind
    QVERIFY(first->WaitFinished(10000));
    QVERIFY(QFileInfo::exists(m_kit.OwnLockPath()));

    LineProcess* next = StartViewer(false);
    QVERIFY(WaitListening(next));
    QTest::qWait(500);
    QVERIFY(next->IsRunning());
}

void TestStartup::hostAbsentStartsOneHost() {
    LineProcess* viewer = StartViewer(true);
    QVERIFY(viewer);
    QTRY_COMPARE_WITH_TIMEOUT(Marks(QStringLiteral("locked")).size(), 1, 15000);
    QVERIFY(IsHostRunning());
    // Past the viewer's first alive check, which finds the host it started.
    QTest::qWait(4000);
    QVERIFY(viewer->IsRunning());
    QCOMPARE(Marks(QStringLiteral("start")).size(), 1);
    QCOMPARE(Marks(QStringLiteral("second")).size(), 0);
    // Detached: the host is not the viewer's child.
    const qint64 hostPid = Field(Marks(QStringLiteral("start")).first(), "pid").toLongLong();
    QFile stat(QStringLiteral("/proc/%1/stat").arg(hostPid));
    QVERIFY(stat.open(QIODevice::ReadOnly));
    const QList<QByteArray> fields = stat.readAll().split(')').last().split(' ');
    QVERIFY(fields.size() > 2);
    QVERIFY(fields.at(2).toLongLong() != viewer->Pid());   // the parent pid
}

void TestStartup::hostPresentStartsNone() {
    LineProcess* host = StartHost();
    QVERIFY(host);
    LineProcess* viewer = StartViewer(true);
    QVERIFY(WaitListening(viewer));
    QTest::qWait(1000);
    QCOMPARE(Marks(QStringLiteral("start")), QStringList{QStringLiteral("start pid=%1").arg(host->Pid())});
    QVERIFY(viewer->IsRunning());
}

void TestStartup::viewerEndsWithoutHost_data() {
    QTest::addColumn<QString>("command");   // what the running host is told; empty: no host at all
    QTest::addColumn<QString>("result");
    QTest::newRow("host quits") << "quit" << "QUIT";
    QTest::newRow("host gives up its lock") << "release" << "RELEASED";
    QTest::newRow("host never started") << "" << "";
}

void TestStartup::viewerEndsWithoutHost() {
    QFETCH(QString, command);
    QFETCH(QString, result);
    LineProcess* host = command.isEmpty() ? nullptr : StartHost();
    QVERIFY(command.isEmpty() || host);
    LineProcess* viewer = StartViewer(false);
    QVERIFY(WaitListening(viewer));
    if (host) {
        QTest::qWait(3500);   // alive checks pass while the host runs
        QVERIFY(viewer->IsRunning());
        host->Write(command);
        QVERIFY(!host->WaitResult(result).isEmpty());
    }
    QElapsedTimer clock;
    clock.start();
    QVERIFY(viewer->WaitFinished(6000));
    QVERIFY2(clock.elapsed() < 6000, qPrintable(QString::number(clock.elapsed())));
    QCOMPARE(viewer->Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer->Process().exitCode(), 0);
    QVERIFY(Marks(QStringLiteral("start")).size() <= 1);
}

void TestStartup::ackOfListRecord() {
    LineProcess *host = nullptr, *viewer = nullptr;
    QVERIFY(ConnectPair(host, viewer));
    QFile desc(m_dir.filePath(QStringLiteral("list.json")));
    QVERIFY(desc.open(QIODevice::WriteOnly));
    desc.write(R"({"parent":"folder-42","id":"v2","cookie":"UID=very-secret-cookie","setting":2,
                   "version":"30.2.0","isNew":1,
                   "files":[{"name":"a.mkv","id":"v1","pick":"pk1","sha1":"s1","pid":"folder-42"},
                            "b.mp4|v2|pk2|s2|folder-42"]})");
    desc.close();
    host->Write(QStringLiteral("send ") + desc.fileName());
    const QString ack = host->WaitLine(QStringLiteral("MAININFOR"));
    QVERIFY(!ack.isEmpty());
    QCOMPARE(Field(ack, "operate"), QStringLiteral("4"));
    QCOMPARE(Field(ack, "parent"), QStringLiteral("folder-42"));
    QCOMPARE(Field(ack, "appId"), QLatin1String(AppId::kCinedeck));
    QCOMPARE(Field(ack, "count"), QStringLiteral("0"));
    QCOMPARE(Field(ack, "ids"), QString());
    QCOMPARE(Field(ack, "list"), QStringLiteral("[]"));
    QCOMPARE(AckParentsWithBarrier(host), (QStringList{"folder-42", "barrier"}));
    QVERIFY(!host->Lines().join(QLatin1Char('\n')).contains(QStringLiteral("very-secret")));
}

void TestStartup::framing_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("acks");
    QTest::newRow("whole record") << R"(send {"parent":"a"})" << QStringList{"a"};
    QTest::newRow("three chunks") << R"(send-split 3 {"parent":"a"})" << QStringList{"a"};
    QTest::newRow("two records in one write") << R"(send-twice {"parent":"a"} {"parent":"b"})"
                                              << QStringList{"a", "b"};
    QTest::newRow("one record twice in one write") << R"(send-twice {"parent":"a"})" << QStringList{"a", "a"};
    QTest::newRow("empty user") << R"(send {"user":"","parent":"a"})" << QStringList{};
    QTest::newRow("empty user in a pair") << R"(send-twice {"user":"","parent":"a"} {"parent":"b"})"
                                          << QStringList{"b"};
    QTest::newRow("another folder, not new") << R"(send {"parent":"x","isNew":0})" << QStringList{"x"};
    QTest::newRow("new list without play") << R"(send {"parent":"y","isNew":2})" << QStringList{"y"};
    QTest::newRow("count above the capacity") << R"(send {"parent":"c","count":5000,"files":["a|1"]})"
                                              << QStringList{"c"};
    QTest::newRow("negative count") << R"(send {"parent":"n","count":-7})" << QStringList{"n"};
}

void TestStartup::framing() {
    QFETCH(QString, command);
    QFETCH(QStringList, acks);
    LineProcess *host = nullptr, *viewer = nullptr;
    QVERIFY(ConnectPair(host, viewer));
    QCOMPARE(ViewerProcessKit::AckParentsOf(host, command), acks + QStringList{"barrier"});
    for (const QString& ack : host->LinesOf(QStringLiteral("MAININFOR"))) {
        QCOMPARE(Field(ack, "operate"), QStringLiteral("4"));
        QCOMPARE(Field(ack, "conn"), QStringLiteral("1"));
    }
    QVERIFY(viewer->IsRunning());
}

void TestStartup::exitCommand_data() {
    QTest::addColumn<QString>("id");
    QTest::newRow("EXIT") << "EXIT";
    QTest::newRow("EXIT inside the id") << "job-EXIT-1";
}

void TestStartup::exitCommand() {
    QFETCH(QString, id);
    LineProcess *host = nullptr, *viewer = nullptr;
    QVERIFY(ConnectPair(host, viewer));
    host->Write(QStringLiteral(R"(send {"parent":"p","id":"%1"})").arg(id));
    QVERIFY(viewer->EndedCleanly(10000));
    QVERIFY(ViewerProcessKit::ClosedWithoutAck(host));
}

void TestStartup::newerConnectionGetsAcks() {
    LineProcess *host = nullptr, *viewer = nullptr;
    QVERIFY(ConnectPair(host, viewer));
    host->Write(QStringLiteral(R"(send {"parent":"first"})"));
    QCOMPARE(Field(host->WaitLine(QStringLiteral("MAININFOR")), "conn"), QStringLiteral("1"));

    host->Write(QStringLiteral("connect cinedeck"));
    QCOMPARE(Field(host->WaitResult(QStringLiteral("CONNECTED")), "conn"), QStringLiteral("2"));
    host->Write(QStringLiteral(R"(send-split 2 {"parent":"second"})"));
    const QString ack = host->WaitLine(QStringLiteral("MAININFOR"), 15000, 2);
    QCOMPARE(Field(ack, "parent"), QStringLiteral("second"));
    QCOMPARE(Field(ack, "conn"), QStringLiteral("2"));
    QCOMPARE(AckParentsWithBarrier(host), (QStringList{"first", "second", "barrier"}));
    QCOMPARE(Field(host->LinesOf(QStringLiteral("MAININFOR")).last(), "conn"), QStringLiteral("2"));
}

void TestStartup::oneShotHost() {
    QFile desc(m_dir.filePath(QStringLiteral("one.json")));
    QVERIFY(desc.open(QIODevice::WriteOnly));
    desc.write(R"({"parent":"one-shot","files":["a.mkv|v1|pk1"]})");
    desc.close();
    // The host comes first and waits for the viewer to listen.
    LineProcess* host = StartHost({QStringLiteral("--connect"), QStringLiteral("cinedeck"), QStringLiteral("--send"),
                                   desc.fileName(), QStringLiteral("--exit-after"), QStringLiteral("10000"),
                                   QStringLiteral("--no-stdin")});
    QVERIFY(host);
    LineProcess* viewer = StartViewer(false);
    QVERIFY(viewer);
    // Generous: a sanitizer build under a loaded machine starts slowly.
    QCOMPARE(Field(host->WaitLine(QStringLiteral("MAININFOR"), 10000), "parent"), QStringLiteral("one-shot"));
    QVERIFY(host->WaitFinished(20000));
    QCOMPARE(host->Process().exitCode(), 0);
    // Its host gone, the viewer ends too.
    QVERIFY(viewer->WaitFinished(8000));
    QCOMPARE(viewer->Process().exitCode(), 0);
}

QTEST_GUILESS_MAIN(TestStartup)
#include "tst_startup.moc"
