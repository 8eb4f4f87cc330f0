// Host supervision against the stand-in host, a real process that holds
// the host's lock: the alive check answers without waiting, and a burst of
// requests while the host is away starts it once.
#include "appid.h"
#include "hostsupervisor.h"
#include "lineprocess.h"
#include "log.h"
#include "singleinstance.h"
#include "stderrcapture.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

namespace {

// Voluntary context switches of the calling thread so far: a thread that
// sleeps or waits for anything is switched out of its own accord.
long VoluntarySwitches() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

}   // namespace

class TestHostSupervision : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void aliveCheckDoesNotWait();
    void burstOfRequestsStartsHostOnce();

private:
    QProcessEnvironment Env() const;
    // The stand-in's marks (see standinmarker.h) that start with `event`.
    QStringList Marks(const QString& event) const;
    void KillStartedHosts();

    QTemporaryDir m_dir;
    QString m_log;
    int m_round = 0;
};

void TestHostSupervision::initTestCase() {
    LogManager::GetInstance()->SetLevel(4);
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFileInfo(StandinProgram()).isExecutable(), qPrintable(StandinProgram()));
    // Requests start the stand-in, found first on the search path.
    qputenv("PATH", QFile::encodeName(QFileInfo(StandinProgram()).absolutePath()) + ':' + qgetenv("PATH"));
    qputenv("KESTU_STANDIN_IDLE_MS", "60000");
}

void TestHostSupervision::init() {
    // The stand-ins of each test mark a log of their own.
    m_log = m_dir.filePath(QStringLiteral("hosts-%1.log").arg(++m_round));
    qputenv("KESTU_STANDIN_LOG", QFile::encodeName(m_log));
}

void TestHostSupervision::cleanup() {
    KillStartedHosts();
    QTRY_VERIFY_WITH_TIMEOUT(!IsHostRunning(), 10000);
}

QProcessEnvironment TestHostSupervision::Env() const {
    return QProcessEnvironment::systemEnvironment();
}

QStringList TestHostSupervision::Marks(const QString& event) const {
    return StandinMarks(m_log, event);
}

void TestHostSupervision::KillStartedHosts() {
    KillStartedStandins(m_log);
}

void TestHostSupervision::aliveCheckDoesNotWait() {
    auto host = StartLockedStandin(Env());
    QVERIFY(host);
    QVERIFY(IsHostRunning());   // also brings every page of the check's code in

    // While another process holds the lock, the check answers from one look
    // at it: this thread is never switched out to wait or sleep.
    const long before = VoluntarySwitches();
    bool allHeld = true;
    for (int i = 0; i < 10; ++i)
        allHeld = IsHostRunning() && allHeld;
    const long switches = VoluntarySwitches() - before;
    QVERIFY(allHeld);
    QCOMPARE(switches, 0L);

    // What it decides: the host that lets its lock go is gone, the one that
    // takes it again is back, and a killed one's lock is free.
    host->Write(QStringLiteral("release"));
    QVERIFY(!host->WaitResult(QStringLiteral("RELEASED")).isEmpty());
    QVERIFY(!IsHostRunning());
    host->Write(QStringLiteral("lock"));
    QVERIFY(!host->WaitLine(QStringLiteral("LOCKED"), LineProcess::kWaitMs, 2).isEmpty());
    QVERIFY(IsHostRunning());
    host->Kill();
    QVERIFY(QFileInfo::exists(HostLockFilePath()));   // left behind by the killed host
    QVERIFY(!IsHostRunning());
    QCOMPARE(TestLock(QString()), LockState::Free);
}

void TestHostSupervision::burstOfRequestsStartsHostOnce() {
    QVERIFY(!IsHostRunning());
    CHostSupervisor supervisor(nullptr);
    // Requests one after the other, faster than a host takes its lock.
    for (int i = 0; i < 20; ++i)
        QVERIFY(supervisor.EnsureHost());
    QTRY_COMPARE_WITH_TIMEOUT(Marks(QStringLiteral("locked")).size(), 1, LineProcess::kWaitMs);
    QVERIFY(IsHostRunning());
    QVERIFY(supervisor.EnsureHost());   // it runs: nothing to start
    QTest::qWait(1000);                 // a second start would have marked the log by now
    QCOMPARE(Marks(QStringLiteral("start")).size(), 1);

    // Once the interval has passed, a host that went away is started again.
    // The interval runs from the start the supervisor made, which a loaded
    // machine may make well after the burst began: the request is repeated
    // for as long as the supervisor refuses it, as its own log says, and
    // the first one it does not refuse starts the host.
    KillStartedHosts();
    QTRY_VERIFY_WITH_TIMEOUT(!IsHostRunning(), 10000);
    LogManager::GetInstance()->SetLevel(1);
    const auto quiet = qScopeGuard([] { LogManager::GetInstance()->SetLevel(4); });
    StderrCapture log;
    QVERIFY(log.IsActive());
    const QString refusal = QStringLiteral("not started again");
    QElapsedTimer asking;
    asking.start();
    int refused = 0;
    for (;;) {
        const int before = log.Text().count(refusal);
        // A refused request still counts the host as coming.
        QVERIFY(supervisor.EnsureHost());
        if (log.Text().count(refusal) == before)
            break;
        ++refused;
        QVERIFY2(asking.elapsed() < kHostStartIntervalMs + LineProcess::kWaitMs, qPrintable(log.Text().right(2000)));
        QTest::qWait(100);
    }
    qInfo("%d requests refused before the interval had passed", refused);
    QTRY_COMPARE_WITH_TIMEOUT(Marks(QStringLiteral("start")).size(), 2, LineProcess::kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(IsHostRunning(), LineProcess::kWaitMs);
}

QTEST_GUILESS_MAIN(TestHostSupervision)
#include "tst_hostsupervision.moc"
