// A viewer's start in a temporary folder it cannot use: one that does not
// exist or is no folder, and one whose path leaves no room for the name of
// the viewer's server socket. The start is refused with exit code 1, the
// user is told the folder and the cause, and nothing is made anywhere: not
// in the current directory, not at the root, not in the folder. A folder
// that leaves room for the name, however little, is used.
#include "appid.h"
#include "communication.h"
#include "hostlink.h"
#include "log.h"
#include "messagewatcher.h"
#include "refusedlink.h"
#include "singleinstance.h"
#include "stderrcapture.h"
#include "viewerstartup.h"

#include <QApplication>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {
const QString kViewerId = QLatin1String(AppId::kTunedeck);

enum class Folder { Missing, File, DanglingLink, TooLong };

// Everything in `dir`, hidden entries too.
QStringList Entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
}
}   // namespace

Q_DECLARE_METATYPE(Folder)

class TestTempFolder : public QObject {
    Q_OBJECT

    // Short: a folder of a chosen path length is made in it.
    QTemporaryDir m_dir{QStringLiteral("/tmp/kestu-tmpdir-XXXXXX")};
    std::unique_ptr<StderrCapture> m_log;
    QByteArray m_tmp;
    QString m_cwd;

    // A folder in m_dir whose server socket path is exactly `bytes` long.
    QString FolderForSocketPath(int bytes) const {
        QString folder = m_dir.path() + QLatin1Char('/');
        folder += QString(bytes - 1 - kViewerId.size() - folder.size(), QLatin1Char('d'));
        return folder;
    }

private slots:
    void initTestCase() {
        LogManager::GetInstance()->SetLevel(1);
        QVERIFY(m_dir.isValid());
    }
    void init() {
        m_log = std::make_unique<StderrCapture>();
        m_tmp = qgetenv("TMPDIR");
        m_cwd = QDir::currentPath();
    }
    void cleanup() {
        QDir::setCurrent(m_cwd);
        qputenv("TMPDIR", m_tmp);
        m_log.reset();
    }

    void claimRefused_data();
    void claimRefused();
    void serverAtLongestName();
    void serverNameTooLong();
};

void TestTempFolder::claimRefused_data() {
    QTest::addColumn<Folder>("kind");
    QTest::addColumn<QString>("cause");   // as the log and the message say it
    QTest::newRow("no such folder") << Folder::Missing << "No such file or directory";
    QTest::newRow("a file in the folder's place") << Folder::File << "Not a directory";
    QTest::newRow("a link to nothing") << Folder::DanglingLink << "No such file or directory";
    QTest::newRow("a socket path of 108 bytes") << Folder::TooLong << "a local socket takes at most 107";
}

void TestTempFolder::claimRefused() {
    QFETCH(Folder, kind);
    QFETCH(QString, cause);
    QTemporaryDir scratch(m_dir.filePath(QStringLiteral("s-XXXXXX")));
    QVERIFY(scratch.isValid());
    QString folder = scratch.filePath(QStringLiteral("tmp"));
    switch (kind) {
    case Folder::Missing:
        break;
    case Folder::File: {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
        break;
    }
    case Folder::DanglingLink:
        QVERIFY(QFile::link(scratch.filePath(QStringLiteral("gone")), folder));
        break;
    case Folder::TooLong:
        folder = FolderForSocketPath(108);
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(QFile::encodeName(folder + QLatin1Char('/') + kViewerId).size(), 108);
        break;
    }
    const QString cwd = scratch.filePath(QStringLiteral("cwd"));
    QVERIFY(QDir().mkpath(cwd));
    QVERIFY(QDir::setCurrent(cwd));
    qputenv("TMPDIR", QFile::encodeName(folder));
    const QString lockName = QFileInfo(LockFilePath(qAppName(), kViewerId)).fileName();
    const bool atRootBefore = QFileInfo::exists(QLatin1Char('/') + kViewerId) ||
                              QFileInfo::exists(QLatin1Char('/') + lockName);

    MessageWatcher watcher;
    {
        ViewerStartup startup(kViewerId);
        QVERIFY(!startup.Claim());
        QCOMPARE(startup.ExitCode(), 1);
    }
    const QString log = m_log->Text();
    QVERIFY2(log.contains(QStringLiteral("cannot be made in %1: ").arg(folder)), qPrintable(log));
    QVERIFY2(log.contains(cause), qPrintable(log));
    QVERIFY2(!log.contains(QStringLiteral("has run")), qPrintable(log));
    QCOMPARE(watcher.texts.size(), 1);
    QVERIFY2(watcher.texts.first().contains(QStringLiteral("“%1”").arg(folder)), qPrintable(watcher.texts.first()));
    QVERIFY2(watcher.texts.first().contains(cause), qPrintable(watcher.texts.first()));
    QVERIFY2(watcher.texts.first().contains(QStringLiteral("TMPDIR")), qPrintable(watcher.texts.first()));
    // Nothing made: not here, not at the root, not in the folder.
    QCOMPARE(Entries(cwd), QStringList());
    if (!atRootBefore) {
        const bool madeAtRoot = QFileInfo::exists(QLatin1Char('/') + kViewerId) ||
                                QFileInfo::exists(QLatin1Char('/') + lockName);
        QFile::remove(QLatin1Char('/') + kViewerId);
        QFile::remove(QLatin1Char('/') + lockName);
        QVERIFY(!madeAtRoot);
    }
    if (kind == Folder::TooLong)
        QCOMPARE(Entries(folder), QStringList());
    else
        QVERIFY(!QFileInfo(folder).isDir());
}

// The longest socket name a local socket takes (107 bytes): the viewer
// starts there, its server listens under the name and takes the host's
// connection, and leaves nothing behind at its end.
void TestTempFolder::serverAtLongestName() {
    const QString folder = FolderForSocketPath(107);
    QVERIFY(QDir().mkpath(folder));
    qputenv("TMPDIR", QFile::encodeName(folder));
    const QString server = folder + QLatin1Char('/') + kViewerId;
    QCOMPARE(QFile::encodeName(server).size(), 107);
    {
        ViewerStartup startup(kViewerId);
        QVERIFY(startup.Claim());
        CHostLink link(nullptr, kViewerId, 16);
        QVERIFY2(link.Start(), qPrintable(m_log->Text()));
        QLocalSocket host;
        host.connectToServer(server);
        QVERIFY(host.waitForConnected(10000));
    }
    QCOMPARE(Entries(folder), QStringList());
}

// The server itself, started in a folder whose path leaves no room for its
// socket's name: refused with that cause, never as a write problem of the
// folder, and the application ends with code 1.
void TestTempFolder::serverNameTooLong() {
    const QString folder = FolderForSocketPath(108);
    QVERIFY(QDir().mkpath(folder));
    qputenv("TMPDIR", QFile::encodeName(folder));
    {
        // One byte less fits.
        QString why;
        QVERIFY2(Communication::NameFits(FolderForSocketPath(107) + QLatin1Char('/') + kViewerId, why),
                 qPrintable(why));
        QVERIFY(!Communication::NameFits(Communication::ServerPath(kViewerId), why));
    }
    // The last test here: the application is quitting from now on.
    const RefusedLink refused = RefusedLink::Of(kViewerId);
    QVERIFY(!refused.started);
    QCOMPARE(refused.exitCode, 1);
    const QString log = m_log->Text();
    QVERIFY2(log.contains(QStringLiteral("a local socket takes at most 107")), qPrintable(log));
    QCOMPARE(refused.texts.size(), 1);
    const QString& text = refused.texts.first();
    QVERIFY(text.contains(folder));
    QVERIFY2(text.contains(QStringLiteral("路径太长")) && !text.contains(QStringLiteral("磁盘空间")), qPrintable(text));
    QCOMPARE(Entries(folder), QStringList());
}

QTEST_MAIN(TestTempFolder)
#include "tst_tempfolder.moc"
