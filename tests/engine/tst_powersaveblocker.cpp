// The screen-saver inhibitor against stand-ins of both desktop services,
// registered by a second bus connection of this process on the private
// session bus that dbus-run-session gives the test. Without any bus the
// inhibitor runs in a child process of the test.
#include "powersaveblocker.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <atomic>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char kChildEnv[] = "KESTU_BLOCKER_CHILD";
const char kStandInName[] = "kestu-standin";
const char kScreenSaver[] = "org.freedesktop.ScreenSaver";
const char kGnome[] = "org.gnome.SessionManager";

// What the stand-ins saw, one line per call ("ss Inhibit kestu video-play =
// 3", "gnome Uninhibit 4"), and how they answer.
struct StandInState {
    QStringList calls;
    quint32 nextCookie = 1;
    bool fail = false;   // answer "Inhibit" with an error
    bool hold = false;   // keep "Inhibit" replies until the test sends them
    QList<QPair<QDBusMessage, quint32>> held;
};

// Q_OBJECT here lets the bus find the QDBusContext of the derived objects.
class StandInBase : public QObject, protected QDBusContext {
    Q_OBJECT

public:
    StandInBase(StandInState* state, const char* tag) : m_state(state), m_tag(QString::fromLatin1(tag)) {}

protected:
    quint32 Inhibit(const QString& args) {
        if (m_state->fail) {
            m_state->calls << QStringLiteral("%1 Inhibit %2 = error").arg(m_tag, args);
            sendErrorReply(QDBusError::AccessDenied, QStringLiteral("not now"));
            return 0;
        }
        const quint32 cookie = m_state->nextCookie++;
        m_state->calls << QStringLiteral("%1 Inhibit %2 = %3").arg(m_tag, args).arg(cookie);
        if (m_state->hold) {
            setDelayedReply(true);
            m_state->held << qMakePair(message(), cookie);
        }
        return cookie;
    }
    void Release(const char* method, quint32 cookie) {
        m_state->calls << QStringLiteral("%1 %2 %3").arg(m_tag, QLatin1String(method)).arg(cookie);
    }

private:
    StandInState* m_state;
    QString m_tag;
};

class StandInScreenSaver : public StandInBase {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")

public:
    explicit StandInScreenSaver(StandInState* state) : StandInBase(state, "ss") {}

public slots:
    uint Inhibit(const QString& app, const QString& reason) {
        return StandInBase::Inhibit(app + QLatin1Char(' ') + reason);
    }
    void UnInhibit(uint cookie) { Release("UnInhibit", cookie); }
};

class StandInSessionManager : public StandInBase {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")

public:
    explicit StandInSessionManager(StandInState* state) : StandInBase(state, "gnome") {}

public slots:
    uint Inhibit(const QString& app, uint xid, const QString& reason, uint flags) {
        return StandInBase::Inhibit(QStringLiteral("%1 %2 %3 %4").arg(app).arg(xid).arg(reason).arg(flags));
    }
    void Uninhibit(uint cookie) { Release("Uninhibit", cookie); }
};

// Answered after every call that reached the stand-ins before it.
class StandInRecorder : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "kestu.test.Recorder")

public slots:
    void Ping() {}
};

// A render thread in miniature: no event loop; applies, waits until the
// test says go, applies once per "frame", pauses, plays, pauses, quits.
class RenderThread : public QThread {
public:
    std::atomic<bool> go{false};

protected:
    void run() override {
        CPowerSaveBlocker blocker(nullptr);
        blocker.ApplyBlock();
        for (int i = 0; i < 30000 && !go; ++i)
            QThread::msleep(1);
        for (int frame = 0; frame < 100; ++frame)
            blocker.ApplyBlock();
        blocker.RemoveBlock();
        blocker.ApplyBlock();
        blocker.RemoveBlock();
    }
};

// A socket file nobody listens on.
bool MakeDeadSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    if (name.size() >= int(sizeof(addr.sun_path))) {
        ::close(fd);
        return false;
    }
    memcpy(addr.sun_path, name.constData(), name.size());
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return ok;
}

}   // namespace

class TestPowerSaveBlocker : public QObject {
    Q_OBJECT

private:
    StandInState m_state;
    StandInScreenSaver m_screenSaver{&m_state};
    StandInSessionManager m_gnome{&m_state};
    StandInRecorder m_recorder;

    QDBusConnection StandIn() { return QDBusConnection(QLatin1String(kStandInName)); }

    bool Own(const char* service, bool own) {
        QDBusConnection standIn = StandIn();
        const QString name = QLatin1String(service);
        const bool owned = standIn.interface()->isServiceRegistered(name);
        if (own == owned)
            return true;
        return own ? standIn.registerService(name) : standIn.unregisterService(name);
    }

    // Returns once the stand-ins have handled every call sent so far.
    bool Barrier() {
        QCoreApplication::processEvents();
        const QDBusMessage ping = QDBusMessage::createMethodCall(StandIn().baseService(), QStringLiteral("/recorder"),
                                                                 QStringLiteral("kestu.test.Recorder"),
                                                                 QStringLiteral("Ping"));
        const QDBusPendingCall call = QDBusConnection::sessionBus().asyncCall(ping);
        const bool done = QTest::qWaitFor([&] { return call.isFinished(); }, 60000);
        QCoreApplication::processEvents();
        return done && !call.isError();
    }

    QStringList NewCalls() {
        const QStringList calls = m_state.calls;
        m_state.calls.clear();
        return calls;
    }

    // One playing period: "Inhibit" at the given services, then the pause
    // releases each cookie.
    void PlayAndPause(CPowerSaveBlocker& blocker, bool screenSaver, bool gnome) {
        const QStringList inhibits = Inhibits(screenSaver, gnome);
        blocker.ApplyBlock();
        QVERIFY(Barrier());
        QCOMPARE(NewCalls(), inhibits);
        blocker.RemoveBlock();
        QVERIFY(Barrier());
        QCOMPARE(NewCalls(), Releases(inhibits));
    }

    // Both services present, their "Inhibit" replies held back.
    bool HoldReplies() {
        m_state.hold = true;
        return Own(kScreenSaver, true) && Own(kGnome, true);
    }

    // Sends the held replies; each cookie must come back in a release.
    void ExpectReleasesOnReply(const QStringList& inhibits) {
        for (const auto& held : m_state.held)
            StandIn().send(held.first.createReply(QVariant::fromValue(held.second)));
        m_state.held.clear();
        QVERIFY(QTest::qWaitFor([&] { return m_state.calls.size() >= inhibits.size(); }, 60000));
        QVERIFY(Barrier());
        QCOMPARE(NewCalls(), Releases(inhibits));
    }

    // The inhibit lines of both services with the next cookies, in the
    // order the blocker asks (screen saver first).
    QStringList Inhibits(bool screenSaver, bool gnome) {
        QStringList lines;
        if (screenSaver)
            lines << QStringLiteral("ss Inhibit kestu video-play = %1").arg(m_state.nextCookie++);
        if (gnome)
            lines << QStringLiteral("gnome Inhibit kestu 0 video-play 8 = %1").arg(m_state.nextCookie++);
        m_state.nextCookie -= lines.size();
        return lines;
    }
    // The release lines that answer the given inhibit lines.
    static QStringList Releases(const QStringList& inhibits) {
        QStringList lines;
        for (const QString& line : inhibits) {
            const QString cookie = line.section(QLatin1Char(' '), -1);
            lines << (line.startsWith(QLatin1String("ss ")) ? QStringLiteral("ss UnInhibit ")
                                                            : QStringLiteral("gnome Uninhibit ")) +
                         cookie;
        }
        return lines;
    }

private slots:
    void initTestCase() {
        if (qEnvironmentVariableIsSet(kChildEnv))
            return;
        if (!QDBusConnection::sessionBus().isConnected())
            QSKIP("needs a session bus: run under dbus-run-session");
        QDBusConnection standIn = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QLatin1String(kStandInName));
        QVERIFY(standIn.isConnected());
        QVERIFY(standIn.registerObject(QStringLiteral("/org/freedesktop/ScreenSaver"), &m_screenSaver,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(standIn.registerObject(QStringLiteral("/org/gnome/SessionManager"), &m_gnome,
                                       QDBusConnection::ExportAllSlots));
        QVERIFY(standIn.registerObject(QStringLiteral("/recorder"), &m_recorder, QDBusConnection::ExportAllSlots));
    }

    void cleanupTestCase() {
        if (qEnvironmentVariableIsSet(kChildEnv))
            return;
        QDBusConnection standIn = StandIn();
        for (const char* path : {"/org/freedesktop/ScreenSaver", "/org/gnome/SessionManager", "/recorder"})
            standIn.unregisterObject(QLatin1String(path));
        QDBusConnection::disconnectFromBus(QLatin1String(kStandInName));
    }

    void init() {
        if (qEnvironmentVariableIsSet(kChildEnv))
            return;
        m_state.calls.clear();
        m_state.fail = false;
        m_state.hold = false;
        m_state.held.clear();
    }

    void cleanup() {
        // Let retired bus sides finish and go.
        for (int i = 0; i < 3; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // One "Inhibit" per present service and playing period, released with
    // its cookie on pause; nothing repeated while the state stays; an absent
    // service is not asked again even once it appears.
    void inhibitAndRelease_data() {
        QTest::addColumn<bool>("screenSaver");
        QTest::addColumn<bool>("gnome");
        QTest::newRow("both services") << true << true;
        QTest::newRow("screen saver only") << true << false;
        QTest::newRow("session manager only") << false << true;
        QTest::newRow("neither") << false << false;
    }
    void inhibitAndRelease() {
        QFETCH(bool, screenSaver);
        QFETCH(bool, gnome);
        QVERIFY(Own(kScreenSaver, screenSaver));
        QVERIFY(Own(kGnome, gnome));
        {
            CPowerSaveBlocker blocker(nullptr);
            const QStringList first = Inhibits(screenSaver, gnome);
            for (int frame = 0; frame < 3; ++frame)
                blocker.ApplyBlock();
            QVERIFY(Barrier());
            QCOMPARE(NewCalls(), first);
            for (int frame = 0; frame < 3; ++frame)
                blocker.ApplyBlock();
            QVERIFY(Barrier());
            QCOMPARE(NewCalls(), QStringList());

            blocker.RemoveBlock();
            blocker.RemoveBlock();
            QVERIFY(Barrier());
            QCOMPARE(NewCalls(), Releases(first));

            // Both services present now; only those present before are asked.
            QVERIFY(Own(kScreenSaver, true));
            QVERIFY(Own(kGnome, true));
            PlayAndPause(blocker, screenSaver, gnome);
        }
        // Nothing held: destroying the blocker calls nothing.
        QVERIFY(Barrier());
        QCOMPARE(NewCalls(), QStringList());
    }

    // An error reply is not an absent service: no cookie, nothing to
    // release, asked again in the next playing period only.
    void errorReply() {
        QVERIFY(Own(kScreenSaver, true));
        QVERIFY(Own(kGnome, true));
        CPowerSaveBlocker blocker(nullptr);
        m_state.fail = true;
        blocker.ApplyBlock();
        QVERIFY(Barrier());
        const QStringList refused{"ss Inhibit kestu video-play = error",
                                  "gnome Inhibit kestu 0 video-play 8 = error"};
        QCOMPARE(NewCalls(), refused);
        blocker.ApplyBlock();
        blocker.RemoveBlock();
        QVERIFY(Barrier());
        QCOMPARE(NewCalls(), QStringList());

        m_state.fail = false;
        PlayAndPause(blocker, true, true);
    }

    // A cookie that arrives after the pause (or after the blocker is gone)
    // is released at once.
    void cookieAfterPause_data() {
        QTest::addColumn<bool>("destroy");
        QTest::newRow("paused") << false;
        QTest::newRow("blocker destroyed") << true;
    }
    void cookieAfterPause() {
        QFETCH(bool, destroy);
        QVERIFY(HoldReplies());
        auto blocker = std::make_unique<CPowerSaveBlocker>(nullptr);
        const QStringList inhibits = Inhibits(true, true);
        blocker->ApplyBlock();
        QVERIFY(Barrier());
        QCOMPARE(NewCalls(), inhibits);
        if (destroy)
            blocker.reset();
        else
            blocker->RemoveBlock();
        QVERIFY(Barrier());
        QCOMPARE(NewCalls(), QStringList());

        ExpectReleasesOnReply(inhibits);
    }

    // The render thread never waits for the bus: it runs its frames, pauses
    // and quits while the services still hold back their replies.
    void renderThreadNeverWaits() {
        QVERIFY(HoldReplies());
        const QStringList inhibits = Inhibits(true, true);
        RenderThread thread;
        thread.start();
        QVERIFY(QTest::qWaitFor([&] { return m_state.calls.size() >= 2; }, 60000));
        thread.go = true;
        QVERIFY(QTest::qWaitFor([&] { return thread.isFinished(); }, 30000));
        QVERIFY(Barrier());
        QCOMPARE(NewCalls(), inhibits);
        QCOMPARE(m_state.held.size(), 2);

        ExpectReleasesOnReply(inhibits);
    }

    // No session bus at all: neither a crash nor a hang.
    void noSessionBus_data() {
        QTest::addColumn<bool>("deadSocket");
        QTest::newRow("no bus address") << false;
        QTest::newRow("dead socket") << true;
    }
    void noSessionBus() {
        QFETCH(bool, deadSocket);
        if (qEnvironmentVariableIsSet(kChildEnv))
            QSKIP("runs in the parent");
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QLatin1String(kChildEnv), QStringLiteral("1"));
        env.remove(QStringLiteral("DISPLAY"));   // no autolaunch through X11
        env.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
        if (deadSocket) {
            const QString path = dir.filePath(QStringLiteral("bus"));
            QVERIFY(MakeDeadSocket(path));
            env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + path);
        }
        QProcess child;
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("childWithoutBus")});
        QVERIFY(child.waitForStarted(10000));
        const bool finished = child.waitForFinished(60000);
        if (!finished)
            child.kill(), child.waitForFinished(10000);
        QVERIFY2(finished, "the child hangs without a bus");
        const QByteArray out = child.readAllStandardOutput();
        QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, out.constData());
        QVERIFY2(out.contains("PASS   : TestPowerSaveBlocker::childWithoutBus()"), out.constData());
    }

    // The child's part of noSessionBus.
    void childWithoutBus() {
        if (!qEnvironmentVariableIsSet(kChildEnv))
            QSKIP("runs in a child of noSessionBus");
        {
            CPowerSaveBlocker blocker(nullptr);
            blocker.ApplyBlock();
            QCoreApplication::processEvents();
            blocker.RemoveBlock();
            blocker.ApplyBlock();
            QCoreApplication::processEvents();
            blocker.RemoveBlock();
        }
        QCoreApplication::processEvents();
        QVERIFY(!QDBusConnection::sessionBus().isConnected());
    }
};

QTEST_GUILESS_MAIN(TestPowerSaveBlocker)
#include "tst_powersaveblocker.moc"
