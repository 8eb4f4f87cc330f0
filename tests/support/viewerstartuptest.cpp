#include "viewerstartuptest.h"

#include "appid.h"
#include "log.h"
#include "otheruser.h"
#include "singleinstance.h"
#include "smallfs.h"

#include <QFileInfo>
#include <QLocalSocket>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>

namespace {

// Same construction as the viewer's own lock path, but from the host program's fixed names.
QString HostLockPath() {
    return LockFilePath(QLatin1String(AppId::kHostProgram), QLatin1String(AppId::kHost));
}

QString Field(const QString& line, const char* key) {
    return LineProcess::Fields(line).value(QLatin1String(key));
}

}   // namespace

ViewerStartupTest::ViewerStartupTest(const QString& program, Record record)
    : m_program(program), m_appId(AppId::ForProgram(program)), m_record(record) {}

QString ViewerStartupTest::ViewerProgram() const {
    return BuildPath(m_program + QLatin1Char('/') + m_program);
}

void ViewerStartupTest::initTestCase() {
    LogManager::GetInstance()->SetLevel(4);   // the test's own lock checks are not news
}

void ViewerStartupTest::init() {
    // m_dir holds every round's marker logs and record files for the whole test object.
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFileInfo(ViewerProgram()).isExecutable(), qPrintable(ViewerProgram()));
    QVERIFY2(QFileInfo(StandinProgram()).isExecutable(), qPrintable(StandinProgram()));
    // Each round gets its own log (hosts-1.log, hosts-2.log, ...), so markers from one round never
    // count in the next.
    m_log = m_dir.filePath(QStringLiteral("hosts-%1.log").arg(++m_round));
}

void ViewerStartupTest::cleanup() {
    m_procs.clear();   // kills and reaps our children
    // Hosts that viewers start detached are not our children, so only their start markers in the
    // log find them.
    KillStrayHosts();
    // The next round expects no host, so this waits up to 10 s until IsHostRunning reports none.
    QTRY_VERIFY_WITH_TIMEOUT(!IsHostRunning(), 10000);
}

QProcessEnvironment ViewerStartupTest::Env(bool hostOnPath) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // No other host program may be found; the stand-in only when asked.
    QStringList path;
    // Empty entries are dropped, and every folder that holds an executable named kestu is left
    // out: PATH=/usr/bin:/opt/k/bin with kestu in /opt/k/bin keeps only /usr/bin.
    for (const QString& dir : env.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const QFileInfo host(QDir(dir).filePath(QStringLiteral("kestu")));
        if (!(host.isFile() && host.isExecutable()))
            path << dir;
    }
    if (hostOnPath)
        path.prepend(QFileInfo(StandinProgram()).absolutePath());
    env.insert(QStringLiteral("PATH"), path.join(QLatin1Char(':')));
    env.insert(QStringLiteral("KESTU_STANDIN_LOG"), m_log);
    env.insert(QStringLiteral("KESTU_STANDIN_IDLE_MS"), QStringLiteral("30000"));
    env.insert(QStringLiteral("KESTU_LOG_LEVEL"), QStringLiteral("3"));
    return env;
}

LineProcess* ViewerStartupTest::Start(const QString& program, const QStringList& args, bool hostOnPath) {
    // Stored before it is started, so even a child that fails to start is owned and cleared in
    // cleanup; the caller gets nullptr on failure.
    m_procs.push_back(std::make_unique<LineProcess>(program, args, Env(hostOnPath)));
    LineProcess* p = m_procs.back().get();
    return p->Start() ? p : nullptr;
}

LineProcess* ViewerStartupTest::StartHost(const QStringList& args) {
    LineProcess* host = Start(StandinProgram(), args, false);
    // Returned only after it prints LOCKED, so a viewer started next finds the host's lock already
    // held. An empty wait result gives nullptr.
    if (host && host->WaitLine(QStringLiteral("LOCKED")).isEmpty())
        return nullptr;
    return host;
}

bool ViewerStartupTest::WaitListening(LineProcess* viewer, int ms) {
    if (!viewer)
        return false;
    // A probe connection: it stands for a host for a moment and goes.
    (void)QTest::qWaitFor(
        [this, viewer] {
            // A viewer that has exited ends the wait at once, and the final IsRunning check then
            // reports false.
            if (!viewer->IsRunning())
                return true;
            QLocalSocket probe;
            // The viewer's server name is its app id.
            probe.connectToServer(m_appId);
            // Each try waits at most 200 ms, and qWaitFor repeats the lambda until ms runs out.
            if (!probe.waitForConnected(200))
                return false;
            probe.disconnectFromServer();
            return true;
        },
        ms);
    return viewer->IsRunning();
}

QStringList ViewerStartupTest::Marks(const QString& event) const {
    return StandinMarks(m_log, event);
}

void ViewerStartupTest::KillStrayHosts() {
    KillStartedStandins(m_log);
}

ViewerStartupTest::TempFolderGuard::~TempFolderGuard() {
    // Puts back the TMPDIR value saved by UseTempFolder, for this process and for children started
    // afterwards.
    qputenv("TMPDIR", previous);
}

std::unique_ptr<ViewerStartupTest::TempFolderGuard> ViewerStartupTest::UseTempFolder(const QString& folder) {
    auto guard = std::make_unique<TempFolderGuard>();
    // Saved before it is changed, so the guard can restore it.
    guard->previous = qgetenv("TMPDIR");
    // Children see it too, because Env starts from the current system environment.
    qputenv("TMPDIR", QFile::encodeName(folder));
    return guard;
}

bool ViewerStartupTest::ConnectPair(LineProcess*& host, LineProcess*& viewer) {
    host = StartHost();
    // hostOnPath is false, so the viewer must find the host already started and cannot start one
    // of its own.
    viewer = StartViewer(false);
    if (!host || !viewer)
        return false;
    // Retried until the viewer listens.
    host->Write(QStringLiteral("connect %1 %2").arg(m_program).arg(kStartMs));
    // The host's connect retries get kStartMs, and the wait adds 5 s for its answer: 65000 ms in
    // all.
    return !host->WaitResult(QStringLiteral("CONNECTED"), kStartMs + 5000).isEmpty();
}

QStringList ViewerStartupTest::AckParentsWithBarrier(LineProcess* host) {
    // The test relies on acknowledgements coming back in send order: once the last one names
    // barrier, all earlier ones have arrived.
    host->Write(QStringLiteral(R"(send {"parent":"barrier"})"));
    (void)QTest::qWaitFor(
        [host] {
            const QStringList acks = host->LinesOf(QStringLiteral("MAININFOR"));
            return !acks.isEmpty() && Field(acks.last(), "parent") == QLatin1String("barrier");
        },
        LineProcess::kWaitMs);
    QStringList parents;
    for (const QString& line : host->LinesOf(QStringLiteral("MAININFOR")))
        parents << Field(line, "parent");
    return parents;
}

void ViewerStartupTest::secondInstanceExitsAtOnce() {
    // A running process (this test) holds the viewer's own lock, and the
    // host's lock is free, so a viewer that went on would start the host.
    QLockFile own(LockFilePath(m_program, m_appId));
    // The test takes the viewer's lock itself, so the started viewer finds an instance already
    // running.
    QVERIFY(own.tryLock(5000));
    LineProcess* second = StartViewer(true);
    QVERIFY(second);
    QVERIFY(second->WaitFinished(30000));
    QCOMPARE(second->Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->Process().exitCode(), 0);
    // The viewer reports the running instance on its standard error.
    QVERIFY2(second->Stderr().contains("has run"), second->Stderr().constData());
    QTest::qWait(500);   // a detached start would have marked the log by now
    QCOMPARE(Marks(QStringLiteral("start")), QStringList());
    QVERIFY(!QFileInfo::exists(HostLockPath()));
}

void ViewerStartupTest::staleLockDoesNotBlock() {
    QLockFile hostLock(HostLockPath());
    // Held by the test so that the viewer counts a host as present and stays up, rather than
    // ending because none is there.
    QVERIFY(hostLock.tryLock(5000));
    LineProcess* first = StartViewer(false);
    QVERIFY(WaitListening(first));
    first->Process().kill();   // SIGKILL: the lock file stays behind
    QVERIFY(first->WaitFinished(10000));
    // The killed viewer's lock file is still there; the next viewer has to take it over.
    QVERIFY(QFileInfo::exists(LockFilePath(m_program, m_appId)));

    LineProcess* next = StartViewer(false);
    QVERIFY(WaitListening(next));
    // The half second confirms that the second viewer does not exit after it starts listening.
    QTest::qWait(500);
    QVERIFY(next->IsRunning());
}

void ViewerStartupTest::hostAbsentStartsOneHost() {
    LineProcess* viewer = StartViewer(true);
    QVERIFY(viewer);
    QTRY_COMPARE_WITH_TIMEOUT(Marks(QStringLiteral("locked")).size(), 1, LineProcess::kWaitMs);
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
    // The command name in /proc/<pid>/stat sits in parentheses and may contain spaces, so the text
    // is split after the last ')'. For "1234 (kestu) S 1 ..." the rest " S 1 ..." splits into "",
    // "S", "1", so index 2 holds the parent pid.
    const QList<QByteArray> fields = stat.readAll().split(')').last().split(' ');
    QVERIFY(fields.size() > 2);
    QVERIFY(fields.at(2).toLongLong() != viewer->Pid());   // the parent pid
}

void ViewerStartupTest::hostPresentStartsNone() {
    LineProcess* host = StartHost();
    QVERIFY(host);
    LineProcess* viewer = StartViewer(true);
    QVERIFY(WaitListening(viewer));
    QTest::qWait(1000);
    // The only start marker is that of the host the test started, so the viewer started none.
    QCOMPARE(Marks(QStringLiteral("start")), QStringList{QStringLiteral("start pid=%1").arg(host->Pid())});
    QVERIFY(viewer->IsRunning());
}

void ViewerStartupTest::viewerEndsWithoutHost_data() {
    QTest::addColumn<QString>("command");   // what the running host is told; empty: no host at all
    QTest::addColumn<QString>("result");
    QTest::newRow("host quits") << "quit" << "QUIT";
    QTest::newRow("host gives up its lock") << "release" << "RELEASED";
    QTest::newRow("host never started") << "" << "";
}

void ViewerStartupTest::viewerEndsWithoutHost() {
    QFETCH(QString, command);
    QFETCH(QString, result);
    // An empty command means no host at all, and the viewer must end on its own.
    LineProcess* host = command.isEmpty() ? nullptr : StartHost();
    QVERIFY(command.isEmpty() || host);
    LineProcess* viewer = StartViewer(false);
    QVERIFY(WaitListening(viewer));
    if (host) {
        QTest::qWait(3500);   // alive checks pass while the host runs
        QVERIFY(viewer->IsRunning());
        host->Write(command);
        // The host confirms it quit or released its lock before the viewer is expected to end.
        QVERIFY(!host->WaitResult(result).isEmpty());
    }
    // Ends by itself at one of the next alive checks (3 s apart).
    QVERIFY(viewer->WaitFinished(30000));
    QCOMPARE(viewer->Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer->Process().exitCode(), 0);
    // At most one start marker, the test's own host.
    QVERIFY(Marks(QStringLiteral("start")).size() <= 1);
}

void ViewerStartupTest::ackOfListRecord() {
    LineProcess *host = nullptr, *viewer = nullptr;
    QVERIFY(ConnectPair(host, viewer));
    QFile desc(m_dir.filePath(QStringLiteral("list.json")));
    QVERIFY(desc.open(QIODevice::WriteOnly));
    // The photo viewer's record lists its files, and a current entry, as '|'-separated strings;
    // the players' record mixes an object entry with a string entry.
    if (m_record == Record::Photo) {
        desc.write(R"({"parent":"folder-42","cookie":"UID=very-secret-cookie","setting":2,"version":"30.2.0",
                       "isNew":1,"extendedRecycle":1,
                       "current":"p2|b.png|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|pk2|2048",
                       "files":["p1|a.jpg|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|pk1|4096",
                                "p2|b.png|bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb|pk2|2048"]})");
    } else {
        desc.write(R"({"parent":"folder-42","id":"v2","cookie":"UID=very-secret-cookie","setting":2,
                       "version":"30.2.0","isNew":1,
                       "files":[{"name":"a.mkv","id":"v1","pick":"pk1","sha1":"s1","pid":"folder-42"},
                                "b.mp4|v2|pk2|s2|folder-42"]})");
    }
    desc.close();
    // Sent in three chunks, so the viewer has to join a split record before acknowledging it.
    host->Write(QStringLiteral("send-split 3 ") + desc.fileName());
    const QString ack = host->WaitLine(QStringLiteral("MAININFOR"));
    QVERIFY(!ack.isEmpty());
    QCOMPARE(Field(ack, "operate"), QStringLiteral("4"));
    QCOMPARE(Field(ack, "parent"), QStringLiteral("folder-42"));
    // The acknowledgement carries the record's parent and the viewer's app id, with an empty list.
    QCOMPARE(Field(ack, "appId"), m_appId);
    QCOMPARE(Field(ack, "count"), QStringLiteral("0"));
    QCOMPARE(Field(ack, "ids"), QString());
    QCOMPARE(Field(ack, "list"), QStringLiteral("[]"));
    QCOMPARE(AckParentsWithBarrier(host), (QStringList{"folder-42", "barrier"}));
    // The cookie value must not appear anywhere in the host's output.
    QVERIFY(!host->Lines().join(QLatin1Char('\n')).contains(QStringLiteral("very-secret")));
    QVERIFY(viewer->IsRunning());
}

void ViewerStartupTest::framing_data() {
    QTest::addColumn<QString>("command");
    QTest::addColumn<QStringList>("acks");
    QTest::newRow("whole record") << R"(send {"parent":"a"})" << QStringList{"a"};
    QTest::newRow("three chunks") << R"(send-split 3 {"parent":"a"})" << QStringList{"a"};
    QTest::newRow("two records in one write") << R"(send-twice {"parent":"a"} {"parent":"b"})"
                                              << QStringList{"a", "b"};
    QTest::newRow("one record twice in one write") << R"(send-twice {"parent":"a"})" << QStringList{"a", "a"};
    // A record with an empty user gets no acknowledgement; in a pair, only the other record is
    // acknowledged.
    QTest::newRow("empty user") << R"(send {"user":"","parent":"a"})" << QStringList{};
    QTest::newRow("empty user in a pair") << R"(send-twice {"user":"","parent":"a"} {"parent":"b"})"
                                          << QStringList{"b"};
    QTest::newRow("another folder, not new") << R"(send {"parent":"x","isNew":0})" << QStringList{"x"};
    QTest::newRow("another folder's further page") << R"(send {"parent":"x","isNew":0,"files":["1|a.jpg"]})"
                                                   << QStringList{"x"};
    QTest::newRow("new list without play") << R"(send {"parent":"y","isNew":2})" << QStringList{"y"};
    // A count above the capacity, or below zero, still gets its record acknowledged.
    QTest::newRow("count above the capacity") << R"(send {"parent":"c","count":5000,"files":["a|1"]})"
                                              << QStringList{"c"};
    QTest::newRow("negative count") << R"(send {"parent":"n","count":-7})" << QStringList{"n"};
}

void ViewerStartupTest::framing() {
    QFETCH(QString, command);
    QFETCH(QStringList, acks);
    LineProcess *host = nullptr, *viewer = nullptr;
    QVERIFY(ConnectPair(host, viewer));
    host->Write(command);
    QVERIFY(!host->WaitResult(QStringLiteral("SENT")).isEmpty());
    // The expected parents, then the barrier: send-twice a b gives a, b, barrier.
    QCOMPARE(AckParentsWithBarrier(host), acks + QStringList{"barrier"});
    for (const QString& ack : host->LinesOf(QStringLiteral("MAININFOR"))) {
        QCOMPARE(Field(ack, "operate"), QStringLiteral("4"));
        // Every acknowledgement went over the first connection.
        QCOMPARE(Field(ack, "conn"), QStringLiteral("1"));
    }
    QVERIFY(viewer->IsRunning());
}

void ViewerStartupTest::exitCommand_data() {
    QTest::addColumn<QString>("command");
    // The photo viewer takes EXIT in the parent, even inside a longer key, and drops a record
    // written after it; the players take EXIT in the id.
    if (m_record == Record::Photo) {
        QTest::newRow("EXIT") << R"(send {"parent":"EXIT"})";
        QTest::newRow("EXIT inside the folder key") << R"(send {"parent":"job-EXIT-1"})";
        QTest::newRow("a record after EXIT in the same write") << R"(send-twice {"parent":"EXIT"} {"parent":"b"})";
    } else {
        QTest::newRow("EXIT") << R"(send {"parent":"p","id":"EXIT"})";
        QTest::newRow("EXIT inside the id") << R"(send {"parent":"p","id":"job-EXIT-1"})";
    }
}

void ViewerStartupTest::exitCommand() {
    QFETCH(QString, command);
    LineProcess *host = nullptr, *viewer = nullptr;
    QVERIFY(ConnectPair(host, viewer));
    host->Write(command);
    // The viewer ends normally on the command.
    QVERIFY(viewer->WaitFinished(30000));
    QCOMPARE(viewer->Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer->Process().exitCode(), 0);
    QVERIFY(!host->WaitLine(QStringLiteral("DISCONNECTED")).isEmpty());
    // No acknowledgement at all, not even for a record that came after EXIT.
    QCOMPARE(host->LinesOf(QStringLiteral("MAININFOR")), QStringList());
}

void ViewerStartupTest::newerConnectionGetsAcks() {
    LineProcess *host = nullptr, *viewer = nullptr;
    QVERIFY(ConnectPair(host, viewer));
    host->Write(QStringLiteral(R"(send {"parent":"first"})"));
    // The first record is acknowledged on connection 1.
    QCOMPARE(Field(host->WaitLine(QStringLiteral("MAININFOR")), "conn"), QStringLiteral("1"));

    // A second connection is opened while the first stays open.
    host->Write(QStringLiteral("connect ") + m_program);
    QCOMPARE(Field(host->WaitResult(QStringLiteral("CONNECTED")), "conn"), QStringLiteral("2"));
    host->Write(QStringLiteral(R"(send-split 2 {"parent":"second"})"));
    const QString ack = host->WaitLine(QStringLiteral("MAININFOR"), LineProcess::kWaitMs, 2);
    QCOMPARE(Field(ack, "parent"), QStringLiteral("second"));
    QCOMPARE(Field(ack, "conn"), QStringLiteral("2"));
    // The order holds across connections, and the last acknowledgement goes to the newer one.
    QCOMPARE(AckParentsWithBarrier(host), (QStringList{"first", "second", "barrier"}));
    QCOMPARE(Field(host->LinesOf(QStringLiteral("MAININFOR")).last(), "conn"), QStringLiteral("2"));
}

void ViewerStartupTest::oneShotHost() {
    QFile desc(m_dir.filePath(QStringLiteral("one.json")));
    QVERIFY(desc.open(QIODevice::WriteOnly));
    desc.write(R"({"parent":"one-shot","files":["a.mkv|v1|pk1"]})");
    desc.close();
    // The host comes first, waits for the viewer to listen, sends, and
    // ends 15 s after its last exchange (long enough for a viewer that
    // starts slowly to answer the record it was sent).
    LineProcess* host =
        StartHost({QStringLiteral("--connect"), m_program, QStringLiteral("--connect-timeout"),
                   QString::number(kStartMs), QStringLiteral("--send"), desc.fileName(), QStringLiteral("--idle"),
                   QStringLiteral("15000"), QStringLiteral("--no-stdin")});
    QVERIFY(host);
    LineProcess* viewer = StartViewer(false);
    QVERIFY(viewer);
    // Up to kStartMs, because the viewer may be slow to start before it can answer.
    QCOMPARE(Field(host->WaitLine(QStringLiteral("MAININFOR"), kStartMs), "parent"), QStringLiteral("one-shot"));
    // The host ends 15 s after its last exchange, well within 60 s.
    QVERIFY(host->WaitFinished(60000));
    QCOMPARE(host->Process().exitCode(), 0);
    // Its host gone, the viewer ends too.
    QVERIFY(viewer->WaitFinished(30000));
    QCOMPARE(viewer->Process().exitCode(), 0);
}

void ViewerStartupTest::otherUsersNamesStopViewer_data() {
    QTest::addColumn<QString>("name");   // in the shared temporary folder
    QTest::addColumn<bool>("socket");
    // Names in the shared folder: the viewer's lock is <program>_<appId>-lockfile, its socket is
    // the app id, and the host's lock is kestu_<host>-lockfile.
    QTest::newRow("the viewer's lock file") << m_program + QLatin1Char('_') + m_appId + QStringLiteral("-lockfile")
                                            << false;
    QTest::newRow("the viewer's server socket") << m_appId << true;
    QTest::newRow("the host's lock file") << QStringLiteral("kestu_%1-lockfile").arg(QLatin1String(AppId::kHost))
                                          << false;
}

void ViewerStartupTest::otherUsersNamesStopViewer() {
    QFETCH(QString, name);
    QFETCH(bool, socket);
    QString reason;
    // Switching a child to another user needs rights the run may lack; without them the test is
    // skipped with the reason.
    if (!OtherUser::CanSwitch(reason))
        QSKIP(qPrintable(reason));
    OtherUser::SharedFolder shared;
    QVERIFY(shared.IsValid());
    const QString path = shared.FilePath(name);
    OtherUser::Child other;
    // The other user creates the name first, so the viewer meets a file it does not own.
    QVERIFY2(OtherUser::MakeNameFirst(other, path, socket), "the other user could not make its file");

    QProcessEnvironment env = Env(true);
    // TMPDIR is set only in the viewer's environment. Start is bypassed because it takes no
    // environment, but the child is still kept in m_procs.
    env.insert(QStringLiteral("TMPDIR"), shared.Path());
    m_procs.push_back(std::make_unique<LineProcess>(ViewerProgram(), QStringList{}, env));
    LineProcess* viewer = m_procs.back().get();
    QVERIFY(viewer->Start());
    // Reported: the log names the file and its owner (the user is shown the
    // same in a message box, which waits for the user).
    QVERIFY2(QTest::qWaitFor([viewer] { return viewer->Stderr().contains("belongs to another user"); }, kStartMs),
             viewer->Stderr().constData());
    QVERIFY(viewer->Stderr().contains(QFile::encodeName(path)));
    QVERIFY(viewer->Stderr().contains(QByteArray("uid ") + QByteArray::number(OtherUser::kUid)));
    // Never taken for a running instance, never carried on without its
    // server: no host started, nothing listening for the viewer.
    QTest::qWait(1000);
    QVERIFY(!viewer->Stderr().contains("has run"));
    // A viewer that is still running sits in its message box; one that has ended must have exit
    // code 1.
    if (!viewer->IsRunning())
        QCOMPARE(viewer->Process().exitCode(), 1);
    QCOMPARE(Marks(QStringLiteral("start")), QStringList());
    // The other user's file is left in place and still belongs to that user.
    QCOMPARE(OtherUser::OwnerOf(path), static_cast<qint64>(OtherUser::kUid));
    // For a lock name, the viewer must not have made its socket in the shared folder either.
    if (!socket)
        QVERIFY(!QFileInfo::exists(shared.FilePath(m_appId)));
}

// The host is killed (its lock stays behind) while the temporary folder has
// no room, so that its stale lock can neither be taken over nor removed:
// the viewer sees the host gone all the same and ends.
void ViewerStartupTest::hostDeathSeenWithFullTempFolder() {
    // A short path, for the viewer's socket.
    QTemporaryDir mountPoint(QStringLiteral("/tmp/kestu-small-XXXXXX"));
    // A 512 KiB file system under the short mount folder; where mounting is not possible, the test
    // is skipped.
    SmallFs small(mountPoint.filePath(QStringLiteral("tmp")), 512 * 1024);
    if (!small.IsMounted())
        QSKIP(qPrintable(small.Reason()));
    // TMPDIR points this process, and through Env the host and viewer started after it, at the
    // small file system until tmp goes out of scope.
    const auto tmp = UseTempFolder(small.Path());
    LineProcess *host = nullptr, *viewer = nullptr;
    QVERIFY(ConnectPair(host, viewer));
    // Filled only after the pair is connected, so both have already made their files and only
    // later writes fail.
    QVERIFY(small.Fill());
    host->Process().kill();
    QVERIFY(host->WaitFinished(10000));
    QVERIFY(QFileInfo::exists(HostLockPath()));
    // The viewer's standard error is shown if it fails to end in time.
    QVERIFY2(viewer->WaitFinished(30000), viewer->Stderr().constData());
    QCOMPARE(viewer->Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(viewer->Process().exitCode(), 0);
    // Children are cleared here, before the guard, the small file system and its mount folder go
    // out of scope.
    m_procs.clear();
}

// A temporary folder with no room for the viewer's lock: reported naming
// the folder (the user is shown the same in a message box, which waits for
// the user), never taken for a running instance.
void ViewerStartupTest::fullTempFolderStopsViewer() {
    // A short path, for the viewer's socket.
    QTemporaryDir mountPoint(QStringLiteral("/tmp/kestu-small-XXXXXX"));
    SmallFs small(mountPoint.filePath(QStringLiteral("tmp")), 512 * 1024);
    if (!small.IsMounted())
        QSKIP(qPrintable(small.Reason()));
    const auto tmp = UseTempFolder(small.Path());
    // Filled before the viewer starts, so there is no room for its lock.
    QVERIFY(small.Fill());
    LineProcess* viewer = StartViewer(true);
    QVERIFY(viewer);
    const QByteArray said = "cannot be made in " + QFile::encodeName(small.Path());
    // Ends on the report or on the viewer's exit, whichever comes first; the next check tells the
    // two apart.
    QVERIFY2(QTest::qWaitFor([viewer, &said] { return viewer->Stderr().contains(said) || !viewer->IsRunning(); },
                             kStartMs),
             viewer->Stderr().constData());
    QVERIFY2(viewer->Stderr().contains(said), viewer->Stderr().constData());
    QTest::qWait(1000);
    QVERIFY(!viewer->Stderr().contains("has run"));
    if (!viewer->IsRunning())
        QCOMPARE(viewer->Process().exitCode(), 1);
    QCOMPARE(Marks(QStringLiteral("start")), QStringList());
    // Cleared before the guard and the small file system go out of scope, as in the test above.
    m_procs.clear();
}
