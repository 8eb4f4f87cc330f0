// The document viewer's ends as a process, with the stand-in host and
// service:
// - ended by SIGTERM 1 s after its start and opened again 0.3 s later with
//   another document: the closing viewer gave its names up as its window
//   closed, before its web engine settles, so that the new start takes
//   them and shows the document, and the closing one takes no record;
// - its start ended at random moments by SIGTERM or SIGINT, round after
//   round: every round ends, cleanly (code 0, none of its names left) or,
//   for a signal that came before it took its lock, by the signal itself
//   (nothing held), and takes no record the host sends after the signal;
//   a viewer that has not ended kEndMs after the signal hangs, and its
//   threads' stacks are taken with gdb and shown. The
//   moments are spread over the time a start takes to a page on the
//   screen, measured by a first round. A few rounds in the suite;
//   KESTU_DOCENDS_RUNS sets their number (bench/docends_stress.sh runs
//   hundreds), KESTU_DOCENDS_SEED their moments, KESTU_DOCENDS_KEEP a
//   folder that keeps the log (and stacks) of every round that failed, and
//   KESTU_DOCENDS_ASAN_OPTIONS the sanitizer's options of the viewer.
#include "appid.h"
#include "lineprocess.h"
#include "log.h"
#include "standinservice.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <unistd.h>

namespace {
// How long what surely comes may take: a sanitizer build of the viewer and
// its web engine on a machine loaded many times over.
constexpr int kWaitMs = 60000;
// A viewer that has not ended this long after the signal hangs: its end
// waits at most 3 s for the web engine to settle.
constexpr int kEndMs = 60000;
constexpr int kDefaultRuns = 6;

const QString kCookie = QStringLiteral("UID=10001_doc");

QString Program() {
    return BuildPath(QStringLiteral("pagelens/pagelens"));
}

QString LockName() {
    return QStringLiteral("pagelens_%1-lockfile").arg(QLatin1String(AppId::kPagelens));
}

// The viewer's names left in `folder`: its lock, the lock protocol's
// removal file, its server's socket.
QStringList LeftNames(const QString& folder) {
    QStringList left;
    for (const QString& name :
         {LockName(), LockName() + QStringLiteral(".rmlock"), QString::fromLatin1(AppId::kPagelens)})
        if (QFileInfo::exists(QDir(folder).filePath(name)))
            left << name;
    return left;
}

QString Send(const QJsonObject& record) {
    QJsonObject r = record;
    r.insert(QStringLiteral("kind"), QStringLiteral("doc"));
    r.insert(QStringLiteral("cookie"), kCookie);
    return QStringLiteral("send ") + QString::fromUtf8(QJsonDocument(r).toJson(QJsonDocument::Compact));
}

const char* SignalName(int signo) {
    return signo == SIGTERM ? "SIGTERM" : signo == SIGINT ? "SIGINT" : "a signal";
}
}   // namespace

class TestDocEnds : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void reopenedWhileSettling();
    void endedWhileStarting();

private:
    QProcessEnvironment Env(const QString& tmp) const;
    // The threads' stacks of the running process `pid` (gdb), or why none.
    static QString Stacks(qint64 pid);

    StandinService m_service;
    QString m_config;
};

void TestDocEnds::initTestCase() {
    LogManager::GetInstance()->SetLevel(4);
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        QSKIP("no X server: DISPLAY is not set (test.sh starts Xvfb)");
    QVERIFY2(QFileInfo(Program()).isExecutable(), qPrintable(Program()));
    QVERIFY2(QFileInfo(StandinProgram()).isExecutable(), qPrintable(StandinProgram()));
    const QJsonObject state{
        {"users", QJsonArray{QJsonObject{{"user_id", "10001"}, {"cookie", kCookie}}}},
        {"documents", QJsonObject{{"pk1", QJsonObject{{"prew_url", "{base}/echo/doc-one"}}},
                                  {"pk2", QJsonObject{{"prew_url", "{base}/echo/doc-two"}}}}}};
    QVERIFY2(m_service.Start(state), qPrintable(m_service.Error()));
    m_config = m_service.WriteClientConfig({QStringLiteral("web_domain=127.0.0.1")});
    QVERIFY(!m_config.isEmpty());
}

QProcessEnvironment TestDocEnds::Env(const QString& tmp) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("PATH"), PathWithoutHost());
    env.insert(QStringLiteral("KESTU_SERVICE_CONFIG"), m_config);
    env.insert(QStringLiteral("KESTU_LOG_LEVEL"), QStringLiteral("1"));
    env.insert(QStringLiteral("KESTU_STANDIN_IDLE_MS"), QStringLiteral("300000"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    if (::geteuid() == 0)
        env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
    // The web engine's own blocks at its end are no matter here (its leak
    // check is tst_docstartup's); KESTU_DOCENDS_ASAN_OPTIONS replaces that
    // for a sanitizer build's long runs (with the leak check at the end).
    env.insert(QStringLiteral("ASAN_OPTIONS"),
               qEnvironmentVariable("KESTU_DOCENDS_ASAN_OPTIONS", QStringLiteral("detect_leaks=0")));
    return env;
}

QString TestDocEnds::Stacks(qint64 pid) {
    const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
    if (gdb.isEmpty())
        return QStringLiteral("(no gdb: no stacks taken)");
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(gdb, {QStringLiteral("-p"), QString::number(pid), QStringLiteral("-batch"), QStringLiteral("-ex"),
                  QStringLiteral("thread apply all bt")});
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished(10000);
        return QStringLiteral("(gdb did not finish)");
    }
    return QString::fromLocal8Bit(p.readAll());
}

// The run: the viewer ended 1 s after its start, while its web
// engine settles (it was closed within 3 s of switching the engine's cache
// off), and opened again 0.3 s later with another document. Before, the
// new start was refused ("has run") while the closing viewer kept its
// names, and the host's record went to the closing one, which showed the
// document for a moment and ended: nothing showed it.
void TestDocEnds::reopenedWhileSettling() {
    // Short, so that the socket's name fits wherever the suite runs.
    QTemporaryDir folder(QStringLiteral("/tmp/kestu-reopen-XXXXXX"));
    QVERIFY(folder.isValid());
    const QProcessEnvironment env = Env(folder.path());
    std::unique_ptr<LineProcess> host = StartLockedStandin(env);
    QVERIFY(host);
    QVERIFY(m_service.ClearRequests());

    LineProcess first(Program(), {}, env);
    QElapsedTimer sinceStart;
    QVERIFY(first.Start());
    sinceStart.start();
    host->Write(QStringLiteral("connect pagelens %1").arg(kWaitMs));
    host->Write(Send({{"id", "d1"}, {"pick", "pk1"}}));
    // A signal before the lock ends the viewer outright (it holds nothing
    // then); after it, 1 s after the start.
    const QString lock = folder.filePath(LockName());
    QVERIFY2(QTest::qWaitFor([&] { return QFileInfo::exists(lock) || !first.IsRunning(); }, kWaitMs),
             first.Stderr().right(3000).constData());
    if (sinceStart.elapsed() < 1000)
        QTest::qWait(int(1000 - sinceStart.elapsed()));
    QCOMPARE(::kill(static_cast<pid_t>(first.Pid()), SIGTERM), 0);
    QVERIFY2(QTest::qWaitFor([&] { return first.Stderr().contains("SIGTERM: the window closes"); }, kWaitMs),
             first.Stderr().right(3000).constData());

    // The host opens the next document 0.3 s later: a new start.
    QTest::qWait(300);
    LineProcess second(Program(), {}, env);
    QVERIFY(second.Start());
    const int connected = host->LinesOf(QStringLiteral("CONNECTED")).size();
    host->Write(QStringLiteral("connect pagelens %1").arg(kWaitMs));
    host->Write(Send({{"id", "d2"}, {"pick", "pk2"}}));
    QVERIFY2(QTest::qWaitFor([&] { return host->LinesOf(QStringLiteral("CONNECTED")).size() > connected; },
                             kWaitMs + 5000),
             qPrintable(host->Lines().join(QLatin1Char('\n'))));

    // The new start shows it: the record is its, and the page the service
    // made for the document is painted (its picture fetched after it).
    QVERIFY2(QTest::qWaitFor([&] { return second.Stderr().contains("coming a new connection : d2"); }, kWaitMs),
             qPrintable(QStringLiteral("the new start:\n%1\nthe closing one:\n%2")
                            .arg(QString::fromLocal8Bit(second.Stderr().right(3000)),
                                 QString::fromLocal8Bit(first.Stderr().right(3000)))));
    const auto painted = [&] {
        bool page = false;
        for (const QJsonValue& request : m_service.Requests()) {
            const QString path = request.toObject().value(QStringLiteral("path")).toString();
            if (path == QLatin1String("/echo/doc-two"))
                page = true;
            else if (page && path == QLatin1String("/echo/rendered.png"))
                return true;
        }
        return false;
    };
    QVERIFY2(QTest::qWaitFor(painted, kWaitMs), second.Stderr().right(3000).constData());
    QVERIFY2(second.IsRunning(), second.Stderr().right(3000).constData());

    // The closing one took no record after its close and ended cleanly.
    QVERIFY2(first.WaitFinished(kWaitMs), first.Stderr().right(3000).constData());
    QVERIFY2(first.Process().exitStatus() == QProcess::NormalExit && first.Process().exitCode() == 0 &&
                 !first.Stderr().contains("DEADLYSIGNAL"),
             first.Stderr().right(3000).constData());
    QVERIFY2(!first.Stderr().contains("coming a new connection : d2"), first.Stderr().right(3000).constData());
}

// The start ended at random moments, SIGTERM or SIGINT, round after round.
void TestDocEnds::endedWhileStarting() {
    const int runs = qEnvironmentVariableIsSet("KESTU_DOCENDS_RUNS")
                         ? qMax(1, qEnvironmentVariableIntValue("KESTU_DOCENDS_RUNS"))
                         : kDefaultRuns;
    const quint32 seed = qEnvironmentVariableIsSet("KESTU_DOCENDS_SEED")
                             ? quint32(qEnvironmentVariableIntValue("KESTU_DOCENDS_SEED"))
                             : QRandomGenerator::global()->generate();
    QRandomGenerator random(seed);
    const QString keep = qEnvironmentVariable("KESTU_DOCENDS_KEEP");
    qInfo("%d rounds, seed %u", runs, seed);

    int spreadMs = 0;   // the time a start takes to a page on the screen
    int clean = 0;
    int beforeLock = 0;
    QStringList faults;
    for (int round = 0; round < runs; ++round) {
        QTemporaryDir folder(QStringLiteral("/tmp/kestu-ends-XXXXXX"));
        QVERIFY(folder.isValid());
        const QProcessEnvironment env = Env(folder.path());
        std::unique_ptr<LineProcess> host = StartLockedStandin(env);
        QVERIFY(host);
        const QString page = QStringLiteral("/echo/round-%1").arg(round);
        LineProcess viewer(Program(), {}, env);
        QElapsedTimer sinceStart;
        QVERIFY(viewer.Start());
        sinceStart.start();
        host->Write(QStringLiteral("connect pagelens %1").arg(kWaitMs));
        host->Write(Send({{"url", m_service.Base() + page}}));

        // The first round measures the start to its page on the screen;
        // the others are ended at a moment within it.
        int at = 0;
        if (spreadMs == 0) {
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             bool shown = false;
                             for (const QJsonValue& request : m_service.Requests()) {
                                 const QString path = request.toObject().value(QStringLiteral("path")).toString();
                                 shown = shown || path == page;
                                 if (shown && path == QLatin1String("/echo/rendered.png"))
                                     return true;
                             }
                             return false;
                         },
                         kWaitMs),
                     viewer.Stderr().right(3000).constData());
            spreadMs = int(sinceStart.elapsed()) + 500;
            at = int(sinceStart.elapsed());
            qInfo("a start to its page on the screen: %d ms; signals within %d ms of the start", at, spreadMs);
        } else {
            at = int(random.bounded(spreadMs));
            if (sinceStart.elapsed() < at)
                QTest::qWait(int(at - sinceStart.elapsed()));
        }
        const int signo = random.bounded(2) ? SIGTERM : SIGINT;
        const bool ranBefore = viewer.IsRunning();
        ::kill(static_cast<pid_t>(viewer.Pid()), signo);
        QElapsedTimer sinceSignal;
        sinceSignal.start();
        // The host goes on as ever: it connects again and names another
        // page, which a viewer that is ending takes no more.
        host->Write(QStringLiteral("connect pagelens 3000"));
        host->Write(Send({{"url", m_service.Base() + page + QStringLiteral("-after")}}));
        const bool ended = viewer.WaitFinished(kEndMs);
        const QString said = QStringLiteral("round %1: %2 at %3 ms").arg(round).arg(SignalName(signo)).arg(at);
        QString fault;
        QString stacks;
        if (!ended) {
            stacks = Stacks(viewer.Pid());
            fault = QStringLiteral("%1: not ended %2 ms after it (a hang)").arg(said).arg(kEndMs);
        } else {
            const QByteArray log = viewer.Stderr();
            const QStringList left = LeftNames(folder.path());
            const bool bySignal = viewer.Process().exitStatus() == QProcess::CrashExit &&
                                  viewer.Process().exitCode() == signo;
            if (log.contains("DEADLYSIGNAL") || log.contains("ERROR: AddressSanitizer") ||
                (viewer.Process().exitStatus() == QProcess::CrashExit && !bySignal))
                fault = QStringLiteral("%1: crashed").arg(said);
            else if (!m_service.Requests(page + QStringLiteral("-after")).isEmpty())
                fault = QStringLiteral("%1: took the host's record that came after it").arg(said);
            else if (!left.isEmpty())
                fault = QStringLiteral("%1: left %2").arg(said, left.join(QLatin1String(", ")));
            else if (bySignal)
                ++beforeLock;   // before its lock: nothing held
            else if (!ranBefore)
                fault = QStringLiteral("%1: had ended before it").arg(said);
            else if (viewer.Process().exitCode() != 0)
                fault = QStringLiteral("%1: ended with code %2").arg(said).arg(viewer.Process().exitCode());
            else
                ++clean;
            qInfo("%s: ended in %lld ms%s", qPrintable(said), static_cast<long long>(sinceSignal.elapsed()),
                  bySignal ? " by the signal itself" : "");
        }
        if (!fault.isEmpty()) {
            const QByteArray log = viewer.Stderr();
            if (!keep.isEmpty() && QDir().mkpath(keep)) {
                QFile f(QDir(keep).filePath(QStringLiteral("round-%1-%2.log").arg(seed).arg(round)));
                if (f.open(QIODevice::WriteOnly))
                    f.write(fault.toUtf8() + "\n\n" + log + "\n\n" + stacks.toUtf8());
            }
            faults << fault + QStringLiteral("\nits log's end:\n") + QString::fromLocal8Bit(log.right(2000)) +
                          (stacks.isEmpty() ? QString() : QStringLiteral("\nits threads:\n") + stacks.left(30000));
            qWarning("%s", qPrintable(fault));
        }
    }
    qInfo("figures: rounds %d, clean %d, ended by the signal before the lock %d, faults %d (seed %u)", runs, clean,
          beforeLock, int(faults.size()), seed);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1String("\n\n"))));
}

QTEST_GUILESS_MAIN(TestDocEnds)
#include "tst_docends.moc"
