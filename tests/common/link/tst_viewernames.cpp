// The names a viewer holds in the temporary folder, its lock file and its
// server's socket, at its clean end in this process (the end of its
// ViewerStartup, after which its window and host link go): each is given
// up only while it is still the file the viewer made. A name that another
// instance took after the folder was cleaned under this viewer stays that
// instance's: its lock still held, its server still answering.
#include "appid.h"
#include "communication.h"
#include "hostlink.h"
#include "log.h"
#include "singleinstance.h"
#include "viewerstartup.h"

#include <QApplication>
#include <QLocalSocket>
#include <QLockFile>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <sys/stat.h>

namespace {
const QString kViewerId = QLatin1String(AppId::kTunedeck);

// The file standing at `path`, by device and inode ("" for none).
QString FileAt(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino)
                                                                   : QString();
}
}   // namespace

// The owner a newer instance's Communication reports to, by slot signature.
class NewerOwner : public QObject {
    Q_OBJECT
public:
    int connects = 0;
public slots:
    void onConnected() { ++connects; }
    void onReadyRead(QByteArray) {}
    void onDisconnected() {}
};

class TestViewerNames : public QObject {
    Q_OBJECT

    QByteArray m_tmp;

private slots:
    void initTestCase() { LogManager::GetInstance()->SetLevel(1); }
    void init() { m_tmp = qgetenv("TMPDIR"); }
    void cleanup() { qputenv("TMPDIR", m_tmp); }

    void cleanEndGivesUpOnlyOwnNames_data();
    void cleanEndGivesUpOnlyOwnNames();
};

void TestViewerNames::cleanEndGivesUpOnlyOwnNames_data() {
    QTest::addColumn<bool>("lockTaken");     // a newer instance made the lock file since
    QTest::addColumn<bool>("serverTaken");   // a newer instance listens under the name since
    QTest::newRow("both still the viewer's") << false << false;
    QTest::newRow("both a newer instance's") << true << true;
    QTest::newRow("the lock a newer instance's") << true << false;
    QTest::newRow("the server a newer instance's") << false << true;
}

void TestViewerNames::cleanEndGivesUpOnlyOwnNames() {
    QFETCH(bool, lockTaken);
    QFETCH(bool, serverTaken);
    QTemporaryDir folder(QStringLiteral("/tmp/kestu-names-XXXXXX"));
    QVERIFY(folder.isValid());
    qputenv("TMPDIR", QFile::encodeName(folder.path()));
    auto startup = std::make_unique<ViewerStartup>(kViewerId);
    QVERIFY(startup->Claim());
    auto link = std::make_unique<CHostLink>(nullptr, kViewerId, 16);
    QVERIFY(link->Start());
    const QString lockPath = LockFilePath(qAppName(), kViewerId);
    const QString serverPath = Communication::ServerPath(kViewerId);
    QVERIFY(!FileAt(lockPath).isEmpty());
    QVERIFY(!FileAt(serverPath).isEmpty());

    // The folder cleaned under the viewer, and a newer instance's names.
    QLockFile newerLock(lockPath);
    NewerOwner newerOwner;
    Communication newerServer(&newerOwner, kViewerId);
    if (lockTaken) {
        QVERIFY(QFile::remove(lockPath));
        QVERIFY(newerLock.tryLock(0));
    }
    if (serverTaken) {
        QVERIFY(QFile::remove(serverPath));
        QVERIFY(newerServer.start());
    }
    const QString newerLockFile = lockTaken ? FileAt(lockPath) : QString();
    const QString newerServerFile = serverTaken ? FileAt(serverPath) : QString();

    // The clean end: the names given up, then the host link destroyed with
    // the window.
    startup.reset();
    link.reset();
    QCOMPARE(FileAt(lockPath), newerLockFile);
    QCOMPARE(FileAt(serverPath), newerServerFile);
    if (lockTaken)
        QCOMPARE(TestLock(lockPath), LockState::Held);
    if (serverTaken) {
        QLocalSocket host;
        host.connectToServer(serverPath);
        QVERIFY(host.waitForConnected(10000));
        QTRY_COMPARE(newerOwner.connects, 1);
    }
    // Nothing but the names stands in the folder.
    QStringList names;
    if (lockTaken)
        names << QFileInfo(lockPath).fileName();
    if (serverTaken)
        names << kViewerId;
    names.sort();
    QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                                           QDir::Name),
             names);
}

QTEST_MAIN(TestViewerNames)
#include "tst_viewernames.moc"
