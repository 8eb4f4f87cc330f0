// The stand-in host as a process: its lock, its script and command line,
// and the records it exchanges over a real local socket with a server that
// this test plays the viewer with, also one that ends on the record sent.
#include "common.h"
#include "lineprocess.h"
#include "mainrecord.h"
#include "photorecord.h"
#include "playerrecord.h"
#include "singleinstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every host started by this test gets this environment: the log file that its marks go to, and an
// idle limit of 30000 ms so that no host ends by itself in the middle of a test.
// idleEndReleasesLock replaces the limit.
QProcessEnvironment Env(const QString& log) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("KESTU_STANDIN_LOG"), log);
    env.insert(QStringLiteral("KESTU_STANDIN_IDLE_MS"), QStringLiteral("30000"));
    return env;
}

// The viewer's side played by the test: one server, the bytes of its
// connections in arrival order. With `closeAfter`, the bytes are only
// counted, as fast as they come, and a connection is closed as soon as
// that many have come (a viewer ending on a command).
struct FakeViewer {
    QLocalServer server;
    QList<QLocalSocket*> sockets;
    QByteArray bytes;
    // Counts readyRead deliveries in the reading mode only. recordsOverSocket uses it to check
    // that one record came in over more than one read.
    int chunks = 0;
    int closeAfter = 0;
    // Bytes skipped in closeAfter mode. viewerClosesAfterRecord resets it at the start of each
    // round.
    qint64 received = 0;

    bool Listen(const QString& name) {
        QLocalServer::removeServer(name);
        QObject::connect(&server, &QLocalServer::newConnection, [this] {
            // One newConnection signal can stand for several pending connections, so the loop
            // drains all of them.
            while (QLocalSocket* s = server.nextPendingConnection()) {
                sockets << s;
                QObject::connect(s, &QLocalSocket::readyRead, [this, s] {
                    if (closeAfter > 0) {
                        // skip discards the bytes without keeping them. The close happens as soon
                        // as the running total reaches closeAfter, which can be inside a record
                        // when closeAfter is smaller than the record, as in the row that uses
                        // 1000.
                        received += s->skip(s->bytesAvailable());
                        if (received >= closeAfter)
                            s->close();
                        return;
                    }
                    bytes += s->readAll();
                    ++chunks;
                });
            }
        });
        // removeServer first clears a leftover socket with the same name from an earlier run,
        // which would otherwise make listen fail.
        return server.listen(name);
    }
};

}   // namespace

class TestStandinProcess : public QObject {
    Q_OBJECT

private slots:
    void init();
    void secondHostExitsAtOnce();
    void idleEndReleasesLock();
    void recordsOverSocket();
    void viewerClosesAfterRecord_data();
    void viewerClosesAfterRecord();
    void oneShotCommandLine();
    void badScriptLines_data();
    void badScriptLines();
    void commandLineErrors_data();
    void commandLineErrors();

private:
    // Returns null when the process cannot be started, so each caller's QVERIFY(host) stops the
    // test instead of driving a dead process.
    std::unique_ptr<LineProcess> Standin(const QStringList& args = {}) {
        auto p = std::make_unique<LineProcess>(StandinProgram(), args, Env(m_log));
        if (!p->Start())
            return nullptr;
        return p;
    }
    // Rereads the whole log on each call. A log that is missing or not yet written reads as no
    // marks, and empty lines are dropped.
    QStringList Marks() {
        QFile f(m_log);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    // One directory serves the whole test object. init gives each test function, and each data
    // row, a log of its own, so marks from earlier hosts never mix in.
    QTemporaryDir m_dir;
    QString m_log;
    int m_round = 0;
};

void TestStandinProcess::init() {
    QVERIFY(m_dir.isValid());
    // For example, the third run of init gives marks-3.log.
    m_log = m_dir.filePath(QStringLiteral("marks-%1.log").arg(++m_round));
}

void TestStandinProcess::secondHostExitsAtOnce() {
    auto first = Standin();
    QVERIFY(first);
    // WaitLine returns an empty string on timeout, so a non-empty result means the line was seen.
    QVERIFY(!first->WaitLine(QStringLiteral("LOCKED")).isEmpty());
    QVERIFY(IsHostRunning());

    auto second = Standin();
    QVERIFY(second);
    // The second host finds the lock held and exits by itself with code 0. Its only output line
    // names the first host's pid as the holder, and its log mark names its own pid.
    QVERIFY(second->WaitFinished(10000));
    QCOMPARE(second->Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->Process().exitCode(), 0);
    QCOMPARE(second->Lines(), QStringList{QStringLiteral("SECOND holder=%1").arg(first->Pid())});
    QVERIFY(Marks().contains(QStringLiteral("second pid=%1").arg(second->Pid())));

    // Once the first gives the lock up, a new one takes it; the first can
    // take it back only after that one is gone.
    first->Write(QStringLiteral("release"));
    QVERIFY(!first->WaitResult(QStringLiteral("RELEASED")).isEmpty());
    // After the release no process holds the lock, even though the first host is still running.
    QVERIFY(!IsHostRunning());
    auto third = Standin();
    QVERIFY(third);
    QVERIFY(!third->WaitLine(QStringLiteral("LOCKED")).isEmpty());
    first->Write(QStringLiteral("lock"));
    // While the third host holds the lock, the first host's lock command fails with ERROR and the
    // first host keeps running.
    QVERIFY(!first->WaitLine(QStringLiteral("ERROR")).isEmpty());
    third->Write(QStringLiteral("quit"));
    QVERIFY(third->WaitFinished(10000));
    QCOMPARE(third->Process().exitCode(), 0);
    first->Write(QStringLiteral("lock"));
    // The count 2 waits until the first host's output holds two LOCKED lines: the one from its
    // start and the one from this relock.
    QVERIFY(!first->WaitLine(QStringLiteral("LOCKED"), LineProcess::kWaitMs, 2).isEmpty());
}

void TestStandinProcess::idleEndReleasesLock() {
    QProcessEnvironment env = Env(m_log);
    // The 400 ms here replaces the 30000 ms that Env set.
    env.insert(QStringLiteral("KESTU_STANDIN_IDLE_MS"), QStringLiteral("400"));
    LineProcess p(StandinProgram(), {}, env);
    QVERIFY(p.Start());
    p.CloseInput();   // the end of input alone does not end it
    QVERIFY(!p.WaitLine(QStringLiteral("LOCKED")).isEmpty());
    QVERIFY(p.WaitFinished(LineProcess::kWaitMs));
    QCOMPARE(p.Process().exitCode(), 0);
    QCOMPARE(p.LinesOf(QStringLiteral("IDLE")), QStringList{QStringLiteral("IDLE ms=400")});
    QVERIFY(!IsHostRunning());
    const QStringList marks = Marks();
    // Exactly three marks: start, locked and exit, in that order, with nothing logged in between.
    QCOMPARE(marks.size(), 3);
    QVERIFY(marks[0].startsWith(QLatin1String("start pid=")));
    QVERIFY(marks[1].startsWith(QLatin1String("locked pid=")));
    QVERIFY(marks[2].startsWith(QLatin1String("exit pid=")) && marks[2].endsWith(QLatin1String("code=0")));
}

void TestStandinProcess::recordsOverSocket() {
    // The test's pid in the name keeps two test runs on one machine from sharing a socket name.
    const QString name = QStringLiteral("standin-test-%1").arg(QCoreApplication::applicationPid());
    FakeViewer viewer;
    QVERIFY(viewer.Listen(name));
    auto host = Standin();
    QVERIFY(host);
    host->Write(QStringLiteral("connect ") + name);
    const QString connected = host->WaitResult(QStringLiteral("CONNECTED"));
    QCOMPARE(LineProcess::Fields(connected).value(QStringLiteral("server")), name);
    // QTRY_COMPARE runs the event loop while it polls, which lets the server's newConnection
    // handler run.
    QTRY_COMPARE(viewer.sockets.size(), 1);

    // One player record in three chunks: all of it arrives, in more than one read.
    const QString cookie = QStringLiteral("UID=top-secret");
    // The cookie is 14 bytes: "UID=" is 4 and "top-secret" is 10, which is the length that SENT
    // must report in place of the value.
    host->Write(QStringLiteral(R"(send-split 3 {"parent":"f 1","cookie":"%1","files":["a.mkv|v1|pk"]})").arg(cookie));
    const QString sent = host->WaitResult(QStringLiteral("SENT"));
    QVERIFY2(sent.contains(QStringLiteral("chunks=3")) && sent.contains(QStringLiteral("cookie=<14 bytes>")),
             qPrintable(sent));
    // Player records have a fixed size, so the full Size() arriving means the whole record has
    // come.
    QTRY_COMPARE(viewer.bytes.size(), PlayerRecord::Size());
    // The three chunks are written separately but may merge in transit, so only "more than one
    // read" is checked, not exactly three.
    QVERIFY(viewer.chunks >= 2);
    PlayerRecord player;
    QVERIFY(PlayerRecord::Decode(viewer.bytes, player));
    QCOMPARE(player.parent, QStringLiteral("f 1"));
    QCOMPARE(player.cookie, cookie);
    QCOMPARE(player.files.size(), 1);
    QCOMPARE(player.files[0].pick, QStringLiteral("pk"));

    // Two photo records in one write, in order.
    viewer.bytes.clear();
    host->Write(QStringLiteral(R"(send-twice {"kind":"photo","parent":"one"} {"kind":"photo","parent":"two"})"));
    QVERIFY(!host->WaitResult(QStringLiteral("SENT")).isEmpty());
    // Both records come in one stream, back to back. Because of the fixed size, left and mid of
    // Size() split them.
    QTRY_COMPARE(viewer.bytes.size(), 2 * PhotoRecord::Size());
    PhotoRecord a, b;
    QVERIFY(PhotoRecord::Decode(viewer.bytes.left(PhotoRecord::Size()), a));
    QVERIFY(PhotoRecord::Decode(viewer.bytes.mid(PhotoRecord::Size()), b));
    QCOMPARE(a.parent, QStringLiteral("one"));
    QCOMPARE(b.parent, QStringLiteral("two"));

    // The viewer's records, written in two chunks, come out as one line each.
    MainRecord reply;
    reply.operate = OPERATE_DOWNLOAD;
    reply.parent = QStringLiteral("folder 9");
    reply.ids = QStringLiteral("file|1");
    reply.count = 1;
    reply.appId = QStringLiteral("5f55d085272e07b0a62637e16697397ca4a4bcf2");
    reply.list = {{QStringLiteral("名字"), QStringLiteral("pk"), true}};
    // The second record is a default one. Splitting the joined bytes at 1000, with a pause in
    // between, makes the host receive them in at least two reads, so it has to assemble records
    // across reads.
    const QByteArray bytes = reply.Encode() + MainRecord{}.Encode();
    viewer.sockets[0]->write(bytes.left(1000));
    viewer.sockets[0]->flush();
    QTest::qWait(100);
    viewer.sockets[0]->write(bytes.mid(1000));
    viewer.sockets[0]->flush();
    // Waits until two MAININFOR lines are out, one for each record.
    const QString line = host->WaitLine(QStringLiteral("MAININFOR"), LineProcess::kWaitMs, 2);
    QVERIFY(!line.isEmpty());
    const QStringList lines = host->LinesOf(QStringLiteral("MAININFOR"));
    QCOMPARE(lines.size(), 2);
    const auto f = LineProcess::Fields(lines[0]);
    QCOMPARE(f.value(QStringLiteral("conn")), QStringLiteral("1"));
    // OPERATE_DOWNLOAD is printed as its number, 1.
    QCOMPARE(f.value(QStringLiteral("operate")), QStringLiteral("1"));
    QCOMPARE(f.value(QStringLiteral("parent")), QStringLiteral("folder 9"));
    QCOMPARE(f.value(QStringLiteral("ids")), QStringLiteral("file|1"));
    QCOMPARE(f.value(QStringLiteral("appId")), reply.appId);
    // Each list entry is printed as name|pick|flag inside brackets, with true printed as 1.
    QCOMPARE(f.value(QStringLiteral("list")), QStringLiteral("[名字|pk|1]"));
    // The default record prints operate 0 and an empty parent.
    QVERIFY(lines[1].contains(QStringLiteral("operate=0 parent= ")));

    // Closing the viewer's end is reported; sending then fails cleanly.
    viewer.sockets[0]->close();
    QVERIFY(!host->WaitLine(QStringLiteral("DISCONNECTED")).isEmpty());
    host->Write(QStringLiteral("send {}"));
    QVERIFY(host->WaitResult(QStringLiteral("ERROR")).contains(QStringLiteral("not connected")));
    // The cookie's value never appears anywhere in the host's output, only its length.
    QVERIFY(!host->Lines().join(QLatin1Char('\n')).contains(QStringLiteral("top-secret")));
    host->Write(QStringLiteral("quit"));
    QVERIFY(host->WaitFinished(10000));
    QCOMPARE(host->Process().exitCode(), 0);
}

void TestStandinProcess::viewerClosesAfterRecord_data() {
    QTest::addColumn<QString>("record");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("closeAfter");
    QTest::addColumn<bool>("sent");
    const QString player = QStringLiteral(R"({"kind":"player","id":"EXIT"})");
    // When closeAfter equals the record size, the viewer closes right after reading the last byte.
    // In the third row it closes after 1000 bytes, inside the player record, so the send must
    // fail.
    QTest::newRow("player's EXIT read whole") << player << PlayerRecord::Size() << PlayerRecord::Size() << true;
    QTest::newRow("photo viewer's EXIT read whole")
        << QStringLiteral(R"({"kind":"photo","parent":"EXIT"})") << PhotoRecord::Size() << PhotoRecord::Size() << true;
    QTest::newRow("closed within the record") << player << PlayerRecord::Size() << 1000 << false;
}

// A viewer that ends on the record it was sent (the host's EXIT) closes
// its end as soon as it has read it: the send is reported as sent, then
// the close, and no error. A close before the whole record went out is
// still a failed send.
void TestStandinProcess::viewerClosesAfterRecord() {
    QFETCH(QString, record);
    QFETCH(int, size);
    QFETCH(int, closeAfter);
    QFETCH(bool, sent);
    const QString name = QStringLiteral("standin-close-%1").arg(QCoreApplication::applicationPid());
    FakeViewer viewer;
    viewer.closeAfter = closeAfter;
    QVERIFY(viewer.Listen(name));
    auto host = Standin();
    QVERIFY(host);
    // A few rounds, each on a connection of its own: how soon the close
    // comes after the last byte varies from one to the next.
    for (int conn = 1; conn <= 3; ++conn) {
        // Reset each round so that the received count checks this round's record alone.
        viewer.received = 0;
        host->Write(QStringLiteral("connect ") + name);
        QVERIFY(!host->WaitResult(QStringLiteral("CONNECTED")).isEmpty());
        // An event loop of its own, not a polling wait: the viewer reads
        // and closes the moment the bytes come, as a viewer does.
        const QString closed = QStringLiteral("DISCONNECTED conn=%1").arg(conn);
        QEventLoop loop;
        // Runs on each stdout chunk from the host and ends the loop once this round's DISCONNECTED
        // line with its connection number is among the lines.
        QObject::connect(&host->Process(), &QProcess::readyReadStandardOutput, &loop, [&] {
            if (host->Lines().contains(closed))
                loop.quit();
        });
        // The timer ends the loop even if the line never comes, so QVERIFY2 below reports the
        // failure instead of the test hanging.
        QTimer::singleShot(LineProcess::kWaitMs, &loop, &QEventLoop::quit);
        // Output is handled only once exec runs the loop, so nothing the host writes in reply to
        // this send is missed.
        host->Write(QStringLiteral("send ") + record);
        loop.exec();
        const QStringList lines = host->Lines();
        const int closedAt = lines.indexOf(closed);
        QVERIFY2(closedAt >= 0, qPrintable(lines.join(QLatin1Char('\n'))));
        const int sentAt =
            lines.indexOf(QRegularExpression(QStringLiteral("^SENT conn=%1 bytes=%2 .*").arg(conn).arg(size)));
        const int errorAt =
            lines.indexOf(QStringLiteral("ERROR send: connection %1 closed during the write").arg(conn));
        // Exactly one of SENT or the write error must appear, as the row's `sent` column says.
        QVERIFY2((sentAt >= 0) == sent && (errorAt >= 0) == !sent, qPrintable(lines.join(QLatin1Char('\n'))));
        // qMax picks whichever of the two was found, because the missing one is -1, so the close
        // must be reported after the send's result.
        QVERIFY(closedAt > qMax(sentAt, errorAt));
        if (sent)
            QCOMPARE(viewer.received, qint64(size));
    }
    host->Write(QStringLiteral("quit"));
    QVERIFY(host->WaitFinished(10000));
    QCOMPARE(host->Process().exitCode(), 0);
}

void TestStandinProcess::oneShotCommandLine() {
    const QString name = QStringLiteral("standin-oneshot-%1").arg(QCoreApplication::applicationPid());
    QFile desc(m_dir.filePath(QStringLiteral("rec.json")));
    QVERIFY(desc.open(QIODevice::WriteOnly));
    // The file gives the user "u-file", which the --user option below must override.
    desc.write(R"({"parent":"from-file","user":"u-file","files":[{"name":"a","id":"1"}]})");
    desc.close();
    // Started before the viewer listens: it retries until it does.
    auto host = Standin({QStringLiteral("--connect"), name, QStringLiteral("--send"), desc.fileName(),
                         QStringLiteral("--user"), QStringLiteral("u-option"), QStringLiteral("--split"),
                         QStringLiteral("2"), QStringLiteral("--exit-after"), QStringLiteral("3000"),
                         QStringLiteral("--no-stdin")});
    QVERIFY(host);
    QVERIFY(!host->WaitLine(QStringLiteral("LOCKED")).isEmpty());
    // The 300 ms without a listener makes the host fail at least once and retry.
    QTest::qWait(300);
    FakeViewer viewer;
    QVERIFY(viewer.Listen(name));
    // The record comes in two chunks because of --split 2, so only the total size is waited for.
    QTRY_COMPARE_WITH_TIMEOUT(viewer.bytes.size(), PlayerRecord::Size(), LineProcess::kWaitMs);
    PlayerRecord rec;
    QVERIFY(PlayerRecord::Decode(viewer.bytes, rec));
    QCOMPARE(rec.parent, QStringLiteral("from-file"));
    // The command-line user takes precedence over the one in the file.
    QCOMPARE(rec.user, QStringLiteral("u-option"));
    QVERIFY(host->WaitFinished(LineProcess::kWaitMs));
    QCOMPARE(host->Process().exitCode(), 0);
    // --exit-after 3000 ends the host by itself, and --no-stdin means it never waits for a script.
    QVERIFY(!host->LinesOf(QStringLiteral("EXIT-AFTER")).isEmpty());
}

void TestStandinProcess::badScriptLines_data() {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown command") << "launch cinedeck" << "unknown command";
    QTest::newRow("send unconnected") << "send {}" << "not connected";
    QTest::newRow("missing file") << "send /nonexistent/rec.json" << "/nonexistent/rec.json";
    QTest::newRow("not JSON") << "send {parent}" << "not a JSON object";
    QTest::newRow("bad field") << R"(send {"isNew":-1})" << "isNew";
    // 65 is one above the accepted range of 1 to 64.
    QTest::newRow("too many chunks") << "send-split 65 {}" << "from 1 to 64";
    // The 300 is a short connect timeout in ms, so the failure comes quickly.
    QTest::newRow("nobody listens") << "connect standin-nobody 300" << "ERROR connect standin-nobody";
}

void TestStandinProcess::badScriptLines() {
    QFETCH(QString, line);
    QFETCH(QString, error);
    auto host = Standin();
    QVERIFY(host);
    QVERIFY(!host->WaitLine(QStringLiteral("LOCKED")).isEmpty());
    host->Write(line);
    const QString reply = host->WaitLine(QStringLiteral("ERROR"));
    QVERIFY2(reply.contains(error), qPrintable(reply));
    // A script error does not end the stand-in.
    host->Write(QStringLiteral("quit"));
    QVERIFY(host->WaitFinished(10000));
    QCOMPARE(host->Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(host->Process().exitCode(), 0);
    // quit is obeyed exactly once, after the error line.
    QCOMPARE(host->LinesOf(QStringLiteral("QUIT")).size(), 1);
}

void TestStandinProcess::commandLineErrors_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    // As the rows show, usage errors (unknown option, stray argument, bad value or bad --run line)
    // exit with 2, and a failed connect or send exits with 1.
    QTest::newRow("unknown option") << QStringList{"--frobnicate"} << 2 << "frobnicate";
    QTest::newRow("stray argument") << QStringList{"cinedeck"} << 2 << "unexpected argument";
    QTest::newRow("bad number") << QStringList{"--is-new", "x"} << 2 << "--is-new";
    QTest::newRow("bad run line") << QStringList{"--run", "jump"} << 2 << "unknown command";
    // --no-stdin makes the host end after the failed connect instead of waiting for script lines.
    QTest::newRow("connect fails") << QStringList{"--connect", "standin-nobody", "--connect-timeout", "300", "--no-stdin"}
                                   << 1 << "ERROR connect standin-nobody";
    QTest::newRow("send fails") << QStringList{"--send", "/nonexistent.json", "--no-stdin"} << 1
                                << "ERROR record: /nonexistent.json";
}

void TestStandinProcess::commandLineErrors() {
    QFETCH(QStringList, args);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    auto host = Standin(args);
    QVERIFY(host);
    QVERIFY(host->WaitFinished(LineProcess::kWaitMs));
    QCOMPARE(host->Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(host->Process().exitCode(), exitCode);
    QVERIFY2(host->Lines().join(QLatin1Char('\n')).contains(error), qPrintable(host->Lines().join(QLatin1Char('\n'))));
    // No host holds the lock after any of these exits.
    QVERIFY(!IsHostRunning());
}

QTEST_GUILESS_MAIN(TestStandinProcess)
#include "tst_standinprocess.moc"
