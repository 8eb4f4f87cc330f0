// The photo viewer as a process with the stand-in host as its peer over a
// real local socket: single instance, the acknowledgement of every list
// record, records in pieces and in pairs, records that are dropped or only
// acknowledged, the EXIT command anywhere in the folder key, and the end of
// the viewer when the host gives up its lock.
#include "appid.h"
#include "log.h"
#include "viewerprocesskit.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QString Field(const QString& line, const char* key) {
    return ViewerProcessKit::Field(line, key);
}
}   // namespace

class TestPhotoStartup : public QObject {
    Q_OBJECT

    ViewerProcessKit m_kit{QStringLiteral("pixframe")};
    QTemporaryDir m_dir;
    int m_round = 0;

private slots:
    void initTestCase() { LogManager::GetInstance()->SetLevel(4); }
    void init() {
        QVERIFY(m_dir.isValid());
        QVERIFY2(QFileInfo(m_kit.ViewerProgram()).isExecutable(), qPrintable(m_kit.ViewerProgram()));
        m_kit.BeginRound(m_dir.filePath(QStringLiteral("hosts-%1.log").arg(++m_round)));
    }
    void cleanup() {
        m_kit.EndRound();
        QTRY_VERIFY_WITH_TIMEOUT(!IsHostRunning(), 10000);
    }

    void secondInstanceExitsAtOnce();
    void ackOfListRecord();
    void framing_data();
    void framing();
    void exitCommand_data();
    void exitCommand();
    void hostLockFreed();
};

void TestPhotoStartup::secondInstanceExitsAtOnce() {
    // This process holds the viewer's lock; the host's lock is free, so a
    // viewer that went on would start the host.
    QLockFile own(m_kit.OwnLockPath());
    QVERIFY(own.tryLock(5000));
    LineProcess* second = m_kit.StartViewer(true);
    QVERIFY(second);
    QVERIFY(second->EndedCleanly(30000));
    QVERIFY2(second->Stderr().contains("has run"), second->Stderr().constData());
    QTest::qWait(500);   // a detached start would have marked the log by now
    QCOMPARE(m_kit.Marks(QStringLiteral("start")), QStringList());
}

void TestPhotoStartup::ackOfListRecord() {
    LineProcess *host = nullptr, *viewer = nullptr;
    QVERIFY(m_kit.ConnectPair(host, viewer));
    const QString hash = QString(40, QLatin1Char('b'));
    host->Write(QStringLiteral(R"(send {"parent":"folder-42","cookie":"UID=very-secret-cookie","setting":2,)"
                               R"("version":"30.2.0","extendedRecycle":1,"current":"p2|b.png|%1|pk2|2048",)"
                               R"("files":["p1|a.jpg|%1|pk1|4096","p2|b.png|%1|pk2|2048"]})")
                    .arg(hash));
    const QString ack = host->WaitLine(QStringLiteral("MAININFOR"));
    QVERIFY(!ack.isEmpty());
    QCOMPARE(Field(ack, "operate"), QStringLiteral("4"));
    QCOMPARE(Field(ack, "parent"), QStringLiteral("folder-42"));
    QCOMPARE(Field(ack, "appId"), QLatin1String(AppId::kPixframe));
    QCOMPARE(Field(ack, "count"), QStringLiteral("0"));
    QCOMPARE(Field(ack, "ids"), QString());
    QCOMPARE(Field(ack, "list"), QStringLiteral("[]"));
    QCOMPARE(ViewerProcessKit::AckParentsWithBarrier(host), (QStringList{"folder-42", "barrier"}));
    QVERIFY(!host->Lines().join(QLatin1Char('\n')).contains(QStringLiteral("very-secret")));
    QVERIFY(viewer->IsRunning());
}

void TestPhotoStartup::framing_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("acks");
    QTest::newRow("whole record") << R"(send {"parent":"a"})" << QStringList{"a"};
    QTest::newRow("three chunks") << R"(send-split 3 {"parent":"a"})" << QStringList{"a"};
    QTest::newRow("two records in one write") << R"(send-twice {"parent":"a"} {"parent":"b","isNew":0})"
                                              << QStringList{"a", "b"};
    QTest::newRow("empty user") << R"(send {"user":"","parent":"a"})" << QStringList{};
    QTest::newRow("empty user in a pair") << R"(send-twice {"user":"","parent":"a"} {"parent":"b"})"
                                          << QStringList{"b"};
    QTest::newRow("another folder's further page") << R"(send {"parent":"x","isNew":0,"files":["1|a.jpg"]})"
                                                   << QStringList{"x"};
    QTest::newRow("a list without a new thread") << R"(send {"parent":"y","isNew":2})" << QStringList{"y"};
    QTest::newRow("count above the capacity") << R"(send {"parent":"c","count":5000,"files":["1|a.jpg"]})"
                                              << QStringList{"c"};
    QTest::newRow("negative count") << R"(send {"parent":"n","count":-7})" << QStringList{"n"};
}

void TestPhotoStartup::framing() {
    QFETCH(QString, command);
    QFETCH(QStringList, acks);
    LineProcess *host = nullptr, *viewer = nullptr;
    QVERIFY(m_kit.ConnectPair(host, viewer));
    QCOMPARE(ViewerProcessKit::AckParentsOf(host, command), acks + QStringList{"barrier"});
    for (const QString& ack : host->LinesOf(QStringLiteral("MAININFOR"))) {
        QCOMPARE(Field(ack, "operate"), QStringLiteral("4"));
        QCOMPARE(Field(ack, "appId"), QLatin1String(AppId::kPixframe));
    }
    QVERIFY(viewer->IsRunning());
}

void TestPhotoStartup::exitCommand_data() {
    QTest::addColumn<QString>("command");
    QTest::newRow("EXIT") << R"(send {"parent":"EXIT"})";
    QTest::newRow("EXIT inside the folder key") << R"(send {"parent":"job-EXIT-1"})";
    QTest::newRow("a record after EXIT in the same write") << R"(send-twice {"parent":"EXIT"} {"parent":"b"})";
}

void TestPhotoStartup::exitCommand() {
    QFETCH(QString, command);
    LineProcess *host = nullptr, *viewer = nullptr;
    QVERIFY(m_kit.ConnectPair(host, viewer));
    host->Write(command);
    QVERIFY(viewer->EndedCleanly(15000));
    QVERIFY(ViewerProcessKit::ClosedWithoutAck(host));
}

void TestPhotoStartup::hostLockFreed() {
    LineProcess *host = nullptr, *viewer = nullptr;
    QVERIFY(m_kit.ConnectPair(host, viewer));
    QTest::qWait(3500);   // alive checks pass while the host holds its lock
    QVERIFY(viewer->IsRunning());
    host->Write(QStringLiteral("release"));
    QVERIFY(!host->WaitResult(QStringLiteral("RELEASED")).isEmpty());
    // The next 3 s check finds the lock free (bound sized for a slow machine).
    QVERIFY(viewer->EndedCleanly(10000));
}

QTEST_GUILESS_MAIN(TestPhotoStartup)
#include "tst_photostartup.moc"
