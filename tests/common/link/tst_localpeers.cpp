// What a viewer accepts from the other users of the machine, against a real
// second user working in a temporary folder all users share: the names it
// relies on there (its lock file, its server's socket, the host's lock
// file, the file each lock makes beside it to remove a stale lock) when
// that user made them first, and that user's connections.
#include "appid.h"
#include "communication.h"
#include "foreignname.h"
#include "log.h"
#include "messagewatcher.h"
#include "otheruser.h"
#include "singleinstance.h"
#include "stalelock.h"
#include "viewerstartup.h"

#include <QApplication>
#include <QLocalSocket>
#include <QMessageBox>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <vector>

namespace {

// The owner Communication reports to, by slot signature.
class Owner : public QObject {
    Q_OBJECT
public:
    QList<QByteArray> chunks;
    int connects = 0;
public slots:
    void onConnected() { ++connects; }
    void onReadyRead(QByteArray msg) { chunks.append(msg); }
    void onDisconnected() {}
};

// The removal files are the lock's name with ".rmlock".
enum class Name { ViewerLock, ServerSocket, HostLock, ViewerLockRemoval, HostLockRemoval };

const QString kViewerId = QLatin1String(AppId::kTunedeck);

QString PathOf(Name name) {
    switch (name) {
    case Name::ViewerLock:
        return LockFilePath(qAppName(), kViewerId);
    case Name::ServerSocket:
        return Communication::ServerPath(kViewerId);
    case Name::HostLock:
        return HostLockFilePath();
    case Name::ViewerLockRemoval:
        return LockFilePath(qAppName(), kViewerId) + QLatin1String(".rmlock");
    case Name::HostLockRemoval:
        return HostLockFilePath() + QLatin1String(".rmlock");
    }
    return QString();
}

}   // namespace

Q_DECLARE_METATYPE(Name)

class TestLocalPeers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void otherUsersNamesAreRefused_data();
    void otherUsersNamesAreRefused();
    void otherUsersConnectionsAreRefused();
    void otherUsersNamesBesideTheServer();

private:
    std::unique_ptr<OtherUser::SharedFolder> m_shared;
    QByteArray m_tmp;
};

void TestLocalPeers::initTestCase() {
    LogManager::GetInstance()->SetLevel(4);
}

void TestLocalPeers::init() {
    QString reason;
    if (!OtherUser::CanSwitch(reason))
        QSKIP(qPrintable(reason));
    m_shared = std::make_unique<OtherUser::SharedFolder>();
    QVERIFY(m_shared->IsValid());
    // The names below are all made in the shared folder.
    m_tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(m_shared->Path()));
    QCOMPARE(QDir::tempPath(), m_shared->Path());
}

void TestLocalPeers::cleanup() {
    if (!m_shared)
        return;
    qputenv("TMPDIR", m_tmp);
    m_shared.reset();
}

void TestLocalPeers::otherUsersNamesAreRefused_data() {
    QTest::addColumn<Name>("name");
    QTest::newRow("the viewer's lock file") << Name::ViewerLock;
    QTest::newRow("the viewer's server socket") << Name::ServerSocket;
    QTest::newRow("the host's lock file") << Name::HostLock;
    // Beside a stale lock of this user: the other user's file would keep
    // it from ever being removed.
    QTest::newRow("the viewer's lock's removal file") << Name::ViewerLockRemoval;
    QTest::newRow("the host's lock's removal file") << Name::HostLockRemoval;
}

void TestLocalPeers::otherUsersNamesAreRefused() {
    QFETCH(Name, name);
    const QString path = PathOf(name);

    // The other user was first: a listening socket, or a lock file that
    // looks held by a process elsewhere.
    OtherUser::Child other;
    QVERIFY2(OtherUser::MakeNameFirst(other, path, name == Name::ServerSocket),
             "the other user could not make its file");
    const bool removal = name == Name::ViewerLockRemoval || name == Name::HostLockRemoval;
    const QString staleLock = removal ? path.chopped(int(qstrlen(".rmlock"))) : QString();
    if (removal)
        QVERIFY(PlantStaleLock(staleLock, name == Name::HostLockRemoval ? QStringLiteral("kestu") : qAppName()));

    // Start-up: not "already running", not carried on: reported, shown and
    // ended with code 1.
    {
        MessageWatcher watcher;
        ViewerStartup startup(kViewerId);
        QVERIFY(!startup.Claim());
        QCOMPARE(startup.ExitCode(), 1);
        QCOMPARE(watcher.texts.size(), 1);
        QVERIFY2(watcher.texts.first().contains(path), qPrintable(watcher.texts.first()));
        QVERIFY(watcher.texts.first().contains(QString::number(OtherUser::kUid)));
    }

    // What the viewer's parts make of the name: never this user's.
    switch (name) {
    case Name::ServerSocket: {
        Owner owner;
        Communication com(&owner, kViewerId);
        QVERIFY(!com.start());
        QCOMPARE(com.NameTaken().path, path);
        QCOMPARE(com.NameTaken().owner, static_cast<uint>(OtherUser::kUid));
        break;
    }
    case Name::ViewerLock:
    case Name::ViewerLockRemoval:
        QCOMPARE(TestLock(removal ? staleLock : path), LockState::Foreign);
        QVERIFY(!CheckAppRunning(qAppName(), kViewerId));
        break;
    case Name::HostLock:
    case Name::HostLockRemoval:
        QCOMPARE(TestLock(removal ? staleLock : path), LockState::Foreign);
        QVERIFY(!IsHostRunning());
        break;
    }
    // Left as the other user made it.
    QCOMPARE(OtherUser::OwnerOf(path), static_cast<qint64>(OtherUser::kUid));
}

void TestLocalPeers::otherUsersConnectionsAreRefused() {
    const QString serverName = QStringLiteral("tst-peer");
    Owner owner;
    Communication com(&owner, serverName);
    QVERIFY(com.start());
    // The socket's mode keeps other users out; opened here, so that the
    // check of the connection's peer is what is left to refuse them.
    const QByteArray native = QFile::encodeName(Communication::ServerPath(serverName));
    QCOMPARE(::chmod(native.constData(), 0666), 0);

    // 0: the viewer closed the connection; 2: it kept it open; 3: the
    // connection was not even made; 4: the viewer sent something.
    OtherUser::Child other;
    QVERIFY(other.Start([native](const std::function<void()>& ready) {
        ready();
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un addr{};
        addr.sun_family = AF_UNIX;
        std::strcpy(addr.sun_path, native.constData());
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            return 3;
        const char record[] = "a host record with the login cookie";
        (void)::send(fd, record, sizeof record, MSG_NOSIGNAL);
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 60000) != 1)
            return 2;
        char buf[64];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        return n > 0 ? 4 : 0;   // end of stream or a reset: closed
    }));
    QVERIFY(other.WaitReady());
    QCOMPARE(other.WaitExit(90000), 0);
    QCoreApplication::processEvents();
    QCOMPARE(owner.connects, 0);
    QVERIFY(owner.chunks.isEmpty());
    QVERIFY(!com.IsConnected());

    // This user's own host is served as ever.
    QLocalSocket host;
    host.connectToServer(serverName);
    QVERIFY(host.waitForConnected(5000));
    QTRY_COMPARE(owner.connects, 1);
    host.write("own");
    host.flush();
    QTRY_COMPARE(owner.chunks.join(), QByteArray("own"));
}

// The other user puts files and links, beforehand, at every name it can
// foresee that the server would use beside its own for a moment: the name
// it listens under before its socket is moved to the viewer's name, and the
// name its socket is moved aside to when it is given up. The server still
// listens, serves this user's host, and at its end leaves only what the
// other user made.
void TestLocalPeers::otherUsersNamesBesideTheServer() {
    const QString path = Communication::ServerPath(kViewerId);
    const QByteArray folder = QFile::encodeName(m_shared->Path());
    const QByteArray pid = QByteArray::number(QCoreApplication::applicationPid());
    const QByteArray aside = QFile::encodeName(path) + ".gone-" + pid + '-';
    constexpr int kPlanted = 200;   // the names of this process's first servers
    // Made before the fork: the child only makes the files.
    std::vector<QByteArray> listening, asides;
    for (int i = 1; i <= kPlanted; ++i) {
        listening.push_back(folder + "/.kestu-" + pid + '-' + QByteArray::number(i));
        asides.push_back(aside + QByteArray::number(i));
    }
    OtherUser::Child other;
    QVERIFY(other.Start([&listening, &asides](const std::function<void()>& ready) {
        for (size_t i = 0; i < listening.size(); ++i) {
            const char* name = listening[i].constData();
            // A socket, a plain file and a link to the other user's own.
            if (i % 3 == 0 ? OtherUser::ListenAt(name) < 0
                           : i % 3 == 1 ? !OtherUser::PlantLockFile(name) : ::symlink("/tmp", name) != 0)
                return 1;
            if (!OtherUser::PlantLockFile(asides[i].constData()))
                return 2;
        }
        ready();
        for (;;)
            ::pause();
    }));
    QVERIFY2(other.WaitReady(), "the other user could not make its files");
    const QStringList planted =
        QDir(m_shared->Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QCOMPARE(planted.size(), 2 * kPlanted);

    {
        Owner owner;
        Communication com(&owner, kViewerId);
        QVERIFY2(com.start(), qPrintable(com.ErrorString()));
        QCOMPARE(OtherUser::OwnerOf(path), static_cast<qint64>(::geteuid()));
        QLocalSocket host;
        host.connectToServer(path);
        QVERIFY(host.waitForConnected(5000));
        QTRY_COMPARE(owner.connects, 1);
        com.stop();
    }
    const QStringList left =
        QDir(m_shared->Path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    QStringList gone, added;
    for (const QString& name : planted)
        if (!left.contains(name))
            gone << name;
    for (const QString& name : left)
        if (!planted.contains(name))
            added << name;
    QCOMPARE(gone.join(QStringLiteral(", ")), QString());
    QCOMPARE(added.join(QStringLiteral(", ")), QString());
}

QTEST_MAIN(TestLocalPeers)
#include "tst_localpeers.moc"
