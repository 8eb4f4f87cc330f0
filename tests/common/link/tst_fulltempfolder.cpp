// The lock checks and the start-up steps of a viewer in a temporary folder
// that takes no writes (a small file system filled up): a lock whose holder
// is gone counts as free though it can be neither taken over nor removed,
// a live holder's lock still counts as held, and a viewer that cannot make
// its own lock or server says so and ends with code 1, never as a second
// instance.
#include "appid.h"
#include "communication.h"
#include "hostlink.h"
#include "log.h"
#include "messagewatcher.h"
#include "refusedlink.h"
#include "singleinstance.h"
#include "smallfs.h"
#include "stalelock.h"
#include "stderrcapture.h"
#include "viewerstartup.h"

#include <QApplication>
#include <QLockFile>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {
const QString kViewerId = QLatin1String(AppId::kTunedeck);

enum class Holder { None, Live, Gone };
}   // namespace

Q_DECLARE_METATYPE(Holder)
Q_DECLARE_METATYPE(LockState)

class TestFullTempFolder : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir{QStringLiteral("/tmp/kestu-small-XXXXXX")};   // short: sockets are made in it
    std::unique_ptr<SmallFs> m_small;
    std::unique_ptr<StderrCapture> m_log;   // its file outside the small folder
    QByteArray m_tmp;

private slots:
    void initTestCase() { LogManager::GetInstance()->SetLevel(1); }
    void init() {
        m_small = std::make_unique<SmallFs>(m_dir.filePath(QStringLiteral("tmp")), 512 * 1024);
        if (!m_small->IsMounted())
            QSKIP(qPrintable(m_small->Reason()));
        m_log = std::make_unique<StderrCapture>();
        m_tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_small->Path()));
        QCOMPARE(QDir::tempPath(), m_small->Path());
    }
    void cleanup() {
        qputenv("TMPDIR", m_tmp);
        m_log.reset();
        m_small.reset();
    }

    void hostLock_data();
    void hostLock();
    void claim_data();
    void claim();
    void serverThatCannotListen();
};

void TestFullTempFolder::hostLock_data() {
    QTest::addColumn<Holder>("holder");
    QTest::addColumn<LockState>("state");
    QTest::newRow("no lock file") << Holder::None << LockState::Free;
    QTest::newRow("a live holder") << Holder::Live << LockState::Held;
    QTest::newRow("a holder that is gone") << Holder::Gone << LockState::Free;
}

// The host's lock as the alive check and the start of the host see it.
void TestFullTempFolder::hostLock() {
    QFETCH(Holder, holder);
    QFETCH(LockState, state);
    const QString path = HostLockFilePath();
    QLockFile live(path);
    if (holder == Holder::Live)
        QVERIFY(live.tryLock(1000));
    if (holder == Holder::Gone)
        QVERIFY(PlantStaleLock(path, QStringLiteral("kestu")));
    QVERIFY(m_small->Fill());
    QCOMPARE(TestLock(path), state);
    QCOMPARE(IsHostRunning(), state == LockState::Held);
    // What was there stays (nothing could be removed or written).
    QCOMPARE(QFileInfo::exists(path), holder != Holder::None);
}

void TestFullTempFolder::claim_data() {
    QTest::addColumn<Holder>("holder");   // of the viewer's own lock
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no lock file") << Holder::None << 1;
    QTest::newRow("a holder that is gone") << Holder::Gone << 1;
    QTest::newRow("a running instance") << Holder::Live << 0;
}

void TestFullTempFolder::claim() {
    QFETCH(Holder, holder);
    QFETCH(int, exitCode);
    const QString own = LockFilePath(qAppName(), kViewerId);
    QLockFile live(own);
    if (holder == Holder::Live)
        QVERIFY(live.tryLock(1000));
    if (holder == Holder::Gone)
        QVERIFY(PlantStaleLock(own, qAppName()));
    QVERIFY(m_small->Fill());

    MessageWatcher watcher;
    ViewerStartup startup(kViewerId);
    QVERIFY(!startup.Claim());
    QCOMPARE(startup.ExitCode(), exitCode);
    const QString log = m_log->Text();
    if (exitCode == 0) {
        // A second instance: the running one is told of nothing.
        QVERIFY2(log.contains(QStringLiteral("has run")), qPrintable(log));
        QCOMPARE(watcher.texts, QStringList());
        return;
    }
    QVERIFY2(!log.contains(QStringLiteral("has run")), qPrintable(log));
    QVERIFY2(log.contains(QStringLiteral("cannot be made in ") + m_small->Path()), qPrintable(log));
    QCOMPARE(watcher.texts.size(), 1);
    QVERIFY2(watcher.texts.first().contains(m_small->Path()), qPrintable(watcher.texts.first()));
    // With its reason, as the system words it.
    QVERIFY2(watcher.texts.first().contains(QStringLiteral("（")), qPrintable(watcher.texts.first()));
    QVERIFY(!watcher.texts.first().contains(QStringLiteral("（）")));
}

// A server socket that cannot be made: the viewer tells and ends with
// code 1 rather than run where no host can reach it.
void TestFullTempFolder::serverThatCannotListen() {
    // A folder that takes no new name at all, for root too.
    QVERIFY(m_small->MakeReadOnly());
    // The last test here: the application is quitting from now on.
    const RefusedLink refused = RefusedLink::Of(kViewerId);
    QVERIFY(!refused.started);
    QCOMPARE(refused.exitCode, 1);
    const QString log = m_log->Text();
    QVERIFY2(log.contains(QStringLiteral("cannot be made in ") + m_small->Path()), qPrintable(log));
    QCOMPARE(refused.texts.size(), 1);
    QVERIFY(refused.texts.first().contains(m_small->Path()));
}

QTEST_MAIN(TestFullTempFolder)
#include "tst_fulltempfolder.moc"
