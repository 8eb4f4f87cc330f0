// The video player ends (SIGTERM, SIGINT, the host's "EXIT") while the
// user has its subtitle settings open with the offset moved, and the
// service answers the offset's save late or not at all; the user's next
// video comes 0, 100 or 300 ms later, as the host hands it over: to a new
// start of the player. That start is taken (the ending player gave up its
// names as its end began, before the settings' save waited), shows the
// next video and keeps it; the ending player takes no record meanwhile
// (one that reaches it is refused: its connection closes unanswered, and
// the host hands the record to the new start), and it saves only what the
// user watched, under its own session: the first video's place and the
// moved offset of its subtitle, nothing for the next video.
//
// The real cinedeck program with the stand-in host and service on an X
// server of the test's own; the settings are opened and the offset moved
// with the pointer, as the user does.
#include "../common/clientfixture.h"
#include "endtoendkit.h"
#include "lineprocess.h"
#include "log.h"
#include "standinservice.h"
#include "xdesk.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>

using ClientFixture::Form;

namespace {
const QString kCookie = QStringLiteral("UID=10001_demo");
const QString kFolder = QStringLiteral("2001");
// The video watched as the player ends, a subtitle of the cloud drive
// loaded for it, and the next video the user opens.
const QString kFirst = QStringLiteral("v1");
const QString kFirstPick = QStringLiteral("pkv1");
const QString kNext = QStringLiteral("v2");
const QString kNextPick = QStringLiteral("pkv2");
const QString kSetPath = QStringLiteral("/pc/video/user_subtitle_set");
// The player's window bears the name of the video it plays.
const QString kFirstTitle = QStringLiteral("first.mp4");
const QString kSettingsTitle = QStringLiteral("字幕设置");
const int kWaitMs = LineProcess::kWaitMs;

QString ArgOf(const QJsonValue& request, const char* key) {
    return request.toObject().value(QLatin1String("args")).toObject().value(QLatin1String(key)).toString();
}

QString Sha1Of(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly)
               ? QString::fromLatin1(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex())
               : QString();
}

QJsonObject PlayOf(const QString& media) {
    const QString url = QStringLiteral("{base}/media/") + media + QStringLiteral("?t=1700000000&sign=s");
    return QJsonObject{{"user_def", 2},
                       {"file_name", media},
                       {"video_url", QJsonArray{QJsonObject{{"url", url}, {"definition", 1}, {"title", "标清"}},
                                                QJsonObject{{"url", url}, {"definition", 2}, {"title", "高清"}}}}};
}

QString Compact(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}   // namespace

class TestRestartAtEnd : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void nextStartTakenAtOnce_data();
    void nextStartTakenAtOnce();

private:
    QProcessEnvironment Env(bool player) const;
    // The host's record that has the player play `id` of the folder.
    QString PlayRecord(const QString& id) const;
    // A player started now, with the host connected to whichever player
    // listens and handed `record`, again on a new connection while the
    // player it reached closes its connection without acknowledging it
    // (an ending player refuses it). False, with `why`, otherwise.
    bool HandOver(const QString& record, QString& why);
    // Opens the subtitle settings from the transport bar's "字幕" menu and
    // moves the offset by a click on its slider, as the user does.
    bool MoveOffset(XDesk& desk, QString& why);
    QJsonArray PlaceSaves();

    PrivateDisplay m_display;
    StandinService m_service;
    QTemporaryDir m_dir;
    QString m_config;
    QString m_sha1First;
    QString m_sha1Next;
    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<LineProcess> m_viewer;
    std::unique_ptr<LineProcess> m_next;
};

void TestRestartAtEnd::initTestCase() {
    LogManager::GetInstance()->SetLevel(4);
    if (QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        QSKIP("needs the ffmpeg command");
    QVERIFY2(QFileInfo(BuildPath(QStringLiteral("cinedeck/cinedeck"))).isExecutable(), "cinedeck not built");
    if (!m_display.Start())
        QSKIP("needs an X server: Xvfb, or DISPLAY (test.sh starts one)");
    QVERIFY(m_dir.isValid());
    // Long enough that neither ends while the test runs, however slow the
    // machine; the first is blue from its stored place on, the next green.
    QVERIFY(MakeRedBlueClip(m_dir.filePath(QStringLiteral("first.mp4")), 6, 114));
    QVERIFY(MakeColourClip(m_dir.filePath(QStringLiteral("next.mp4")), QStringLiteral("lime"), 60,
                           QStringLiteral("lime"), 60));
    m_sha1First = Sha1Of(m_dir.filePath(QStringLiteral("first.mp4")));
    m_sha1Next = Sha1Of(m_dir.filePath(QStringLiteral("next.mp4")));
    const QJsonObject subtitle{{"sid", "s1"},   {"language", "chi"}, {"title", QStringLiteral("简体")},
                               {"url", "{base}/subtitle/a.srt"}, {"type", "srt"}, {"file_id", "901"}};
    const QJsonObject state{
        {"users", QJsonArray{QJsonObject{{"user_id", "10001"}, {"cookie", kCookie}}}},
        {"files", QJsonArray{QJsonObject{{"id", kFirst}, {"pick", kFirstPick}, {"sha1", m_sha1First},
                                         {"name", "first.mp4"}, {"parent", kFolder}},
                             QJsonObject{{"id", kNext}, {"pick", kNextPick}, {"sha1", m_sha1Next},
                                         {"name", "next.mp4"}, {"parent", kFolder}}}},
        {"folders", QJsonArray{QJsonObject{{"id", kFolder}, {"name", "demo"}, {"parent", "0"}, {"pick", "fpk"}}}},
        {"play", QJsonObject{{kFirstPick, PlayOf(QStringLiteral("first.mp4"))},
                             {kNextPick, PlayOf(QStringLiteral("next.mp4"))}}},
        {"history", QJsonArray{QJsonObject{{"file_id", kFirst}, {"file_name", "first.mp4"}, {"pick_code", kFirstPick},
                                           {"sha1", m_sha1First}, {"time", 8}, {"watch_end", 0}}}},
        {"subtitles", QJsonObject{{kFirstPick, QJsonObject{{"autoload", "s1"}, {"list", QJsonArray{subtitle}}}}}},
        // Its one line far past anything the test plays.
        {"subtitle_files", QJsonObject{{"a.srt", QStringLiteral("1\n00:01:50,000 --> 00:01:55,000\n远处\n")}}}};
    QVERIFY2(m_service.Start(state, m_dir.path()), qPrintable(m_service.Error()));
    m_config = m_service.WriteClientConfig();
    QVERIFY(!m_config.isEmpty());
}

void TestRestartAtEnd::init() {
    QVERIFY(m_service.Reset());
}

void TestRestartAtEnd::cleanup() {
    m_next.reset();
    m_viewer.reset();
    m_host.reset();
}

QProcessEnvironment TestRestartAtEnd::Env(bool player) const {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The stand-in holds the host's lock: no host program is started.
    env.insert(QStringLiteral("PATH"), PathWithoutHost());
    if (player) {
        env.insert(QStringLiteral("DISPLAY"), m_display.Name());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("KESTU_SERVICE_CONFIG"), m_config);
        env.insert(QStringLiteral("KESTU_LOG_LEVEL"), QStringLiteral("1"));
        // No periodic save: every place saved is one an end saved.
        env.insert(QStringLiteral("KESTU_WATCH_SAVE_MS"), QStringLiteral("600000"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_dir.filePath(QStringLiteral("data")));
    }
    return env;
}

QString TestRestartAtEnd::PlayRecord(const QString& id) const {
    const QJsonArray files{QStringLiteral("first.mp4|%1|%2|%3|%4").arg(kFirst, kFirstPick, m_sha1First, kFolder),
                           QStringLiteral("next.mp4|%1|%2|%3|%4").arg(kNext, kNextPick, m_sha1Next, kFolder)};
    return Compact(QJsonObject{{"user", "10001"},   {"cookie", kCookie}, {"parent", kFolder}, {"id", id},
                               {"isNew", 1},        {"version", "30.1"}, {"files", files}});
}

bool TestRestartAtEnd::HandOver(const QString& record, QString& why) {
    m_next = std::make_unique<LineProcess>(BuildPath(QStringLiteral("cinedeck/cinedeck")), QStringList{}, Env(true));
    if (!m_next->Start()) {
        why = QStringLiteral("the next start did not start");
        return false;
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
        m_host->Write(QStringLiteral("connect cinedeck %1").arg(kWaitMs));
        const QString connected = m_host->WaitResult(QStringLiteral("CONNECTED"), kWaitMs + 5000);
        if (connected.isEmpty())
            break;
        const QString conn = LineProcess::Fields(connected).value(QStringLiteral("conn"));
        const auto acknowledged = [&] {
            for (const QString& line : m_host->LinesOf(QStringLiteral("MAININFOR"))) {
                const auto fields = LineProcess::Fields(line);
                if (fields.value(QStringLiteral("conn")) == conn && fields.value(QStringLiteral("operate")) == "4")
                    return true;
            }
            return false;
        };
        const auto closed = [&] {
            return m_host->LinesOf(QStringLiteral("DISCONNECTED")).contains(QStringLiteral("DISCONNECTED conn=") + conn);
        };
        m_host->Write(QStringLiteral("send ") + record);
        (void)QTest::qWaitFor([&] { return acknowledged() || closed(); }, kWaitMs);
        if (acknowledged())
            return true;
        if (!closed())
            break;
    }
    why = QStringLiteral("the record was not taken; the host's lines:\n") + m_host->Lines().join(QLatin1Char('\n')) +
          QStringLiteral("\nthe next start's log:\n") + QString::fromUtf8(m_next->Stderr().right(3000));
    return false;
}

bool TestRestartAtEnd::MoveOffset(XDesk& desk, QString& why) {
    QRect main;
    if (!QTest::qWaitFor([&] { return !(main = desk.WindowRect(kFirstTitle)).isEmpty(); }, kWaitMs)) {
        why = QStringLiteral("no player window: ") + desk.ShownTitles().join(QLatin1String(", "));
        return false;
    }
    // The transport bar's "字幕" button: 50 x 20 at (W - 177, 30) of the
    // 60-pixel bar that stands 65 pixels above the window's bottom.
    desk.Click(QPoint(main.x() + main.width() - 152, main.y() + main.height() - 25));
    QRect menu;
    const auto menuShown = [&] {
        for (const QString& title : desk.ShownTitles())
            if (title != kFirstTitle)
                menu = desk.WindowRect(title);
        return !menu.isEmpty();
    };
    if (!QTest::qWaitFor(menuShown, kWaitMs)) {
        why = QStringLiteral("the subtitle menu did not open");
        return false;
    }
    // Its last row, "显示设置": 24 pixels high, ending 7 pixels above the
    // menu's bottom (the menu's padding and what its height leaves over).
    desk.Click(QPoint(menu.center().x(), menu.y() + menu.height() - 19));
    QRect settings;
    if (!QTest::qWaitFor([&] { return !(settings = desk.WindowRect(kSettingsTitle)).isEmpty(); }, kWaitMs)) {
        why = QStringLiteral("the subtitle settings did not open: ") + desk.ShownTitles().join(QLatin1String(", "));
        return false;
    }
    // The offset's slider, 191 x 20 at (182, 99): a click right of its
    // middle (0 s) moves it right; its row is drawn anew once it has.
    const int row = settings.y() + 109;
    const QByteArray before = m_display.GrabRows(row);
    desk.Click(QPoint(settings.x() + 182 + 170, row));
    if (!QTest::qWaitFor(
            [&] {
                const QByteArray now = m_display.GrabRows(row);
                return !now.isEmpty() && now != before;
            },
            kWaitMs)) {
        why = QStringLiteral("the offset's slider did not move");
        return false;
    }
    return true;
}

QJsonArray TestRestartAtEnd::PlaceSaves() {
    QJsonArray out;
    for (const QJsonValue& r : m_service.Requests(QStringLiteral("/pc/history")))
        if (ArgOf(r, "action") == QLatin1String("update"))
            out.append(r);
    return out;
}

void TestRestartAtEnd::nextStartTakenAtOnce_data() {
    QTest::addColumn<QString>("end");   // "SIGTERM", "SIGINT" or "EXIT" (the host's)
    QTest::addColumn<int>("laterMs");   // the next start, that long after the end
    QTest::addColumn<bool>("answered"); // the offset's save answered after 2.5 s, or never
    // Every way of ending with every delay; each way with both services.
    QTest::newRow("SIGTERM, at once, not answered") << "SIGTERM" << 0 << false;
    QTest::newRow("SIGTERM, 100 ms later, answered late") << "SIGTERM" << 100 << true;
    QTest::newRow("SIGTERM, 300 ms later, not answered") << "SIGTERM" << 300 << false;
    QTest::newRow("SIGINT, at once, answered late") << "SIGINT" << 0 << true;
    QTest::newRow("SIGINT, 100 ms later, not answered") << "SIGINT" << 100 << false;
    QTest::newRow("SIGINT, 300 ms later, answered late") << "SIGINT" << 300 << true;
    QTest::newRow("EXIT, at once, not answered") << "EXIT" << 0 << false;
    QTest::newRow("EXIT, 100 ms later, answered late") << "EXIT" << 100 << true;
    QTest::newRow("EXIT, 300 ms later, not answered") << "EXIT" << 300 << false;
}

void TestRestartAtEnd::nextStartTakenAtOnce() {
    QFETCH(QString, end);
    QFETCH(int, laterMs);
    QFETCH(bool, answered);
    XDesk desk(m_display.Name());
    if (!desk.IsOpen())
        QSKIP(qPrintable(desk.Error()));
    QVERIFY(m_service.Script(answered ? QJsonObject{{"path", kSetPath}, {"delay_ms", 2500}}
                                      : QJsonObject{{"path", kSetPath}, {"never_answer", true}}));
    m_host = StartLockedStandin(Env(false));
    QVERIFY(m_host);
    m_viewer = std::make_unique<LineProcess>(BuildPath(QStringLiteral("cinedeck/cinedeck")), QStringList{}, Env(true));
    QVERIFY(m_viewer->Start());
    m_host->Write(QStringLiteral("connect cinedeck %1").arg(kWaitMs));
    QVERIFY(!m_host->WaitResult(QStringLiteral("CONNECTED"), kWaitMs + 5000).isEmpty());
    m_host->Write(QStringLiteral("send ") + PlayRecord(kFirst));
    QVERIFY(!m_host->WaitLine(QStringLiteral("MAININFOR")).isEmpty());
    // The first video plays from its stored place (blue), its subtitle
    // loaded.
    QVERIFY2(m_display.WaitHue(Hue::Blue, kWaitMs), m_viewer->Stderr().right(3000).constData());
    QVERIFY(QTest::qWaitFor([&] { return !m_service.Requests(QStringLiteral("/subtitle/a.srt")).isEmpty(); },
                            kWaitMs));
    QString why;
    QVERIFY2(MoveOffset(desk, why), qPrintable(why + QLatin1Char('\n') + m_viewer->Stderr().right(3000)));

    if (end == QLatin1String("EXIT")) {
        // The player may take it and close its end of the link before the
        // host has seen its write done (reported as cut by that close).
        const auto written = [&] {
            return m_host->LinesOf(QStringLiteral("SENT")).size() + m_host->LinesOf(QStringLiteral("ERROR")).size();
        };
        const int before = written();
        m_host->Write(QStringLiteral("send ") + Compact(QJsonObject{{"user", "10001"}, {"cookie", kCookie},
                                                                     {"id", "EXIT"}}));
        QVERIFY(QTest::qWaitFor([&] { return written() > before; }, kWaitMs));
    } else {
        QCOMPARE(::kill(static_cast<pid_t>(m_viewer->Pid()), end == QLatin1String("SIGTERM") ? SIGTERM : SIGINT), 0);
    }
    // The user's next video: the scenario's own delay, not a wait for
    // anything.
    QTest::qWait(laterMs);
    QVERIFY2(HandOver(PlayRecord(kNext), why), qPrintable(why));
    QVERIFY2(m_display.WaitHue(Hue::Green, kWaitMs, 300),
             qPrintable(QString::fromUtf8(m_next->Stderr().right(3000))));

    // The ending player ends on its own, within its deadlines.
    QVERIFY2(m_viewer->WaitFinished(kWaitMs), m_viewer->Stderr().right(3000).constData());
    const QString log = QString::fromUtf8(m_viewer->Stderr());
    QCOMPARE(m_viewer->Process().exitStatus(), QProcess::NormalExit);
    QVERIFY2(m_viewer->Process().exitCode() == 0, qPrintable(log.right(3000)));
    // Saved by the ending player, under its own session: the moved offset
    // of the first video's subtitle, once, and the first video's place;
    // nothing of the next video, which the new start has not saved yet.
    const QJsonArray sets = m_service.Requests(kSetPath);
    QVERIFY2(sets.size() == 1, qPrintable(log.right(3000)));
    QCOMPARE(Form(sets.first().toObject(), "pick_code"), kFirstPick);
    QVERIFY2(Form(sets.first().toObject(), "sync_time").toInt() > 0,
             qPrintable(Form(sets.first().toObject(), "sync_time")));
    const QJsonArray places = PlaceSaves();
    QVERIFY2(!places.isEmpty(), qPrintable(log.right(3000)));
    for (const QJsonValue& place : places)
        QVERIFY2(ArgOf(place, "pick_code") == kFirstPick,
                 qPrintable(QStringLiteral("a place saved for %1 at %2 s")
                                .arg(ArgOf(place, "pick_code"), ArgOf(place, "time"))));

    // The next video stays: the new start shows it.
    QVERIFY2(m_next->IsRunning() && !m_next->Stderr().contains("has run"), m_next->Stderr().right(3000).constData());
    QVERIFY2(m_display.CountMiddle(Hue::Green) >= 300, "the next video went with the ending player");

    m_host->Write(QStringLiteral("send ") + Compact(QJsonObject{{"user", "10001"}, {"cookie", kCookie},
                                                                 {"id", "EXIT"}}));
    QVERIFY(m_next->WaitFinished(kWaitMs));
}

QTEST_GUILESS_MAIN(TestRestartAtEnd)
#include "tst_restartatend.moc"
