// Who holds a lock, as the alive check of the host and the start of a
// viewer judge it. The lock protocol (QLockFile) takes a stale lock over
// where the temporary folder has room; where it is full (a small file
// system filled up) the lock can be neither taken over nor removed, and the
// checks must give the same answer all the same:
//  - a holder that runs though its program file was replaced while it runs
//    (an update: /proc/<pid>/exe then ends in " (deleted)") holds;
//  - a holder that ended but was not reaped (a zombie: its id answers
//    kill(), but it runs no program) holds nothing;
//  - an empty lock file, as a crash between making it and writing it
//    leaves, holds nothing once older than the protocol's stale time;
//  - a lock recorded under another machine name holds until it is older
//    than the stale time;
//  - a lock whose recorded id now runs another user's program holds
//    nothing, however young (checked as a user who is not root, who cannot
//    look into another user's process).
// A viewer's start tells a running instance (code 0, nothing shown) from a
// lock it cannot make (code 1, shown naming the folder). And another
// local user, who may make any free name in the shared temporary folder:
//  - a removal file ("<lock>.rmlock") of that user beside the host's lock
//    says nothing of the host: a live one still runs, one that is gone is
//    gone (never running for ever);
//  - a FIFO swapped in and out under a lock's name (free while nobody
//    holds it) never makes a check wait for ever.
// Cases that need another user run this binary again as that user, or as
// a check of its own that may hang.
#include "appid.h"
#include "lineprocess.h"
#include "log.h"
#include "messagewatcher.h"
#include "otheruser.h"
#include "singleinstance.h"
#include "smallfs.h"
#include "stalelock.h"
#include "stderrcapture.h"
#include "viewerstartup.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLockFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
const QString kViewerId = QLatin1String(AppId::kTunedeck);

// This binary's helper modes (see main): the check of the host's lock and
// the start of the viewer, with the temporary folder of the environment.
constexpr const char* kHostProbe = "--probe-host-lock";
constexpr const char* kClaimProbe = "--probe-claim";
// Their exit codes: kStateBase + LockState of the host's lock; kClaimed
// when the viewer's lock was taken, else kRefusedBase + the exit code.
constexpr int kStateBase = 10;
constexpr int kRefusedBase = 20;
constexpr int kClaimed = 30;

QString ProbeResult(const char* mode, int code) {
    if (code < 0)
        return QStringLiteral("no end");
    if (qstrcmp(mode, kHostProbe) == 0) {
        static const char* const states[] = {"free", "held", "another user's"};
        const int state = code - kStateBase;
        return state >= 0 && state < 3 ? QLatin1String(states[state]) : QStringLiteral("exit %1").arg(code);
    }
    if (code == kClaimed)
        return QStringLiteral("started");
    return code >= kRefusedBase && code < kClaimed ? QStringLiteral("refused, code %1").arg(code - kRefusedBase)
                                                   : QStringLiteral("exit %1").arg(code);
}

enum class Holder {
    ReplacedProgram,    // runs, its program file replaced by an update
    Unreaped,           // ended, not reaped by its parent
    EmptyAndOld,        // no holder written, older than the stale time
    OtherMachineOld,    // recorded under another machine name, older than the stale time
    OtherMachineNew,    // recorded under another machine name, just written
    Folder,             // a folder stands where the lock file goes
};

QByteArray ExeOf(qint64 pid) {
    char buf[4096];
    const ssize_t n = ::readlink(QByteArray("/proc/" + QByteArray::number(pid) + "/exe").constData(), buf,
                                 sizeof buf);
    return n > 0 ? QByteArray(buf, int(n)) : QByteArray();
}

// Sets the modification time of `path` `seconds` back.
bool Age(const QString& path, int seconds) {
    struct timeval times[2];
    ::gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return ::utimes(QFile::encodeName(path).constData(), times) == 0;
}

// A lock file at `path` in the protocol's format under another machine
// name, naming a process id that may well run here.
bool PlantOtherMachineLock(const QString& path, const QString& app) {
    QFile file(path);
    const QByteArray content = QByteArray::number(::getpid()) + '\n' + app.toUtf8() + "\nanother-machine.example\n";
    return file.open(QIODevice::WriteOnly | QIODevice::NewOnly) && file.write(content) == content.size() &&
           file.flush();
}

// The host's lock and the viewer's own with `folder` as the temporary
// folder.
struct LockPaths {
    QString host, viewer;
};
LockPaths LockPathsIn(const QString& folder) {
    const QByteArray tmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", QFile::encodeName(folder));
    const LockPaths paths{HostLockFilePath(), LockFilePath(qAppName(), kViewerId)};
    qputenv("TMPDIR", tmp);
    return paths;
}

// A table of one bool column: a row for true, one for false.
void TwoRows(const char* column, const char* yes, const char* no) {
    QTest::addColumn<bool>(column);
    QTest::newRow(yes) << true;
    QTest::newRow(no) << false;
}

// This binary in `mode`, run as the other user with `tmp` as its temporary
// folder; its exit code, -1 when it did not end in time.
int ProbeAsOtherUser(const char* mode, const QString& tmp) {
    QStringList env;
    for (const QString& entry : QProcess::systemEnvironment())
        if (!entry.startsWith(QLatin1String("TMPDIR=")) && !entry.startsWith(QLatin1String("ASAN_OPTIONS=")))
            env << entry;
    env << QStringLiteral("TMPDIR=") + tmp << QStringLiteral("ASAN_OPTIONS=detect_leaks=0");
    return OtherUser::Run(QCoreApplication::applicationFilePath(), {QLatin1String(mode)}, env, 60000);
}
}   // namespace

Q_DECLARE_METATYPE(Holder)
Q_DECLARE_METATYPE(LockState)

class TestLockHolders : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;                                                  // the programs run from here
    QTemporaryDir m_mountDir{QStringLiteral("/tmp/kestu-small-XXXXXX")};   // short: sockets are made in it
    std::unique_ptr<SmallFs> m_small;
    std::unique_ptr<StderrCapture> m_log;
    std::unique_ptr<LineProcess> m_running;
    pid_t m_unreaped = 0;
    int m_lockHold = -1;   // the holder's own hold on its lock file (flock)
    QByteArray m_tmp;

    // Makes `holder` hold the lock at `path` for the program named `app`.
    bool Plant(Holder holder, const QString& path, const QString& app);
    // The temporary folder made `folder` while `check` runs.
    template <typename F>
    static auto InTemp(const QString& folder, F check) {
        const QByteArray tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(folder));
        const auto result = check();
        qputenv("TMPDIR", tmp);
        return result;
    }

private slots:
    void initTestCase() {
        LogManager::GetInstance()->SetLevel(1);
        QVERIFY(m_dir.isValid());
    }
    void init() {
        m_small = std::make_unique<SmallFs>(m_mountDir.filePath(QStringLiteral("tmp")), 512 * 1024);
        if (!m_small->IsMounted())
            QSKIP(qPrintable(m_small->Reason()));
        m_log = std::make_unique<StderrCapture>();
        m_tmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_small->Path()));
        QCOMPARE(QDir::tempPath(), m_small->Path());
    }
    void cleanup() {
        m_running.reset();
        if (m_unreaped > 0)
            ::waitpid(m_unreaped, nullptr, 0);
        m_unreaped = 0;
        if (m_lockHold >= 0)
            ::close(m_lockHold);
        m_lockHold = -1;
        qputenv("TMPDIR", m_tmp);
        m_log.reset();
        m_small.reset();
    }

    void hostLock_data();
    void hostLock();
    void claim_data();
    void claim();
    void otherUsersProcessHoldsNothing_data();
    void otherUsersProcessHoldsNothing();
    void othersRemovalFileBesideHostLock_data();
    void othersRemovalFileBesideHostLock();
    void fifoRacedInWaitsForNothing_data();
    void fifoRacedInWaitsForNothing();
    void ownLockClosedToOthers();
};

bool TestLockHolders::Plant(Holder holder, const QString& path, const QString& app) {
    const QByteArray native = QFile::encodeName(path);
    switch (holder) {
    case Holder::ReplacedProgram: {
        // A program named `app` (a copy of sleep) that runs on while an
        // update puts a new file in the place of its own.
        const QString program = m_dir.filePath(app);
        QFile::remove(program);
        if (!QFile::copy(QStringLiteral("/bin/sleep"), program))
            return false;
        m_running = std::make_unique<LineProcess>(program, QStringList{QStringLiteral("600")},
                                                  QProcessEnvironment::systemEnvironment());
        if (!m_running->Start())
            return false;
        const QString update = program + QLatin1String(".new");
        QFile::remove(update);
        if (!QFile::copy(QStringLiteral("/bin/sleep"), update) ||
            ::rename(QFile::encodeName(update).constData(), QFile::encodeName(program).constData()) != 0)
            return false;
        if (!ExeOf(m_running->Pid()).endsWith(" (deleted)") || !PlantLock(path, m_running->Pid(), app))
            return false;
        // As the protocol's holder does, it keeps the file locked, so that
        // nobody removes it as stale; and it has held it for a while.
        m_lockHold = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
        return m_lockHold >= 0 && ::flock(m_lockHold, LOCK_EX | LOCK_NB) == 0 && Age(path, 3600);
    }
    case Holder::Unreaped:
        m_unreaped = ::fork();
        if (m_unreaped == 0)
            ::_exit(0);
        // Ended (no program left to read), yet its id answers kill().
        if (m_unreaped < 0 || !QTest::qWaitFor([this] { return ExeOf(m_unreaped).isEmpty(); }, 10000))
            return false;
        return ::kill(m_unreaped, 0) == 0 && PlantLock(path, m_unreaped, app);
    case Holder::EmptyAndOld: {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return false;
        file.close();
        return Age(path, 3600);
    }
    case Holder::OtherMachineOld:
        return PlantOtherMachineLock(path, app) && Age(path, 3600);
    case Holder::OtherMachineNew:
        return PlantOtherMachineLock(path, app);
    case Holder::Folder:
        return QDir().mkdir(path);
    }
    return false;
}

void TestLockHolders::hostLock_data() {
    QTest::addColumn<Holder>("holder");
    QTest::addColumn<bool>("full");
    QTest::addColumn<LockState>("state");
    // Each holder with room and without: the same answer.
    const struct {
        const char* name;
        Holder holder;
        LockState state;
    } rows[] = {
        {"running from a replaced program", Holder::ReplacedProgram, LockState::Held},
        {"ended, not reaped", Holder::Unreaped, LockState::Free},
        {"empty, older than the stale time", Holder::EmptyAndOld, LockState::Free},
        {"another machine's, older than the stale time", Holder::OtherMachineOld, LockState::Free},
        {"another machine's, just written", Holder::OtherMachineNew, LockState::Held},
    };
    for (const auto& row : rows) {
        QTest::addRow("%s", row.name) << row.holder << false << row.state;
        QTest::addRow("%s, folder full", row.name) << row.holder << true << row.state;
    }
}

// The host's lock as the alive check and the start of the host see it.
void TestLockHolders::hostLock() {
    QFETCH(Holder, holder);
    QFETCH(bool, full);
    QFETCH(LockState, state);
    const QString path = HostLockFilePath();
    QVERIFY(Plant(holder, path, QStringLiteral("kestu")));
    if (full)
        QVERIFY(m_small->Fill());
    QCOMPARE(TestLock(path), state);
    QCOMPARE(IsHostRunning(), state == LockState::Held);
}

void TestLockHolders::claim_data() {
    QTest::addColumn<Holder>("holder");   // of the viewer's own lock
    QTest::addColumn<bool>("full");
    QTest::addColumn<int>("exitCode");    // 0: a second instance, 1: cannot make its lock
    QTest::newRow("an instance running from a replaced program") << Holder::ReplacedProgram << false << 0;
    QTest::newRow("an instance running from a replaced program, folder full")
        << Holder::ReplacedProgram << true << 0;
    QTest::newRow("a folder in the lock's place") << Holder::Folder << false << 1;
    QTest::newRow("an instance that ended, not reaped, folder full") << Holder::Unreaped << true << 1;
    QTest::newRow("empty, older than the stale time, folder full") << Holder::EmptyAndOld << true << 1;
    QTest::newRow("another machine's, older than the stale time, folder full")
        << Holder::OtherMachineOld << true << 1;
}

void TestLockHolders::claim() {
    QFETCH(Holder, holder);
    QFETCH(bool, full);
    QFETCH(int, exitCode);
    QVERIFY(Plant(holder, LockFilePath(qAppName(), kViewerId), qAppName()));
    if (full)
        QVERIFY(m_small->Fill());

    MessageWatcher watcher;
    ViewerStartup startup(kViewerId);
    QVERIFY(!startup.Claim());
    const QString log = m_log->Text();
    QCOMPARE(startup.ExitCode(), exitCode);
    if (exitCode == 0) {
        // A second instance: logged as such, nothing shown.
        QVERIFY2(log.contains(QStringLiteral("has run")), qPrintable(log));
        QCOMPARE(watcher.texts, QStringList());
        return;
    }
    QVERIFY2(!log.contains(QStringLiteral("has run")), qPrintable(log));
    QCOMPARE(watcher.texts.size(), 1);
    QVERIFY2(watcher.texts.first().contains(m_small->Path()), qPrintable(watcher.texts.first()));
}

void TestLockHolders::otherUsersProcessHoldsNothing_data() {
    TwoRows("full", "folder full", "room");
}

// The host's lock and the viewer's own, of a user who is not root, name a
// process id that now runs another user's program: with room the host is
// gone for the alive check and the viewer starts; without, the host is gone
// all the same, and the viewer says it cannot make its lock (code 1),
// never "already running" (code 0).
void TestLockHolders::otherUsersProcessHoldsNothing() {
    QFETCH(bool, full);
    QString reason;
    if (!OtherUser::CanRun(QCoreApplication::applicationFilePath(), reason))
        QSKIP(qPrintable(reason));
    // The folder is the other user's here: the checks run as that user.
    QCOMPARE(::chmod(QFile::encodeName(m_mountDir.path()).constData(), 0711), 0);
    QCOMPARE(::chmod(QFile::encodeName(m_small->Path()).constData(), 01777), 0);
    const LockPaths locks = LockPathsIn(m_small->Path());

    // This user's process (root's, to the other user) now has the id.
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("600")});
    QVERIFY(other.waitForStarted(10000));
    for (const QString& path : {locks.host, locks.viewer}) {
        QVERIFY(PlantLock(path, other.processId(),
                          path == locks.host ? QStringLiteral("kestu") : qAppName()));
        const QByteArray native = QFile::encodeName(path);
        QCOMPARE(::chown(native.constData(), OtherUser::kUid, OtherUser::kGid), 0);
    }
    if (full)
        QVERIFY(m_small->Fill());

    const QString host = ProbeResult(kHostProbe, ProbeAsOtherUser(kHostProbe, m_small->Path()));
    const QString viewer = ProbeResult(kClaimProbe, ProbeAsOtherUser(kClaimProbe, m_small->Path()));
    other.kill();
    other.waitForFinished(10000);
    QCOMPARE(QStringLiteral("host: %1; viewer: %2").arg(host, viewer),
             QStringLiteral("host: free; viewer: %1").arg(full ? "refused, code 1" : "started"));
}

void TestLockHolders::othersRemovalFileBesideHostLock_data() {
    TwoRows("live", "a live host", "a host that is gone");
}

// Another user makes "<lock>.rmlock" beside the host's lock, which any user
// can do at any time in the shared temporary folder. It keeps a stale lock
// from being removed, but says nothing of the host: for the alive check a
// live host still runs (its viewers neither end nor start another host),
// and a host that is gone is gone (never running for ever).
void TestLockHolders::othersRemovalFileBesideHostLock() {
    QFETCH(bool, live);
    QString reason;
    if (!OtherUser::CanSwitch(reason))
        QSKIP(qPrintable(reason));
    OtherUser::SharedFolder shared;
    QVERIFY(shared.IsValid());
    const LockPaths locks = LockPathsIn(shared.Path());
    QLockFile host(locks.host);
    if (live)
        QVERIFY(host.tryLock(1000));
    else
        QVERIFY(PlantStaleLock(locks.host, QLatin1String(AppId::kHostProgram)));
    OtherUser::Child other;
    QVERIFY(OtherUser::MakeNameFirst(other, locks.host + QLatin1String(".rmlock"), false));
    QCOMPARE(InTemp(shared.Path(), [] { return IsHostRunning(); }), live);
}

void TestLockHolders::fifoRacedInWaitsForNothing_data() {
    QTest::addColumn<QString>("mode");
    QTest::addColumn<bool>("host");   // the name raced: the host's lock, else the viewer's
    QTest::newRow("alive check of the host") << QString::fromLatin1(kHostProbe) << true;
    QTest::newRow("start of the viewer") << QString::fromLatin1(kClaimProbe) << false;
}

// Another user keeps a FIFO open for writing (so that a reader of it waits
// for data for ever) and renames it in and out under the lock's name, free
// while nobody holds the lock, in a temporary folder every user shares.
// A check that found the name free or this user's when it looked must not
// read the FIFO that came meanwhile: every check ends, whatever the timing.
void TestLockHolders::fifoRacedInWaitsForNothing() {
    QFETCH(QString, mode);
    QFETCH(bool, host);
    QString reason;
    if (!OtherUser::CanSwitch(reason))
        QSKIP(qPrintable(reason));
    OtherUser::SharedFolder shared;
    QVERIFY(shared.IsValid());
    const LockPaths locks = LockPathsIn(shared.Path());
    const QByteArray name = QFile::encodeName(host ? locks.host : locks.viewer);
    const QByteArray parked = QFile::encodeName(shared.FilePath(QStringLiteral(".parked")));

    OtherUser::Child other;
    QVERIFY(other.Start([&name, &parked](const std::function<void()>& ready) {
        if (::mkfifo(parked.constData(), 0644) != 0)
            return 1;
        if (::open(parked.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC) < 0)
            return 1;
        ready();
        // Ever changing stays, so that some check meets the swap between
        // its look at the name and its use of it.
        for (unsigned n = 0;; ++n) {
            ::rename(parked.constData(), name.constData());
            for (volatile unsigned i = 0; i < (n % 61) * 97; i = i + 1) {
            }
            ::rename(name.constData(), parked.constData());
            for (volatile unsigned i = 0; i < (n % 37) * 97; i = i + 1) {
            }
        }
    }));
    QVERIFY(other.WaitReady());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), shared.Path());
    env.insert(QStringLiteral("KESTU_LOG_LEVEL"), QStringLiteral("5"));
    env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    int checks = 0;
    QString hung;
    QElapsedTimer time;
    time.start();
    while (hung.isEmpty() && time.elapsed() < 20000) {
        QProcess check;
        check.setProcessEnvironment(env);
        check.setProcessChannelMode(QProcess::ForwardedChannels);
        check.start(QCoreApplication::applicationFilePath(), {mode});
        QVERIFY(check.waitForStarted(10000));
        ++checks;
        if (!check.waitForFinished(20000)) {
            QFile wchan(QStringLiteral("/proc/%1/wchan").arg(check.processId()));
            const QByteArray where = wchan.open(QIODevice::ReadOnly) ? wchan.readAll() : QByteArray("?");
            // What it has open besides its standard channels.
            QStringList open;
            const QDir fds(QStringLiteral("/proc/%1/fd").arg(check.processId()));
            for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
                if (fd.toInt() > 2)
                    open << QFileInfo(fds.filePath(fd)).symLinkTarget();
            hung = QStringLiteral("check %1 did not end (waiting in %2, reading %3)")
                       .arg(checks)
                       .arg(QString::fromLatin1(where), open.join(QLatin1String(", ")));
            check.kill();
            check.waitForFinished(10000);
        }
    }
    other.Kill();
    QVERIFY2(hung.isEmpty(), qPrintable(hung));
    qInfo("%d checks in %lld ms", checks, static_cast<long long>(time.elapsed()));
}

// Another user who can open a lock file can lock it (flock) for as long as
// it likes: once the viewer that made it has crashed, the stale lock can
// then be neither taken over nor removed, and every later start takes it
// for a running instance (code 0, nothing shown). Only its user can open
// the viewer's lock file.
void TestLockHolders::ownLockClosedToOthers() {
    QString reason;
    if (!OtherUser::CanSwitch(reason))
        QSKIP(qPrintable(reason));
    OtherUser::SharedFolder shared;
    QVERIFY(shared.IsValid());
    const QByteArray name = QFile::encodeName(LockPathsIn(shared.Path()).viewer);
    const auto startup = InTemp(shared.Path(), [] { return std::make_shared<ViewerStartup>(kViewerId); });
    QVERIFY(startup->Claim());
    QVERIFY(QFile::exists(QFile::decodeName(name)));
    OtherUser::Child other;
    QVERIFY(other.Start([&name](const std::function<void()>& ready) {
        ready();
        return ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) < 0 ? 0 : 1;
    }));
    QCOMPARE(other.WaitExit(10000), 0);
}

// The probes run without the test's event loop, as the other user or on
// their own.
int main(int argc, char** argv) {
    if (argc == 2 && qstrcmp(argv[1], kHostProbe) == 0) {
        QCoreApplication app(argc, argv);
        return kStateBase + static_cast<int>(TestLock(HostLockFilePath()));
    }
    if (argc == 2 && qstrcmp(argv[1], kClaimProbe) == 0) {
        QCoreApplication app(argc, argv);
        ViewerStartup startup(kViewerId);
        return startup.Claim() ? kClaimed : kRefusedBase + startup.ExitCode();
    }
    QApplication app(argc, argv);
    TestLockHolders test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_lockholders.moc"
