// The video player end to end: the real cinedeck program with the stand-in
// host and the stand-in service, on an X server with the sound going to a
// PulseAudio null sink. A host record makes it fetch the play parameter
// and open the clip; the picture is checked on the screen itself. The
// player's log never shows the login cookie, the play parameter or the
// signed play addresses. A close is at once for the user and does not
// keep a new start of the player out while its last save goes out. A
// signal from outside (SIGTERM, SIGINT, SIGHUP) closes it as its close
// button does: its place saved, its names given up, exit code 0.
#include "appid.h"
#include "datacenter.h"
#include "dirnode.h"
#include "endtoendkit.h"
#include "filenode.h"
#include "lineprocess.h"
#include "requester.h"
#include "standinservice.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QTemporaryDir>
#include <QTime>
#include <QtTest>
#include <csignal>
#include <memory>

namespace {
const QString kCookie = QStringLiteral("UID=10001_demo");
const QString kFolder = QStringLiteral("2001");
const QString kFile = QStringLiteral("v1");
const QString kPick = QStringLiteral("pkv1");
const int kWatched = 8;   // stored watch position, seconds
const int kClipSeconds = 100;
// The signature the service puts into its play addresses.
const QString kSignature = QStringLiteral("sign=Vw3PlaySignature");
// How long what surely comes may take: a sanitizer build on a machine
// loaded many times over is that slow.
const int kWaitMs = LineProcess::kWaitMs;

QString Field(const QString& line, const char* key) {
    return LineProcess::Fields(line).value(QLatin1String(key));
}

QString ArgOf(const QJsonValue& request, const char* key) {
    return request.toObject().value(QLatin1String("args")).toObject().value(QLatin1String(key)).toString();
}
}   // namespace

class TestEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void playsResumesSavesAndEndsWithHost();
    void transcodingThenPlays();
    void loggedOutReplyEndsPlayer();
    void failedOpenShowsTipAndSavesNothing();
    void endedStreamIsNotReopened();
    void subtitleShownAtItsTime();
    void closeWithUnansweredSave();
    void signalClosesAndSaves_data();
    void signalClosesAndSaves();

private:
    QJsonObject State(const QJsonValue& play) const;
    QJsonObject PlayEntry(const QString& media) const;
    // The stand-in host (holding the host's lock) and the player connected;
    // the player saves its watch position every `savePeriodMs`. Both use
    // the temporary folder `tmp` when one is given.
    bool StartPair(int savePeriodMs = 1500, const QString& tmp = QString());
    // The player's environment (the host's without `player`).
    QProcessEnvironment Env(bool player, int savePeriodMs = 1500, const QString& tmp = QString()) const;
    // The time of day, in ms, of the first line of the player's log `log`
    // that holds `text`; -1 for none.
    static int LogTime(const QString& log, const QString& text);
    QString SendPlayRecord();
    // Requests of the service's log whose path starts with `prefix`.
    QJsonArray Requests(const QString& prefix);
    QJsonArray WatchUpdates();
    bool WaitStderr(const QString& text, int ms);
    // The viewer's settings file (its data folder under XDG_DATA_HOME).
    QString SettingsFile() const;
    // The play parameter the service hands out for the file, asked for here
    // as the player asks for it.
    QString ServiceParam();

    PrivateDisplay m_display;
    StandinService m_service;
    QTemporaryDir m_dir;
    QString m_sha1;
    QString m_config;
    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<LineProcess> m_viewer;
};

void TestEndToEnd::initTestCase() {
    if (qEnvironmentVariableIsEmpty("DISPLAY") || qEnvironmentVariableIsEmpty("PULSE_SERVER"))
        QSKIP("needs an X server and a PulseAudio server (DISPLAY, PULSE_SERVER; test.sh starts both)");
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("needs the ffmpeg command");
    QVERIFY2(QFileInfo(BuildPath(QStringLiteral("cinedeck/cinedeck"))).isExecutable(), "cinedeck not built");
    QVERIFY(m_display.Start());
    QVERIFY(m_dir.isValid());
    // Long enough that it cannot end while the tests wait, however slow
    // the machine: the end of the clip is what endedStreamIsNotReopened
    // looks at, with a clip of its own.
    const QString clip = m_dir.filePath(QStringLiteral("clip.mp4"));
    QVERIFY(MakeRedBlueClip(clip, 6, kClipSeconds - 6));
    QVERIFY(MakeRedBlueClip(m_dir.filePath(QStringLiteral("short.mp4")), 2, 2));
    QFile f(clip);
    QVERIFY(f.open(QIODevice::ReadOnly));
    m_sha1 = QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex());
    QVERIFY2(m_service.Start(State(PlayEntry(QStringLiteral("clip.mp4"))), m_dir.path()),
             qPrintable(m_service.Error()));
    // The player reads the client configuration pointing at the service.
    m_config = m_service.WriteClientConfig();
    QVERIFY(!m_config.isEmpty());
}

QJsonObject TestEndToEnd::PlayEntry(const QString& media) const {
    const QString url = QStringLiteral("{base}/media/") + media + QStringLiteral("?t=1700000000&") + kSignature;
    return QJsonObject{{"user_def", 2},
                       {"file_name", QStringLiteral("红蓝.mp4")},
                       {"video_url", QJsonArray{QJsonObject{{"url", url}, {"definition", 1}, {"title", "标清"}},
                                                QJsonObject{{"url", url}, {"definition", 2}, {"title", "高清"}}}}};
}

QJsonObject TestEndToEnd::State(const QJsonValue& play) const {
    return QJsonObject{
        {"users", QJsonArray{QJsonObject{{"user_id", "10001"}, {"cookie", kCookie}}}},
        {"files", QJsonArray{QJsonObject{
                      {"id", kFile}, {"pick", kPick}, {"sha1", m_sha1}, {"name", "clip.mp4"}, {"parent", kFolder}}}},
        {"folders", QJsonArray{QJsonObject{{"id", kFolder}, {"name", "demo"}, {"parent", "0"}, {"pick", "fpk"}}}},
        {"play", QJsonObject{{kPick, play}}},
        {"history", QJsonArray{QJsonObject{{"file_id", kFile}, {"file_name", "clip.mp4"}, {"pick_code", kPick},
                                           {"sha1", m_sha1}, {"time", kWatched}, {"watch_end", 0}}}}};
}

void TestEndToEnd::init() {
    QVERIFY(m_service.Reset());
}

void TestEndToEnd::cleanup() {
    m_viewer.reset();
    m_host.reset();
}

QProcessEnvironment TestEndToEnd::Env(bool player, int savePeriodMs, const QString& tmp) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (!tmp.isEmpty())
        env.insert(QStringLiteral("TMPDIR"), tmp);
    // No host program may be started by the player: the stand-in holds the lock.
    QStringList path;
    for (const QString& dir : env.value(QStringLiteral("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (!QFileInfo(QDir(dir).filePath(QStringLiteral("kestu"))).isExecutable())
            path << dir;
    env.insert(QStringLiteral("PATH"), path.join(QLatin1Char(':')));
    if (!player)
        return env;
    env.insert(QStringLiteral("DISPLAY"), m_display.Name());
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QStringLiteral("KESTU_SERVICE_CONFIG"), m_config);
    env.insert(QStringLiteral("KESTU_LOG_LEVEL"), QStringLiteral("1"));
    env.insert(QStringLiteral("KESTU_WATCH_SAVE_MS"), QString::number(savePeriodMs));
    env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    return env;
}

int TestEndToEnd::LogTime(const QString& log, const QString& text) {
    for (const QString& line : log.split(QLatin1Char('\n'))) {
        if (!line.contains(text))
            continue;
        const QTime at = QTime::fromString(line.left(12), QStringLiteral("hh:mm:ss.zzz"));
        return at.isValid() ? at.msecsSinceStartOfDay() : -1;
    }
    return -1;
}

bool TestEndToEnd::StartPair(int savePeriodMs, const QString& tmp) {
    m_host = StartLockedStandin(Env(false, savePeriodMs, tmp));
    if (!m_host)
        return false;
    m_viewer = std::make_unique<LineProcess>(BuildPath(QStringLiteral("cinedeck/cinedeck")), QStringList{},
                                             Env(true, savePeriodMs, tmp));
    if (!m_viewer->Start())
        return false;
    // Retried until the player listens: a sanitizer build on a loaded
    // machine may take many seconds to start.
    m_host->Write(QStringLiteral("connect cinedeck %1").arg(kWaitMs));
    return !m_host->WaitResult(QStringLiteral("CONNECTED"), kWaitMs + 5000).isEmpty();
}

QString TestEndToEnd::SendPlayRecord() {
    const QJsonObject record{{"user", "10001"},   {"cookie", kCookie}, {"parent", kFolder},
                             {"id", kFile},       {"isNew", 1},        {"version", "30.1"},
                             {"files", QJsonArray{QStringLiteral("clip.mp4|%1|%2|%3|%4").arg(kFile, kPick, m_sha1,
                                                                                              kFolder)}}};
    m_host->Write(QStringLiteral("send ") +
                  QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact)));
    return m_host->WaitLine(QStringLiteral("MAININFOR"));
}

QJsonArray TestEndToEnd::Requests(const QString& prefix) {
    QJsonArray out;
    for (const QJsonValue& r : m_service.Requests())
        if (r.toObject().value(QLatin1String("path")).toString().startsWith(prefix))
            out.append(r);
    return out;
}

QJsonArray TestEndToEnd::WatchUpdates() {
    QJsonArray out;
    for (const QJsonValue& r : Requests(QStringLiteral("/pc/history")))
        if (ArgOf(r, "action") == QLatin1String("update"))
            out.append(r);
    return out;
}

QString TestEndToEnd::SettingsFile() const {
    return m_dir.filePath(QStringLiteral("data/cinedeck/User Data/setting"));
}

QString TestEndToEnd::ServiceParam() {
    if (!m_service.UseForClient())
        return QString();
    CLoginInfor login;
    login.m_userId = QStringLiteral("10001");
    login.m_cookie.insert(QStringLiteral("cookie"), kCookie);
    DataCenter::getInstance()->SetLoginInfor(login);
    CDirNode dir;
    dir.SetId(kFolder);
    CFileNode file;
    file.SetId(kFile);
    file.SetPickCode(kPick);
    file.SetHash(m_sha1);
    dir.AppendChild(&file);
    DataCenter::getInstance()->SetDir(dir);
    QString param, message;
    Requester::getInstance()->GetPlayParam(kFile, param, message);
    return param;
}

bool TestEndToEnd::WaitStderr(const QString& text, int ms) {
    return QTest::qWaitFor([&] { return QString::fromUtf8(m_viewer->Stderr()).contains(text); }, ms);
}

// The main road: acknowledgement, the service requests in order, the
// picture on the screen at the stored watch position, the periodic watch
// save, and the end with the host: a final save, then the process ends.
void TestEndToEnd::playsResumesSavesAndEndsWithHost() {
    QVERIFY(StartPair());
    const QString ack = SendPlayRecord();
    QCOMPARE(Field(ack, "operate"), QStringLiteral("4"));
    QCOMPARE(Field(ack, "parent"), kFolder);

    // Red is the clip's first 6 s and blue the rest: after the resume at
    // 8 s the screen turns blue.
    QVERIFY2(QTest::qWaitFor([&] { return m_display.CountMiddle(Hue::Red) + m_display.CountMiddle(Hue::Blue) >= 300; },
                             kWaitMs),
             "no picture on the screen");
    QVERIFY2(m_display.WaitHue(Hue::Blue, kWaitMs), "the picture did not reach the watch position");

    QStringList api;
    for (const QJsonValue& r : m_service.Requests()) {
        const QJsonObject o = r.toObject();
        const QString path = o.value(QLatin1String("path")).toString();
        if (path.startsWith(QLatin1String("/media/"))) {
            api << QStringLiteral("media");
            continue;
        }
        QCOMPARE(o.value(QLatin1String("headers")).toObject().value(QLatin1String("cookie")).toString(), kCookie);
        api << (path == QLatin1String("/pc/history") ? path + QLatin1Char(':') + ArgOf(r, "action") : path);
    }
    const QStringList expected{QStringLiteral("/pc/video/is_transcoded"),
                               QStringLiteral("/pc/ufile/supervision"),
                               QStringLiteral("/pc/history:get_one"),
                               QStringLiteral("/pc/video/play"),
                               QStringLiteral("/api/1.0/pc/1.0/trans_code/check_transcode_job"),
                               QStringLiteral("/pc/video/subtitle"),
                               QStringLiteral("media")};
    QVERIFY2(api.size() >= expected.size(), qPrintable(api.join(QLatin1Char(' '))));
    QCOMPARE(api.mid(0, expected.size()), expected);

    // The periodic save (shortened for the test) reports the resumed place.
    QVERIFY(QTest::qWaitFor([&] { return !WatchUpdates().isEmpty(); }, kWaitMs));
    const QJsonValue first = WatchUpdates().first();
    QCOMPARE(ArgOf(first, "pick_code"), kPick);
    QCOMPARE(ArgOf(first, "watch_end"), QStringLiteral("false"));
    QVERIFY2(ArgOf(first, "time").toInt() >= kWatched, qPrintable(ArgOf(first, "time")));

    // The host quits long before the clip could end: the save at close
    // reports a place within it, not watched to the end.
    const int savesBefore = WatchUpdates().size();
    m_host->Write(QStringLiteral("quit"));
    QVERIFY(m_viewer->WaitFinished(kWaitMs));
    QCOMPARE(m_viewer->Process().exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_viewer->Process().exitCode(), 0);
    QVERIFY(WatchUpdates().size() > savesBefore);   // the save at close
    const QJsonValue last = WatchUpdates().last();
    QCOMPARE(ArgOf(last, "watch_end"), QStringLiteral("false"));
    QVERIFY2(ArgOf(last, "time").toInt() >= kWatched && ArgOf(last, "time").toInt() < kClipSeconds,
             qPrintable(ArgOf(last, "time")));

    // The whole run's log (at a more talkative level than the default)
    // holds no secret of the session: neither the login cookie, nor the
    // play parameter (whole or its start), nor a signed play address.
    const QString param = ServiceParam();
    QVERIFY(param.size() > 40);
    const QString log = QString::fromUtf8(m_viewer->Stderr());
    QVERIFY(log.contains(QStringLiteral("[Media]open url:") + m_service.Base()));
    QVERIFY2(!log.contains(kCookie), "the login cookie is in the log");
    QVERIFY2(!log.contains(param.left(40)), "the play parameter is in the log");
    QVERIFY2(!log.contains(kSignature), "a play address's signature is in the log");
    QVERIFY2(!log.contains(QStringLiteral("/media/clip.mp4")), "a play address is in the log");
}

// The service answers that the video is being transcoded: the tip and the
// transcoding dialog; once transcoded the video plays without a new record.
void TestEndToEnd::transcodingThenPlays() {
    QJsonObject transcoding = State(QJsonObject{{"errno", 409}, {"error", "视频转码中"}});
    transcoding.insert(QStringLiteral("transcode"),
                       QJsonObject{{m_sha1, QJsonObject{{"status", 1}, {"count", 3}, {"time", 120}}}});
    m_service.Admin(QStringLiteral("state?mode=replace"), "POST", transcoding);
    QVERIFY(StartPair());
    QVERIFY(!SendPlayRecord().isEmpty());
    QVERIFY2(WaitStderr(QStringLiteral("tip: 视频转码中"), kWaitMs), m_viewer->Stderr().right(2000).constData());
    QVERIFY2(WaitStderr(QStringLiteral("transcoding dialog for ") + kFile, kWaitMs),
             m_viewer->Stderr().right(3000).constData());
    QCOMPARE(m_display.CountMiddle(Hue::Red) + m_display.CountMiddle(Hue::Blue), 0);

    m_service.Admin(QStringLiteral("state?mode=replace"), "POST", State(PlayEntry(QStringLiteral("clip.mp4"))));
    QVERIFY2(QTest::qWaitFor([&] { return m_display.CountMiddle(Hue::Red) + m_display.CountMiddle(Hue::Blue) >= 300; },
                             kWaitMs),
             "the transcoded video did not play");

    m_host->Write(QStringLiteral(R"(send {"id":"EXIT"})"));
    QVERIFY(m_viewer->WaitFinished(kWaitMs));
    QCOMPARE(m_viewer->Process().exitCode(), 0);
}

// A reply that the login ended: the host is told once (operate code 6) and
// the player ends by itself.
void TestEndToEnd::loggedOutReplyEndsPlayer() {
    QVERIFY(m_service.Script(QJsonObject{
        {"path", "/pc/video/play"}, {"body", QJsonObject{{"state", false}, {"errno", 99}, {"error", "请重新登录"}}}}));
    QVERIFY(StartPair());
    QVERIFY(!SendPlayRecord().isEmpty());
    const QString notice = m_host->WaitLine(QStringLiteral("MAININFOR"), kWaitMs, 2);
    QCOMPARE(Field(notice, "operate"), QStringLiteral("6"));
    QCOMPARE(Field(notice, "parent"), QStringLiteral("player"));
    QVERIFY(m_viewer->WaitFinished(kWaitMs));
    QCOMPARE(m_viewer->Process().exitCode(), 0);
    QCOMPARE(m_host->LinesOf(QStringLiteral("MAININFOR")).size(), 2);
}

// A play URL that cannot be opened: the tip, no picture, and nothing saved
// as watched when the player closes.
void TestEndToEnd::failedOpenShowsTipAndSavesNothing() {
    m_service.Admin(QStringLiteral("state?mode=replace"), "POST", State(PlayEntry(QStringLiteral("missing.mp4"))));
    QVERIFY(StartPair());
    QVERIFY(!SendPlayRecord().isEmpty());
    QVERIFY2(WaitStderr(QStringLiteral("tip: 媒体打开失败"), kWaitMs), m_viewer->Stderr().right(2000).constData());
    QVERIFY(!Requests(QStringLiteral("/media/missing.mp4")).isEmpty());
    m_host->Write(QStringLiteral("quit"));
    QVERIFY(m_viewer->WaitFinished(kWaitMs));
    QCOMPARE(m_viewer->Process().exitCode(), 0);
    QCOMPARE(WatchUpdates().size(), 0);
}

// A video played to its end is reported watched to the end and stays
// ended: the 5-s housekeeping does not open it again.
void TestEndToEnd::endedStreamIsNotReopened() {
    m_service.Admin(QStringLiteral("state?mode=replace"), "POST", State(PlayEntry(QStringLiteral("short.mp4"))));
    QVERIFY(StartPair());
    QVERIFY(!SendPlayRecord().isEmpty());
    QVERIFY(WaitStderr(QStringLiteral("end of stream"), kWaitMs));
    QTest::qWait(7000);   // more than one housekeeping period
    QCOMPARE(QString::fromUtf8(m_viewer->Stderr()).count(QStringLiteral("[Media]open url")), 1);
    QVERIFY(m_viewer->IsRunning());
    const QJsonArray saves = WatchUpdates();
    QVERIFY(!saves.isEmpty());
    QCOMPARE(ArgOf(saves.last(), "watch_end"), QStringLiteral("true"));
    m_host->Write(QStringLiteral("quit"));
    QVERIFY(m_viewer->WaitFinished(kWaitMs));
}

// A subtitle offered by the service and chosen for the video: its line
// appears over the picture while its cue runs and goes when it ends. The
// subtitle colour is set to green in the settings, a colour nothing else
// on the screen has.
void TestEndToEnd::subtitleShownAtItsTime() {
    QJsonObject state = State(PlayEntry(QStringLiteral("clip.mp4")));
    state.insert(QStringLiteral("subtitles"),
                 QJsonObject{{kPick, QJsonObject{{"autoload", "s1"},
                                                 {"list", QJsonArray{QJsonObject{{"sid", "s1"},
                                                                                 {"language", "chi"},
                                                                                 {"title", QStringLiteral("简体")},
                                                                                 {"url", "{base}/subtitle/a.srt"},
                                                                                 {"type", "srt"},
                                                                                 {"file_id", "901"}}}}}}});
    // The watch position is 8 s: the cue starts 22 s into the playing (the
    // screen is looked at before it however slow the machine) and lasts
    // 6 s (a grab of the screen lands in it however slow).
    state.insert(QStringLiteral("subtitle_files"),
                 QJsonObject{{"a.srt", QStringLiteral("1\n00:00:30,000 --> 00:00:36,000\n字幕出现了\n")}});
    m_service.Admin(QStringLiteral("state?mode=replace"), "POST", state);
    QVERIFY(QDir().mkpath(QFileInfo(SettingsFile()).path()));
    {
        QSettings settings(SettingsFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("subtitle_color"), 0xff00ff00u);
        settings.sync();
        QCOMPARE(settings.status(), QSettings::NoError);
    }

    QVERIFY(StartPair());
    QVERIFY(!SendPlayRecord().isEmpty());
    QVERIFY2(m_display.WaitHue(Hue::Blue, kWaitMs), "no picture on the screen");
    QVERIFY(!Requests(QStringLiteral("/subtitle/a.srt")).isEmpty());
    // Before the cue: no subtitle on the screen.
    QCOMPARE(PrivateDisplay::Count(m_display.GrabScreen(), Hue::Green), 0);
    QImage shown;
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     shown = m_display.GrabScreen();
                     return PrivateDisplay::Count(shown, Hue::Green) >= 40;
                 },
                 kWaitMs),
             "the subtitle line never showed");
    // The whole window with picture, bars and subtitle, kept for review.
    const QString review = BuildPath(QStringLiteral("review"));
    QVERIFY(QDir().mkpath(review));
    QVERIFY(shown.save(review + QStringLiteral("/player-window.png")));
    // Once the cue is over the line goes again.
    QVERIFY2(QTest::qWaitFor([&] { return PrivateDisplay::Count(m_display.GrabScreen(), Hue::Green) == 0; }, kWaitMs),
             "the subtitle line stayed after its cue");
    m_host->Write(QStringLiteral("quit"));
    QVERIFY(m_viewer->WaitFinished(kWaitMs));
}

// The host's "EXIT" while the service answers no position save: the
// window and the sound are gone before the save goes out, a new start of
// the player meanwhile is taken (it listens for the host) rather than
// turned away as already running, and the first process ends at the
// save's deadline.
void TestEndToEnd::closeWithUnansweredSave() {
    QVERIFY(StartPair(600000));   // no periodic save while the test runs
    QVERIFY(!SendPlayRecord().isEmpty());
    QVERIFY2(m_display.WaitHue(Hue::Blue, kWaitMs), "no picture on the screen");
    QVERIFY2(QTest::qWaitFor([&] { return SoundFrom(m_viewer->Pid()); }, kWaitMs), "no sound from the player");
    QVERIFY(m_service.Script(QJsonObject{
        {"path", "/pc/history"}, {"query", QJsonObject{{"action", "update"}}}, {"never_answer", true}}));
    m_host->Write(QStringLiteral(R"(send {"user":"10001","cookie":"%1","id":"EXIT"})").arg(kCookie));
    QVERIFY2(QTest::qWaitFor([&] { return !WatchUpdates().isEmpty(); }, kWaitMs),
             m_viewer->Stderr().right(3000).constData());
    QCOMPARE(ArgOf(WatchUpdates().first(), "pick_code"), kPick);
    // The save waits for an answer that never comes; by now nothing of
    // the player is on the screen or heard.
    QCOMPARE(m_display.CountMiddle(Hue::Red) + m_display.CountMiddle(Hue::Blue), 0);
    QVERIFY(!SoundFrom(m_viewer->Pid()));

    // The host reaches the new player (its own log says it took the
    // connection), which is not turned away as a second instance.
    LineProcess next(BuildPath(QStringLiteral("cinedeck/cinedeck")), QStringList{}, Env(true));
    QVERIFY(next.Start());
    m_host->Write(QStringLiteral("connect cinedeck %1").arg(kWaitMs));
    QVERIFY(QTest::qWaitFor([&] { return next.Stderr().contains("connected...") || !next.IsRunning(); }, kWaitMs));
    QVERIFY2(next.Stderr().contains("connected...") && !next.Stderr().contains("has run"),
             next.Stderr().right(3000).constData());

    QVERIFY(m_viewer->WaitFinished(kWaitMs));
    QCOMPARE(m_viewer->Process().exitCode(), 0);
    // Ended by the save's own deadline, well before the 15 s of a
    // request's transfer time-out: measured on the player's own clock, from
    // its log.
    const QString log = QString::fromUtf8(m_viewer->Stderr());
    QVERIFY2(log.contains(QStringLiteral("within its deadline of 3000 ms")), qPrintable(log.right(3000)));
    const int saveMs = LogTime(log, QStringLiteral("closing: the position of ") + kFile);
    const int endMs = LogTime(log, QStringLiteral("process ends"));
    QVERIFY2(saveMs >= 0 && endMs >= saveMs && endMs - saveMs < 6500, qPrintable(log.right(3000)));
    QCOMPARE(WatchUpdates().size(), 1);
    m_host->Write(QStringLiteral(R"(send {"id":"EXIT"})"));
    QVERIFY(next.WaitFinished(kWaitMs));
}

void TestEndToEnd::signalClosesAndSaves_data() {
    QTest::addColumn<int>("signo");
    QTest::addColumn<bool>("again");   // sent again while the close's save waits for its answer
    QTest::newRow("SIGTERM (the desktop session ends)") << int(SIGTERM) << false;
    QTest::newRow("SIGINT (Ctrl+C in its terminal)") << int(SIGINT) << false;
    QTest::newRow("SIGHUP (its terminal closed)") << int(SIGHUP) << false;
    QTest::newRow("SIGTERM, again while the save goes out") << int(SIGTERM) << true;
}

// Some 12 s into the video (resumed at 8 s) a signal from outside ends the
// player as its close button does: the place reached goes to the service
// (the save of its close, the last one), the process ends with code 0,
// and neither its lock file nor its server's socket stays in its temporary
// folder. The place is the one the player reports itself: its periodic
// saves, once a second here. The same signal again while that save waits
// for an answer that does not come changes nothing: the close is not made
// again, the save still goes out, and the process ends at its deadline.
void TestEndToEnd::signalClosesAndSaves() {
    QFETCH(int, signo);
    QFETCH(bool, again);
    // Short, so that the socket's name fits wherever the suite runs.
    QTemporaryDir tmp(QStringLiteral("/tmp/kestu-signal-XXXXXX"));
    QVERIFY(tmp.isValid());
    QVERIFY(StartPair(1000, tmp.path()));
    const QString lock = QStringLiteral("cinedeck_%1-lockfile").arg(QLatin1String(AppId::kCinedeck));
    const QStringList names{lock, lock + QStringLiteral(".rmlock"), QLatin1String(AppId::kCinedeck)};
    const auto left = [&] {
        QStringList out;
        for (const QString& name : names)
            if (QFileInfo::exists(tmp.filePath(name)) || QFileInfo(tmp.filePath(name)).isSymLink())
                out << name;
        return out;
    };
    QCOMPARE(left(), (QStringList{lock, QLatin1String(AppId::kCinedeck)}));
    QVERIFY(!SendPlayRecord().isEmpty());
    QVERIFY2(QTest::qWaitFor(
                 [&] {
                     const QJsonArray saves = WatchUpdates();
                     return (!saves.isEmpty() && ArgOf(saves.last(), "time").toInt() >= 12) ||
                            !m_viewer->IsRunning();
                 },
                 kWaitMs),
             m_viewer->Stderr().right(3000).constData());
    QVERIFY2(m_viewer->IsRunning(), m_viewer->Stderr().right(3000).constData());

    const QString closing = QStringLiteral("closing: the position of ") + kFile;
    if (again) {
        QVERIFY(m_service.Script(QJsonObject{
            {"path", "/pc/history"}, {"query", QJsonObject{{"action", "update"}}}, {"never_answer", true}}));
    }
    const QJsonArray periodic = WatchUpdates();
    const int savesBefore = periodic.size();
    const int placeBefore = ArgOf(periodic.last(), "time").toInt();
    QCOMPARE(::kill(static_cast<pid_t>(m_viewer->Pid()), signo), 0);
    if (again) {
        QVERIFY2(WaitStderr(closing, kWaitMs), m_viewer->Stderr().right(3000).constData());
        QCOMPARE(::kill(static_cast<pid_t>(m_viewer->Pid()), signo), 0);
    }
    QVERIFY2(m_viewer->WaitFinished(kWaitMs), m_viewer->Stderr().right(3000).constData());
    const QString log = QString::fromUtf8(m_viewer->Stderr());
    // The close's own save, made after every periodic one: the last.
    QVERIFY2(WatchUpdates().size() > savesBefore, qPrintable(log.right(3000)));
    QVERIFY2(log.count(closing) == 1, qPrintable(log.right(3000)));
    if (again)
        QVERIFY2(log.contains(QStringLiteral("while the viewer closes: its close goes on")), qPrintable(log.right(3000)));
    const QJsonValue last = WatchUpdates().last();
    QCOMPARE(ArgOf(last, "pick_code"), kPick);
    QCOMPARE(ArgOf(last, "watch_end"), QStringLiteral("false"));
    // Where it was when the signal came: its last periodic save (12 s or
    // more), and the second or two a loaded machine plays on before the
    // close stops the picture.
    const int place = ArgOf(last, "time").toInt();
    QVERIFY2(place >= placeBefore - 1 && place <= placeBefore + 2,
             qPrintable(QStringLiteral("saved at %1 s, the last periodic save at %2 s").arg(place).arg(placeBefore)));
    QCOMPARE(left(), QStringList());
    const QProcess& ended = m_viewer->Process();
    QVERIFY2(ended.exitStatus() == QProcess::NormalExit && ended.exitCode() == 0,
             qPrintable((ended.exitStatus() == QProcess::CrashExit ? QStringLiteral("killed by the signal")
                                                                    : QStringLiteral("code %1").arg(ended.exitCode())) +
                        QStringLiteral(":\n") + log.right(3000)));
}

QTEST_GUILESS_MAIN(TestEndToEnd)
#include "tst_endtoend.moc"
