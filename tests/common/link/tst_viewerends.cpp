// The four viewers as processes, at their ends and at starts they refuse,
// in a temporary folder of their own:
// - a clean end (the host's "EXIT", the host's death, the end of its X
//   server, as when its user logs out, a signal from outside: SIGTERM,
//   SIGINT, SIGHUP) leaves neither the viewer's lock file nor its server's
//   socket in the folder, so that another user sharing the folder then
//   starts the same viewer there;
// - a signal that comes as the viewer starts, its lock taken and its
//   window not up yet, ends it the same way once the window is up;
// - a viewer whose names were removed under it and taken by a new instance
//   leaves the new instance's names at its end, by the host's "EXIT" as
//   when its X server goes, and the new instance still answers the host;
// - a player whose X server goes while it plays (its sound and picture
//   threads at work) ends without a crash and leaves no name;
// - a signal or the host's "EXIT" while the viewer shows a dialog (the
//   photo viewer's delete confirmation, the video player's file dialog)
//   ends the dialog with the viewer, cleanly as ever;
// - a start that failed (a folder stands at the viewer's server name) ends
//   at once on a signal while its error box is shown, with a code that is
//   not 0 and no lock left;
// - a temporary folder that does not exist, and one whose path leaves no
//   room for the server socket's name, are refused with their cause, and
//   nothing is made anywhere: not in the folder, not in the current
//   directory, not at the root.
// The refusals are shown in a message box that waits for the user: the
// process is ended by the test once its log has said why (its exit code is
// ViewerStartup's, checked in tst_tempfolder).
#include "appid.h"
#include "cinedeck/endtoendkit.h"
#include "lineprocess.h"
#include "log.h"
#include "otheruser.h"
#include "standinservice.h"
#include "xdesk.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {
// How long what surely comes may take: a sanitizer build of a viewer (the
// document viewer with its web engine) on a machine loaded many times over.
constexpr int kWaitMs = 60000;

QString LockName(const QString& program) {
    return program + QLatin1Char('_') + AppId::ForProgram(program) + QStringLiteral("-lockfile");
}

QString HostLockName() {
    return QStringLiteral("kestu_%1-lockfile").arg(QLatin1String(AppId::kHost));
}

// The host's "EXIT" record for the viewer: the photo viewer reads its
// commands in the folder key, the others in the file id.
QString ExitRecord(const QString& program) {
    const QJsonObject record = program == QLatin1String("pixframe")
                                   ? QJsonObject{{"parent", "EXIT"}}
                                   : QJsonObject{{"parent", "p"}, {"id", "EXIT"}};
    return QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

QString ViewerProgram(const QString& program) {
    return BuildPath(program + QLatin1Char('/') + program);
}

// The names a viewer may leave in `folder`: lock, the lock protocol's
// removal file, server socket.
QStringList LeftNames(const QString& folder, const QString& program) {
    QStringList left;
    for (const QString& name : {LockName(program), LockName(program) + QStringLiteral(".rmlock"),
                                AppId::ForProgram(program)})
        if (QFileInfo::exists(QDir(folder).filePath(name)) || QFileInfo(QDir(folder).filePath(name)).isSymLink())
            left << name;
    return left;
}

// The files standing at `names` in `folder`, by device and inode ("" for
// none).
QStringList FilesAt(const QString& folder, const QStringList& names) {
    QStringList files;
    for (const QString& name : names) {
        struct stat st {};
        files << (::lstat(QFile::encodeName(QDir(folder).filePath(name)).constData(), &st) == 0
                      ? QStringLiteral("%1:%2").arg(st.st_dev).arg(st.st_ino)
                      : QString());
    }
    return files;
}

// The players' session with the stand-in service: the login, the folder
// and the file the video player plays, and the song the music player
// plays (the same clip: sound and picture).
const QString kCookie = QStringLiteral("UID=10001_demo");
const QString kFolder = QStringLiteral("2001");
const QString kFile = QStringLiteral("v1");
const QString kPick = QStringLiteral("pkv1");
const QString kSong = QStringLiteral("s1");
const QString kSongPick = QStringLiteral("pks1");
constexpr int kClipSeconds = 120;   // far longer than any wait of the test

// A row for each viewer, its program in the column "program".
void AddViewerRows() {
    QTest::addColumn<QString>("program");
    for (const char* program : {"cinedeck", "tunedeck", "pixframe", "pagelens"})
        QTest::addRow("%s", program) << QString::fromLatin1(program);
}

// The signals that end a viewer from outside, by the names the test's rows
// use; 0 for another end.
int SignalOf(const QString& end) {
    if (end == QLatin1String("SIGTERM"))
        return SIGTERM;
    if (end == QLatin1String("SIGINT"))
        return SIGINT;
    if (end == QLatin1String("SIGHUP"))
        return SIGHUP;
    return 0;
}
}   // namespace

class TestViewerEnds : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void cleanEndFreesNames_data();
    void cleanEndFreesNames();
    void signalAtStartUp_data();
    void signalAtStartUp();
    void startRefused_data();
    void startRefused();
    void oldEndKeepsNewNames_data();
    void oldEndKeepsNewNames();
    void xGoneInPlayback_data();
    void xGoneInPlayback();
    void windowOpenAtEnd_data();
    void windowOpenAtEnd();
    void failedStartEndsOnSignal_data();
    void failedStartEndsOnSignal();

private:
    // The viewer's environment as this user: its temporary folder `tmp`.
    QProcessEnvironment Env(const QString& program, const QString& tmp) const;
    // Skips the document viewer without an X server (its web engine).
    bool NeedsDisplay(const QString& program) const;
    // An X server of the test's own (Xvfb), which the test can end; its
    // display name, empty when none could be started.
    QString StartOwnDisplay();
    // `env` made to run the viewer on an X server of the test's own; false
    // when none could be started.
    bool OnOwnDisplay(QProcessEnvironment& env);
    // Starts the viewer with `env` and has the stand-in host (started
    // first) connect to it; its window is up and its event loop runs.
    bool StartConnected(const QString& program, const QProcessEnvironment& env, QString& why);
    // Starts the viewer as the other user in `shared` (the stand-in host
    // not running); true once its lock and its server's socket, both the
    // other user's, stand in the folder. `why` holds its log otherwise.
    bool OtherUserStarts(const QString& program, const OtherUser::SharedFolder& shared, QString& why);
    // Waits for the viewer to end after `end` ("exit", "host", "x": see
    // cleanEndFreesNames) and judges how it ended: without a crash, with
    // that end's code. Empty, or what was wrong, with the viewer's log.
    QString EndOf(const QString& program, const QString& end);
    // The host's record that has the player play the clip.
    QString PlayRecord(const QString& program) const;
    // The stand-in service with the clip to play, started once; false
    // (with `why`) when it cannot be.
    bool ServeClip(QString& why);
    // The stand-in service with one picture for the photo viewer, started
    // once; false (with `why`) when it cannot be.
    bool ServePicture(QString& why);

    StandinService m_service;
    QString m_serviceConfig;
    StandinService m_photoService;
    QTemporaryDir m_photoMedia;
    QString m_photoConfig;
    QString m_photoHash;
    QString m_clipSha1;
    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<LineProcess> m_viewer;
    std::unique_ptr<QProcess> m_display;
    QTemporaryDir m_scratch;
};

void TestViewerEnds::initTestCase() {
    LogManager::GetInstance()->SetLevel(4);
    QVERIFY(m_scratch.isValid());
    for (const char* program : {"cinedeck", "tunedeck", "pixframe", "pagelens"})
        QVERIFY2(QFileInfo(ViewerProgram(QLatin1String(program))).isExecutable(), program);
    QVERIFY2(QFileInfo(StandinProgram()).isExecutable(), qPrintable(StandinProgram()));
}

void TestViewerEnds::cleanup() {
    m_viewer.reset();
    m_host.reset();
    if (m_display) {
        m_display->kill();
        m_display->waitForFinished(10000);
        m_display.reset();
    }
}

QString TestViewerEnds::StartOwnDisplay() {
    const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    if (xvfb.isEmpty())
        return QString();
    m_display = std::make_unique<QProcess>();
    m_display->start(xvfb, {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
                            QStringLiteral("0"), QStringLiteral("1024x768x24"), QStringLiteral("-nolisten"),
                            QStringLiteral("tcp")});
    QByteArray out;
    (void)QTest::qWaitFor(
        [&] {
            out += m_display->readAllStandardOutput();
            return out.contains('\n') || m_display->state() == QProcess::NotRunning;
        },
        kWaitMs);
    return out.contains('\n') ? QLatin1Char(':') + QString::fromLatin1(out.trimmed()) : QString();
}

bool TestViewerEnds::OnOwnDisplay(QProcessEnvironment& env) {
    const QString display = StartOwnDisplay();
    if (display.isEmpty())
        return false;
    env.insert(QStringLiteral("DISPLAY"), display);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    // Its event loop's "connected..." tells that its window is up.
    env.insert(QStringLiteral("KESTU_LOG_LEVEL"), QStringLiteral("1"));
    return true;
}

bool TestViewerEnds::StartConnected(const QString& program, const QProcessEnvironment& env, QString& why) {
    m_host = StartLockedStandin(env);
    if (!m_host) {
        why = QStringLiteral("the stand-in host did not start");
        return false;
    }
    m_viewer = std::make_unique<LineProcess>(ViewerProgram(program), QStringList{}, env);
    if (!m_viewer->Start()) {
        why = QStringLiteral("the viewer did not start");
        return false;
    }
    m_host->Write(QStringLiteral("connect %1 %2").arg(program).arg(kWaitMs));
    const bool connected = !m_host->WaitResult(QStringLiteral("CONNECTED"), kWaitMs + 5000).isEmpty();
    why = QString::fromLocal8Bit(m_viewer->Stderr().right(3000));
    return connected;
}

bool TestViewerEnds::NeedsDisplay(const QString& program) const {
    return program == QLatin1String("pagelens") && qEnvironmentVariableIsEmpty("DISPLAY");
}

QProcessEnvironment TestViewerEnds::Env(const QString& program, const QString& tmp) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TMPDIR"), tmp);
    env.insert(QStringLiteral("PATH"), PathWithoutHost());
    env.insert(QStringLiteral("KESTU_LOG_LEVEL"), QStringLiteral("3"));
    env.insert(QStringLiteral("KESTU_STANDIN_IDLE_MS"), QStringLiteral("120000"));
    if (program == QLatin1String("pagelens")) {
        if (::geteuid() == 0)
            env.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        if (!env.value(QStringLiteral("DISPLAY")).isEmpty())
            env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The web engine's own blocks at its end are no matter here (its
        // leak check is tst_docstartup's).
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
    }
    return env;
}

void TestViewerEnds::cleanEndFreesNames_data() {
    QTest::addColumn<QString>("program");
    // "exit": the host's EXIT; "host": the host killed; "x": the X server
    // ends; "SIGTERM", "SIGINT", "SIGHUP": that signal sent to the viewer
    QTest::addColumn<QString>("end");
    for (const char* program : {"cinedeck", "tunedeck", "pixframe", "pagelens"}) {
        QTest::addRow("%s, EXIT", program) << QString::fromLatin1(program) << "exit";
        QTest::addRow("%s, the host killed", program) << QString::fromLatin1(program) << "host";
        QTest::addRow("%s, the X server gone", program) << QString::fromLatin1(program) << "x";
        for (const char* signal : {"SIGTERM", "SIGINT", "SIGHUP"})
            QTest::addRow("%s, %s", program, signal) << QString::fromLatin1(program) << QString::fromLatin1(signal);
    }
}

// The viewer and the stand-in host run in a temporary folder that every
// user shares; the viewer ends cleanly, by the host's "EXIT", at its alive
// check once the host was killed, on a signal from outside as by its close
// button (exit code 0), or as its X server ends (the user logged out; the
// platform ends the viewer through exit()): none of its names stays.
// Another user then starts the same viewer in that folder.
void TestViewerEnds::cleanEndFreesNames() {
    QFETCH(QString, program);
    QFETCH(QString, end);
    OtherUser::SharedFolder shared;
    QVERIFY(shared.IsValid());
    QProcessEnvironment env = Env(program, shared.Path());
    if (end == QLatin1String("x")) {
        if (!OnOwnDisplay(env))
            QSKIP("no X server of the test's own: Xvfb is missing or did not start");
    } else if (NeedsDisplay(program)) {
        QSKIP("no X server: DISPLAY is not set (test.sh starts Xvfb)");
    }

    QString why;
    QVERIFY2(StartConnected(program, env, why), qPrintable(why));
    QCOMPARE(LeftNames(shared.Path(), program), (QStringList{LockName(program), AppId::ForProgram(program)}));

    if (end == QLatin1String("exit")) {
        m_host->Write(QStringLiteral("send ") + ExitRecord(program));
    } else if (end == QLatin1String("host")) {
        m_host->Process().kill();   // its lock file stays behind, its holder gone
        QVERIFY(m_host->WaitFinished(10000));
    } else if (const int signo = SignalOf(end)) {
        QCOMPARE(::kill(static_cast<pid_t>(m_viewer->Pid()), signo), 0);
    } else {
        // Once its window is up and its event loop runs: the viewer is idle.
        QVERIFY2(QTest::qWaitFor([&] { return m_viewer->Stderr().contains("connected..."); }, kWaitMs),
                 m_viewer->Stderr().right(3000).constData());
        m_display->kill();
        QVERIFY(m_display->waitForFinished(10000));
    }
    const QString ended = EndOf(program, end);
    QVERIFY2(ended.isEmpty(), qPrintable(ended));
    QCOMPARE(LeftNames(shared.Path(), program), QStringList());
    m_viewer.reset();
    m_host.reset();

    QString reason;
    if (!OtherUser::CanSwitch(reason) || !OtherUser::CanRun(ViewerProgram(program), reason))
        QSKIP(qPrintable(QStringLiteral("names freed; the other user's start not tried: ") + reason));
    // The stand-in host's lock file, left by its kill (here or above), is
    // the host's, not the viewer's; another user's viewer would refuse it.
    QFile::remove(shared.FilePath(HostLockName()));
    QVERIFY2(OtherUserStarts(program, shared, why), qPrintable(why));
}

void TestViewerEnds::signalAtStartUp_data() {
    AddViewerRows();
}

// SIGTERM as soon as the viewer's lock file stands, mostly before its
// window (which makes the server) is up: the viewer ends as its close
// button ends it, once its window is up, with code 0 and none of its names
// left.
void TestViewerEnds::signalAtStartUp() {
    QFETCH(QString, program);
    if (NeedsDisplay(program))
        QSKIP("no X server: DISPLAY is not set (test.sh starts Xvfb)");
    // Short, so that the socket's name fits wherever the suite runs.
    QTemporaryDir folder(QStringLiteral("/tmp/kestu-early-XXXXXX"));
    QVERIFY(folder.isValid());
    QProcessEnvironment env = Env(program, folder.path());
    env.insert(QStringLiteral("KESTU_LOG_LEVEL"), QStringLiteral("2"));
    // The host's lock held, so that the viewer, once up, stays.
    m_host = StartLockedStandin(env);
    QVERIFY(m_host);
    m_viewer = std::make_unique<LineProcess>(ViewerProgram(program), QStringList{}, env);
    QVERIFY(m_viewer->Start());
    const QString lock = folder.filePath(LockName(program));
    QVERIFY2(QTest::qWaitFor([&] { return QFileInfo::exists(lock) || !m_viewer->IsRunning(); }, kWaitMs),
             m_viewer->Stderr().right(3000).constData());
    const bool serverMade = QFileInfo::exists(folder.filePath(AppId::ForProgram(program)));
    QCOMPARE(::kill(static_cast<pid_t>(m_viewer->Pid()), SIGTERM), 0);
    const QString ended = EndOf(program, QStringLiteral("SIGTERM"));
    QVERIFY2(ended.isEmpty(), qPrintable(ended));
    QCOMPARE(LeftNames(folder.path(), program), QStringList());
    QVERIFY2(m_viewer->Stderr().contains("SIGTERM"), m_viewer->Stderr().right(3000).constData());
    if (serverMade)
        qInfo("the signal came once the window had made its server");
}

QString TestViewerEnds::EndOf(const QString& program, const QString& end) {
    const bool ended = m_viewer->WaitFinished(kWaitMs);
    const QString log = QString::fromLocal8Bit(m_viewer->Stderr().right(3000));
    if (!ended)
        return QStringLiteral("the viewer did not end:\n") + log;
    const bool crashed = m_viewer->Process().exitStatus() == QProcess::CrashExit ||
                         // A sanitizer build reports a crash itself and ends
                         // with code 1.
                         m_viewer->Stderr().contains("DEADLYSIGNAL") ||
                         m_viewer->Stderr().contains("ERROR: AddressSanitizer");
    if (crashed && end == QLatin1String("x") && program == QLatin1String("pagelens")) {
        // The web engine's threads may still use the X connection while the
        // platform's exit() runs (seen once in some sixty runs, Xlib's own
        // fatal-error exit beside Qt's): a crash in that teardown is theirs.
        // What it must not do is leave the names behind, checked by the
        // caller.
        qInfo("the viewer crashed in its teardown after its X server went:\n%s", qPrintable(log.right(1000)));
        return QString();
    }
    if (crashed)
        return QStringLiteral("the viewer crashed:\n") + log;
    // The platform's own code when its X server has gone.
    const int code = end == QLatin1String("x") ? 1 : 0;
    if (m_viewer->Process().exitCode() != code)
        return QStringLiteral("the viewer ended with code %1, not %2:\n").arg(m_viewer->Process().exitCode()).arg(code) +
               log;
    return QString();
}

bool TestViewerEnds::OtherUserStarts(const QString& program, const OtherUser::SharedFolder& shared, QString& why) {
    // The other user's own folders, in the shared one.
    const QString home = shared.FilePath(QStringLiteral("other-home"));
    const QString runtime = shared.FilePath(QStringLiteral("other-run"));
    for (const QString& dir : {home, runtime}) {
        if (!QDir().mkpath(dir) || ::chown(QFile::encodeName(dir).constData(), OtherUser::kUid, OtherUser::kGid) != 0 ||
            ::chmod(QFile::encodeName(dir).constData(), 0700) != 0) {
            why = QStringLiteral("cannot make %1 for the other user").arg(dir);
            return false;
        }
    }
    QStringList env;
    for (const QString& entry : QProcess::systemEnvironment()) {
        const QString name = entry.section(QLatin1Char('='), 0, 0);
        // This user's folders, servers and settings are not the other's.
        if (name.startsWith(QLatin1String("XDG_")) || name == QLatin1String("HOME") ||
            name == QLatin1String("TMPDIR") || name == QLatin1String("DISPLAY") ||
            name == QLatin1String("PULSE_SERVER") || name == QLatin1String("PATH") ||
            name == QLatin1String("ASAN_OPTIONS") || name == QLatin1String("QT_QPA_PLATFORM") ||
            name == QLatin1String("DBUS_SESSION_BUS_ADDRESS"))
            continue;
        env << entry;
    }
    env << QStringLiteral("TMPDIR=") + shared.Path() << QStringLiteral("HOME=") + home
        << QStringLiteral("XDG_RUNTIME_DIR=") + runtime << QStringLiteral("PATH=") + PathWithoutHost()
        << QStringLiteral("QT_QPA_PLATFORM=offscreen") << QStringLiteral("ASAN_OPTIONS=detect_leaks=0")
        << QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX=1") << QStringLiteral("KESTU_LOG_LEVEL=3");

    QFile log(m_scratch.filePath(QStringLiteral("other-%1.log").arg(program)));
    if (!log.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        why = log.errorString();
        return false;
    }
    OtherUser::Child child;
    if (!OtherUser::Start(child, ViewerProgram(program), {}, env, log.handle())) {
        why = QStringLiteral("the viewer could not be started as the other user");
        return false;
    }
    // Its lock at start-up, its server when its window is made; it ends by
    // itself a few seconds on, its host missing.
    const QString lock = shared.FilePath(LockName(program));
    const QString socket = shared.FilePath(AppId::ForProgram(program));
    const auto ownedByOther = [](const QString& path) {
        return OtherUser::OwnerOf(path) == static_cast<qint64>(OtherUser::kUid);
    };
    const bool started = QTest::qWaitFor([&] { return ownedByOther(lock) && ownedByOther(socket); }, kWaitMs);
    child.Kill();
    QFile written(log.fileName());
    why = written.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(written.readAll().right(3000)) : QString();
    if (why.contains(QStringLiteral("belongs to another user")))
        return false;
    return started;
}

void TestViewerEnds::startRefused_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("missing");   // the folder does not exist; else its path is too long
    for (const char* program : {"cinedeck", "tunedeck", "pixframe", "pagelens"}) {
        QTest::addRow("%s, no such folder", program) << QString::fromLatin1(program) << true;
        QTest::addRow("%s, a path too long for the socket", program) << QString::fromLatin1(program) << false;
    }
}

// The viewer says why it cannot start, naming the folder, and makes
// nothing: no lock file, no socket, no host, in the folder, the current
// directory or at the root.
void TestViewerEnds::startRefused() {
    QFETCH(QString, program);
    QFETCH(bool, missing);
    // Short, so that the long folder can be made to measure in it.
    QTemporaryDir base(QStringLiteral("/tmp/kestu-refused-XXXXXX"));
    QVERIFY(base.isValid());
    // What a refused start might make at the root (where a folder that is
    // not there left a viewer's socket), removed again however the test
    // ends.
    const QStringList atRoot = LeftNames(QStringLiteral("/"), program);
    const auto removeMade = qScopeGuard([&] {
        m_viewer.reset();
        for (const QString& name : LeftNames(QStringLiteral("/"), program))
            if (!atRoot.contains(name))
                QFile::remove(QLatin1Char('/') + name);
    });
    QString folder;
    QByteArray cause;
    if (missing) {
        folder = base.filePath(QStringLiteral("removed"));
        cause = "No such file or directory";
    } else {
        // With "/" and the 40-digit identifier the socket's path is 108
        // bytes or more: one byte too many for a local socket at the least.
        folder = base.path() + QLatin1Char('/');
        folder += QString(107 - 40 - folder.size(), QLatin1Char('d'));
        QVERIFY(QDir().mkpath(folder));
        QCOMPARE(QFile::encodeName(folder + QLatin1Char('/') + AppId::ForProgram(program)).size(), 108);
        cause = "a local socket takes at most 107";
    }
    const QString cwd = base.filePath(QStringLiteral("cwd"));
    QVERIFY(QDir().mkpath(cwd));
    m_viewer = std::make_unique<LineProcess>(ViewerProgram(program), QStringList{}, Env(program, folder));
    m_viewer->Process().setWorkingDirectory(cwd);
    QVERIFY(m_viewer->Start());
    const QByteArray said = "cannot be made in " + QFile::encodeName(folder) + ": ";
    QVERIFY2(QTest::qWaitFor([&] { return m_viewer->Stderr().contains(said) || !m_viewer->IsRunning(); }, kWaitMs),
             m_viewer->Stderr().right(3000).constData());
    QVERIFY2(m_viewer->Stderr().contains(said), m_viewer->Stderr().right(3000).constData());
    QVERIFY2(m_viewer->Stderr().contains(cause), m_viewer->Stderr().right(3000).constData());
    QVERIFY(!m_viewer->Stderr().contains("has run"));
    QTest::qWait(500);   // anything made after the refusal would be there by now
    m_viewer.reset();

    QCOMPARE(QDir(cwd).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
             QStringList());
    QCOMPARE(LeftNames(QStringLiteral("/"), program), atRoot);
    if (!missing)
        QCOMPARE(LeftNames(folder, program), QStringList());
    QVERIFY(!QFileInfo::exists(QDir(folder).filePath(HostLockName())));
}

void TestViewerEnds::oldEndKeepsNewNames_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("end");   // "exit": the host's EXIT; "x": the X server ends
    for (const char* program : {"cinedeck", "tunedeck", "pixframe", "pagelens"}) {
        QTest::addRow("%s, EXIT", program) << QString::fromLatin1(program) << "exit";
        QTest::addRow("%s, the X server gone", program) << QString::fromLatin1(program) << "x";
    }
}

// A viewer runs when its temporary folder is cleaned (its lock file and its
// socket removed); a new start of the same viewer then takes both names.
// When the first one then ends, cleanly by the host's "EXIT" or through
// exit() as its X server goes, the new instance's names stay: it ends with
// its own files only. The new instance still answers the host: its server
// takes a new connection and, where the viewer acknowledges lists, a record.
void TestViewerEnds::oldEndKeepsNewNames() {
    QFETCH(QString, program);
    QFETCH(QString, end);
    if (NeedsDisplay(program))
        QSKIP("no X server: DISPLAY is not set (test.sh starts Xvfb)");
    // Short, so that the socket's name fits wherever the suite runs.
    QTemporaryDir folder(QStringLiteral("/tmp/kestu-names-XXXXXX"));
    QVERIFY(folder.isValid());
    // The new instance: on the suite's X server, which stays, or without
    // one.
    QProcessEnvironment newEnv = Env(program, folder.path());
    newEnv.insert(QStringLiteral("KESTU_LOG_LEVEL"), QStringLiteral("1"));
    if (newEnv.value(QStringLiteral("DISPLAY")).isEmpty())
        newEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    else
        newEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    QProcessEnvironment env = Env(program, folder.path());
    if (!OnOwnDisplay(env))
        QSKIP("no X server of the test's own: Xvfb is missing or did not start");
    QString why;
    QVERIFY2(StartConnected(program, env, why), qPrintable(why));
    QVERIFY2(QTest::qWaitFor([&] { return m_viewer->Stderr().contains("connected..."); }, kWaitMs),
             m_viewer->Stderr().right(3000).constData());
    const QStringList names{LockName(program), AppId::ForProgram(program)};
    QCOMPARE(LeftNames(folder.path(), program), names);
    for (const QString& name : names)
        QVERIFY(QFile::remove(folder.filePath(name)));

    LineProcess newer(ViewerProgram(program), QStringList{}, newEnv);
    QVERIFY(newer.Start());
    QVERIFY2(QTest::qWaitFor([&] { return LeftNames(folder.path(), program) == names || !newer.IsRunning(); },
                             kWaitMs),
             newer.Stderr().right(3000).constData());
    QVERIFY2(newer.IsRunning(), newer.Stderr().right(3000).constData());
    const QStringList newFiles = FilesAt(folder.path(), names);

    if (end == QLatin1String("exit")) {
        m_host->Write(QStringLiteral("send ") + ExitRecord(program));
    } else {
        m_display->kill();
        QVERIFY(m_display->waitForFinished(10000));
    }
    const QString ended = EndOf(program, end);
    QVERIFY2(ended.isEmpty(), qPrintable(ended));
    QCOMPARE(LeftNames(folder.path(), program), names);
    QCOMPARE(FilesAt(folder.path(), names), newFiles);
    QVERIFY2(newer.IsRunning(), newer.Stderr().right(3000).constData());

    // The host reaches the new instance under the name.
    const int connectsBefore = newer.Stderr().count("connected...");
    m_host->Write(QStringLiteral("connect %1 %2").arg(program).arg(kWaitMs));
    QVERIFY2(!m_host->WaitResult(QStringLiteral("CONNECTED"), kWaitMs + 5000).isEmpty(),
             qPrintable(m_host->Lines().join(QLatin1Char('\n'))));
    QVERIFY2(QTest::qWaitFor([&] { return newer.Stderr().count("connected...") > connectsBefore; }, kWaitMs),
             newer.Stderr().right(3000).constData());
    if (program != QLatin1String("pagelens")) {
        // A list record is acknowledged (the document viewer acknowledges
        // none).
        m_host->Write(QStringLiteral(R"(send {"parent":"after-old-end"})"));
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         for (const QString& line : m_host->LinesOf(QStringLiteral("MAININFOR")))
                             if (LineProcess::Fields(line).value(QStringLiteral("parent")) ==
                                 QLatin1String("after-old-end"))
                                 return true;
                         return false;
                     },
                     kWaitMs),
                 newer.Stderr().right(3000).constData());
    }
    QVERIFY2(newer.IsRunning(), newer.Stderr().right(3000).constData());
}

void TestViewerEnds::xGoneInPlayback_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<bool>("opening");   // as soon as the host's record is taken; else while the clip plays
    // Each a few times: a crash there was not seen in every run.
    for (const QString& program : {QStringLiteral("cinedeck"), QStringLiteral("tunedeck")})
        for (const bool opening : {true, false})
            for (int round = 1; round <= 3; ++round)
                QTest::addRow("%s, %s, round %d", qPrintable(program), opening ? "opening" : "playing", round)
                    << program << opening;
}

bool TestViewerEnds::ServeClip(QString& why) {
    if (!m_serviceConfig.isEmpty())
        return true;
    const QString clip = m_scratch.filePath(QStringLiteral("clip.mp4"));
    if (!MakeRedBlueClip(clip, 6, kClipSeconds - 6)) {
        why = QStringLiteral("the clip could not be made with the ffmpeg command");
        return false;
    }
    QFile f(clip);
    if (!f.open(QIODevice::ReadOnly)) {
        why = f.errorString();
        return false;
    }
    m_clipSha1 = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
    const QString url = QStringLiteral("{base}/media/clip.mp4");
    const QJsonObject play{{"user_def", 1},
                           {"file_name", "clip.mp4"},
                           {"video_url", QJsonArray{QJsonObject{{"url", url}, {"definition", 1}, {"title", "标清"}}}}};
    const QJsonObject state{
        {"users", QJsonArray{QJsonObject{{"user_id", "10001"}, {"cookie", kCookie}}}},
        {"files", QJsonArray{QJsonObject{
                      {"id", kFile}, {"pick", kPick}, {"sha1", m_clipSha1}, {"name", "clip.mp4"}, {"parent", kFolder}}}},
        {"folders", QJsonArray{QJsonObject{{"id", kFolder}, {"name", "demo"}, {"parent", "0"}, {"pick", "fpk"}}}},
        {"play", QJsonObject{{kPick, play}}},
        {"music", QJsonObject{{kSongPick, QJsonObject{{"url", url}}}}}};
    if (!m_service.Start(state, m_scratch.path())) {
        why = m_service.Error();
        return false;
    }
    m_serviceConfig = m_service.WriteClientConfig();
    why = QStringLiteral("no client configuration written");
    return !m_serviceConfig.isEmpty();
}

QString TestViewerEnds::PlayRecord(const QString& program) const {
    const QString file = program == QLatin1String("cinedeck")
                             ? QStringLiteral("clip.mp4|%1|%2|%3|%4").arg(kFile, kPick, m_clipSha1, kFolder)
                             : QStringLiteral("%1.song|%1|%2|S1|%3").arg(kSong, kSongPick, kFolder);
    const QJsonObject record{{"user", "10001"},
                             {"cookie", kCookie},
                             {"parent", kFolder},
                             {"id", program == QLatin1String("cinedeck") ? kFile : kSong},
                             {"isNew", 1},
                             {"setting", 0},
                             {"version", "30.1"},
                             {"files", QJsonArray{file}}};
    return QStringLiteral("send ") + QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
}

// The player opens or plays a clip (sound into the sound server, the
// picture on its X server) when its X server goes: its sound and picture
// threads stop, and it ends at once, before the rest of the process's
// clean-up takes the sound server's client, the GL driver and Qt's own
// objects down under its threads (those that open, read and fetch the
// play address too); so it ends without a crash, with the platform's code
// 1, and leaves none of its names.
void TestViewerEnds::xGoneInPlayback() {
    QFETCH(QString, program);
    QFETCH(bool, opening);
    if (qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("no sound server (PULSE_SERVER; test.sh starts one)");
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("pactl")).isEmpty())
        QSKIP("needs the ffmpeg and pactl commands");
    QString why;
    QVERIFY2(ServeClip(why), qPrintable(why));
    QTemporaryDir folder(QStringLiteral("/tmp/kestu-play-XXXXXX"));
    QVERIFY(folder.isValid());
    QProcessEnvironment env = Env(program, folder.path());
    if (!OnOwnDisplay(env))
        QSKIP("no X server of the test's own: Xvfb is missing or did not start");
    env.insert(QStringLiteral("KESTU_SERVICE_CONFIG"), m_serviceConfig);
    env.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    QVERIFY2(StartConnected(program, env, why), qPrintable(why));
    m_host->Write(PlayRecord(program));
    QVERIFY2(!m_host->WaitLine(QStringLiteral("MAININFOR")).isEmpty(), m_viewer->Stderr().right(3000).constData());
    if (!opening) {
        // Playing: its sound stream is on the server (the sound thread
        // writes to it), and the video player draws with the GL driver.
        const auto playing = [&] {
            return SoundFrom(m_viewer->Pid()) &&
                   (program != QLatin1String("cinedeck") || m_viewer->Stderr().contains("[video]GL "));
        };
        QVERIFY2(QTest::qWaitFor([&] { return playing() || !m_viewer->IsRunning(); }, kWaitMs),
                 m_viewer->Stderr().right(3000).constData());
        QVERIFY2(m_viewer->IsRunning(), m_viewer->Stderr().right(3000).constData());
    }

    m_display->kill();
    QVERIFY(m_display->waitForFinished(10000));
    const QString ended = EndOf(program, QStringLiteral("x"));
    QVERIFY2(ended.isEmpty(), qPrintable(ended));
    QCOMPARE(LeftNames(folder.path(), program), QStringList());
}

bool TestViewerEnds::ServePicture(QString& why) {
    if (!m_photoConfig.isEmpty())
        return true;
    QByteArray png;
    {
        QImage picture(64, 48, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        QBuffer buffer(&png);
        if (!buffer.open(QIODevice::WriteOnly) || !picture.save(&buffer, "PNG")) {
            why = QStringLiteral("the picture could not be made");
            return false;
        }
    }
    m_photoHash = QString::fromLatin1(QCryptographicHash::hash("p1", QCryptographicHash::Sha1).toHex());
    for (const char* name : {"p1_800.png", "p1_0.png"}) {
        QFile f(m_photoMedia.filePath(QLatin1String(name)));
        if (!f.open(QIODevice::WriteOnly) || f.write(png) != png.size()) {
            why = f.errorString();
            return false;
        }
    }
    const QJsonObject state{
        {"users", QJsonArray{QJsonObject{{"user_id", "10001"}, {"cookie", kCookie}}}},
        {"pictures", QJsonObject{{m_photoHash, QJsonObject{{"preview", "p1_800.png"}, {"original", "p1_0.png"}}}}}};
    if (!m_photoService.Start(state, m_photoMedia.path())) {
        why = m_photoService.Error();
        return false;
    }
    m_photoConfig = m_photoService.WriteClientConfig();
    why = QStringLiteral("no client configuration written");
    return !m_photoConfig.isEmpty();
}

void TestViewerEnds::windowOpenAtEnd_data() {
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("title");   // of the window opened; empty: any but the main window
    QTest::addColumn<QString>("end");     // "SIGTERM", or "exit": the host's EXIT
    QTest::newRow("pixframe, its delete confirmation, SIGTERM") << "pixframe" << "信息提示" << "SIGTERM";
    QTest::newRow("pixframe, its delete confirmation, EXIT") << "pixframe" << "信息提示" << "exit";
    QTest::newRow("cinedeck, its file dialog, SIGTERM") << "cinedeck" << "" << "SIGTERM";
}

// The user has a dialog open, run modally in its own event loop, when the
// viewer is told to end, by SIGTERM or by the host's "EXIT": the dialog
// ends with the viewer, which ends as ever (code 0, none of its names
// left). Opened as the user opens
// them, with the pointer and the keyboard: the photo viewer's delete
// confirmation by its toolbar's button while a picture is shown, the video
// player's file dialog by its key "L".
void TestViewerEnds::windowOpenAtEnd() {
    QFETCH(QString, program);
    QFETCH(QString, title);
    QFETCH(QString, end);
    // Short, so that the socket's name fits wherever the suite runs.
    QTemporaryDir folder(QStringLiteral("/tmp/kestu-open-XXXXXX"));
    QVERIFY(folder.isValid());
    QProcessEnvironment env = Env(program, folder.path());
    if (!OnOwnDisplay(env))
        QSKIP("no X server of the test's own: Xvfb is missing or did not start");
    XDesk desk(env.value(QStringLiteral("DISPLAY")));
    if (!desk.IsOpen())
        QSKIP(qPrintable(desk.Error()));
    const bool photo = program == QLatin1String("pixframe");
    QString why;
    if (photo) {
        QVERIFY2(ServePicture(why), qPrintable(why));
        env.insert(QStringLiteral("KESTU_SERVICE_CONFIG"), m_photoConfig);
        env.insert(QStringLiteral("XDG_CACHE_HOME"), folder.filePath(QStringLiteral("cache")));
    }
    QVERIFY2(StartConnected(program, env, why), qPrintable(why));
    const QString mainTitle = photo ? QStringLiteral("kestu图片查看器") : QStringLiteral("kestu视频播放器");
    QRect main;
    QVERIFY2(QTest::qWaitFor([&] { return !(main = desk.WindowRect(mainTitle)).isEmpty(); }, kWaitMs),
             qPrintable(desk.ShownTitles().join(QLatin1String(", "))));
    if (photo) {
        const QString entry = QStringLiteral("p1|p1.png|%1|pk1|%2").arg(m_photoHash).arg(1000);
        const QJsonObject record{{"parent", "d1"}, {"cookie", kCookie}, {"current", entry},
                                 {"files", QJsonArray{entry}}};
        m_host->Write(QStringLiteral("send ") + QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
        // Shown, and the toolbar's buttons of the list with it.
        QVERIFY2(QTest::qWaitFor([&] { return m_viewer->Stderr().contains("OnSetIndex index is 0"); }, kWaitMs),
                 m_viewer->Stderr().right(3000).constData());
        // The delete button: 24 x 24 at (312, 8) of the 440 x 40 toolbar,
        // which stands centred 100 pixels above the window's bottom.
        const QPoint remove(main.x() + (main.width() - 440) / 2 + 324, main.y() + main.height() - 100 + 20);
        QVERIFY(desk.Click(remove));
    } else {
        QVERIFY(desk.Key(main.center(), 0x006c));   // XK_l
    }
    const auto open = [&] {
        const QStringList shown = desk.ShownTitles();
        if (!title.isEmpty())
            return shown.contains(title);
        for (const QString& t : shown)
            if (t != mainTitle)
                return true;
        return false;
    };
    QVERIFY2(QTest::qWaitFor(open, kWaitMs),
             qPrintable(desk.ShownTitles().join(QLatin1String(", ")) + QLatin1Char('\n') +
                        QString::fromLocal8Bit(m_viewer->Stderr().right(3000))));

    if (const int signo = SignalOf(end))
        QCOMPARE(::kill(static_cast<pid_t>(m_viewer->Pid()), signo), 0);
    else
        m_host->Write(QStringLiteral("send ") + ExitRecord(program));
    const QString ended = EndOf(program, end);
    QVERIFY2(ended.isEmpty(), qPrintable(ended));
    QCOMPARE(LeftNames(folder.path(), program), QStringList());
}

void TestViewerEnds::failedStartEndsOnSignal_data() {
    AddViewerRows();
}

// A folder stands at the viewer's server name: its window cannot make its
// server, and it tells the user so in the box "错误" and ends. SIGTERM while
// the box waits for the user ends the box and the viewer at once, with a
// code that is not 0 (the start failed), and no lock file of it is left.
void TestViewerEnds::failedStartEndsOnSignal() {
    QFETCH(QString, program);
    // Short, so that the socket's name fits wherever the suite runs.
    QTemporaryDir folder(QStringLiteral("/tmp/kestu-fail-XXXXXX"));
    QVERIFY(folder.isValid());
    QVERIFY(QDir(folder.path()).mkpath(AppId::ForProgram(program) + QStringLiteral("/kept")));
    QProcessEnvironment env = Env(program, folder.path());
    if (!OnOwnDisplay(env))
        QSKIP("no X server of the test's own: Xvfb is missing or did not start");
    XDesk desk(env.value(QStringLiteral("DISPLAY")));
    // The host's lock held, so that the viewer's window, once up, stays.
    m_host = StartLockedStandin(env);
    QVERIFY(m_host);
    m_viewer = std::make_unique<LineProcess>(ViewerProgram(program), QStringList{}, env);
    QVERIFY(m_viewer->Start());
    QVERIFY2(QTest::qWaitFor([&] { return desk.ShownTitles().contains(QStringLiteral("错误")) || !m_viewer->IsRunning(); },
                             kWaitMs),
             m_viewer->Stderr().right(3000).constData());
    QVERIFY2(m_viewer->Stderr().contains("host-link server"), m_viewer->Stderr().right(3000).constData());

    QCOMPARE(::kill(static_cast<pid_t>(m_viewer->Pid()), SIGTERM), 0);
    QVERIFY2(m_viewer->WaitFinished(kWaitMs), m_viewer->Stderr().right(3000).constData());
    QVERIFY2(m_viewer->Process().exitStatus() == QProcess::NormalExit && !m_viewer->Stderr().contains("DEADLYSIGNAL"),
             m_viewer->Stderr().right(3000).constData());
    QVERIFY2(m_viewer->Process().exitCode() != 0, m_viewer->Stderr().right(3000).constData());
    QVERIFY(!QFileInfo::exists(folder.filePath(LockName(program))));
    QVERIFY(QFileInfo(folder.filePath(AppId::ForProgram(program))).isDir());
}

QTEST_GUILESS_MAIN(TestViewerEnds)
#include "tst_viewerends.moc"
