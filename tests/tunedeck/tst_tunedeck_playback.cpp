// The music player plays the host's song list, end to end: the stand-in
// host sends the list over the local socket, the stand-in service answers
// the play requests and serves the songs (generated here: an MP3 with a
// cover at 440 Hz, a 96 kHz 6-channel FLAC at 660 Hz, a 22050 Hz mono Ogg
// Vorbis at 880 Hz), and the sound goes into a null sink of the test's own
// whose monitor is recorded. What played is read back from the recording
// by frequency: list order with wrap-around, random within the list,
// single repeat, and the songs that cannot play (404, refused, blocked).
// The whole run's log, at the default level, shows neither the login
// cookie nor the songs' signed addresses.
#include "datacenter.h"
#include "lineprocess.h"
#include "media.h"
#include "mediastate.h"
#include "musicengine.h"
#include "outputtestsound.h"
#include "player.h"
#include "playerexit.h"
#include "playmode.h"
#include "standinservice.h"
#include "stderrcapture.h"
#include "tunedecktestsongs.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <functional>

using namespace TunedeckTestSongs;

namespace {
const QString kCookie = QStringLiteral("UID=1001_A1");
// The signature the service puts into its song addresses.
const QString kSignature = QStringLiteral("sign=Q7vSongSignature");
const QString kSigned = QStringLiteral("?t=1700000000&") + kSignature;
constexpr double kSongSeconds = 3;
constexpr int kA = 440, kB = 660, kC = 880;
const QVector<int> kTones{kA, kB, kC};

struct Song {
    QString id, name, file;
};

QString Inline(const QJsonObject& description) {
    return QString::fromUtf8(QJsonDocument(description).toJson(QJsonDocument::Compact));
}
}   // namespace

class TestTunedeckPlayback : public QObject {
    Q_OBJECT

    QTemporaryDir m_media;
    StandinService m_service;
    OutputTestSound m_sound;
    std::unique_ptr<LineProcess> m_host;
    std::unique_ptr<Player> m_window;
    std::unique_ptr<StderrCapture> m_log;   // the whole run's log
    QStringList m_tips;   // tip texts as shown, in order
    QTimer m_tipWatch;
    int m_folder = 0;

    // A list record for a new folder of songs `ids` (pick code "pk" + id),
    // playing `current`. Returns the folder id.
    QString SendList(const QStringList& ids, const QString& current) {
        const QString folder = QStringLiteral("f%1").arg(++m_folder);
        QJsonArray files;
        for (const QString& id : ids)
            files.append(QStringLiteral("%1.song|%1|pk%1|S%1|%2").arg(id, folder));
        const int before = m_host->LinesOf(QStringLiteral("MAININFOR")).size();
        m_host->Write(QStringLiteral("send ") +
                      Inline({{"user", "1001"}, {"cookie", kCookie}, {"parent", folder}, {"id", current},
                              {"setting", 0}, {"version", "30.1"}, {"isNew", 1}, {"files", files}}));
        m_host->WaitLine(QStringLiteral("MAININFOR"), LineProcess::kWaitMs, before + 1);
        return folder;
    }

    // Records the sink while the event loop runs: until `done` holds (at
    // most kMaxListenMs), then `afterMs` more.
    static constexpr int kMaxListenMs = 90000;
    QVector<ToneRun> ListenUntil(const std::function<bool()>& done, int afterMs) {
        if (!m_sound.StartRecording())
            return {};
        QElapsedTimer t;
        t.start();
        while (!done() && t.elapsed() < kMaxListenMs)
            QTest::qWait(100);
        QTest::qWait(afterMs);
        const QVector<ToneRun> runs = ToneRuns(m_sound.StopRecording(), kTones);
        QString text;
        for (const ToneRun& r : runs)
            text += QStringLiteral("%1:%2 ").arg(r.hz).arg(r.ms);
        qInfo("heard %s", qPrintable(text));
        return runs;
    }
    QVector<ToneRun> Listen(int ms) {
        return ListenUntil([] { return true; }, ms);
    }
    // Until the window has started `count` songs (title changes of `titles`)
    // and the last one has played for most of its length.
    QVector<ToneRun> ListenToSongs(const QSignalSpy& titles, int count) {
        return ListenUntil([&] { return titles.size() >= count; }, static_cast<int>(kSongSeconds * 1000 * 0.8));
    }
    // Until song `name` has started (a title of `titles`) and played for
    // most of its length.
    QVector<ToneRun> ListenUntilSong(const QSignalSpy& titles, const QString& name) {
        return ListenUntil(
            [&] {
                for (const QList<QVariant>& t : titles) {
                    if (t.at(0).toString() == name)
                        return true;
                }
                return false;
            },
            static_cast<int>(kSongSeconds * 1000 * 0.8));
    }

    static int Mode(int mode) {
        DataCenter::getInstance()->SetPlayMode(mode);
        return mode;
    }

private slots:
    void initTestCase() {
        if (!OutputTestSound::Available())
            QSKIP("no sound server (PULSE_SERVER) to play into");
        PlayerExit::SetEndProcess(false);
        m_log = std::make_unique<StderrCapture>();
        QVERIFY(m_log->IsActive());
        QVERIFY(m_media.isValid());
        QVERIFY(MakeTone(m_media.filePath("a.mp3"), "mp3", kA, kSongSeconds));
        QVERIFY(MakeTone(m_media.filePath("b.flac"), "flac", kB, kSongSeconds));
        QVERIFY(MakeTone(m_media.filePath("c.ogg"), "ogg", kC, kSongSeconds));

        QJsonObject music{{"pka", QJsonObject{{"url", "{base}/media/a.mp3" + kSigned}}},
                          {"pkb", QJsonObject{{"url", "{base}/media/b.flac" + kSigned}}},
                          {"pkc", QJsonObject{{"url", "{base}/media/c.ogg" + kSigned}}},
                          {"pkgone", QJsonObject{{"url", "{base}/media/gone.mp3"}}},
                          {"pkrefused", QJsonObject{{"error", "<b>版权</b>受限"}}},
                          {"pkblocked", QJsonObject{{"url", "{base}/media/b.flac"}}}};
        QJsonObject supervision{{"pkblocked", QJsonObject{{"code", 2003},
                                                          {"msg", "含<违规>内容"},
                                                          {"appeal_unique_ids", "ap1"},
                                                          {"label", "L"}}}};
        QVERIFY2(m_service.Start({{"users", QJsonArray{QJsonObject{{"user_id", "1001"}, {"cookie", kCookie}}}},
                                  {"music", music},
                                  {"supervision", supervision}},
                                 m_media.path()),
                 qPrintable(m_service.Error()));
        QVERIFY(m_service.UseForClient({"timeout_ms=5000"}));

        MusicEngineInit();
        QVERIFY(m_sound.Start(QStringLiteral("tunedeck")));
        m_host = StartLockedStandin(QProcessEnvironment::systemEnvironment(), 600000);
        QVERIFY(m_host);
        m_window = std::make_unique<Player>();
        m_window->show();
        m_host->Write(QStringLiteral("connect tunedeck"));
        QVERIFY(!m_host->WaitLine(QStringLiteral("CONNECTED")).isEmpty());

        connect(&m_tipWatch, &QTimer::timeout, this, [this] {
            QLabel* tip = m_window->TipLabel();
            if (tip->isVisible() && (m_tips.isEmpty() || m_tips.last() != tip->text()))
                m_tips.append(tip->text());
        });
        m_tipWatch.start(50);
    }

    void cleanupTestCase() {
        m_window.reset();
        m_host.reset();
        m_sound.Stop();
        m_log.reset();
    }

    void init() {
        m_tips.clear();
        Mode(PLAY_MODE_LIST_LOOP);
    }

    // Nothing plays between the tests.
    void cleanup() {
        DataCenter* dc = DataCenter::getInstance();
        dc->SetCurrentId(QString());
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->Opening(), 20000);
        Media::GetInstance()->Close();
        dc->SetLastError(PLAY_ERROR_NONE, QString());
        m_window->HidePlayTip();
        m_window->setWindowTitle(QString());   // each test sees its songs' titles come
        QTest::qWait(600);
    }

    // List loop: a, b, c, then a again; the title follows the song.
    void listLoopPlaysInOrderAndWraps() {
        QSignalSpy titles(m_window.get(), &QWidget::windowTitleChanged);
        SendList({"a", "b", "c"}, "a");
        const QVector<ToneRun> runs = ListenToSongs(titles, 4);
        const QVector<int> order = ToneOrder(runs);
        QVERIFY2(order.size() >= 4, "fewer than four songs heard");
        QCOMPARE(order.mid(0, 4), (QVector<int>{kA, kB, kC, kA}));
        QStringList seen;
        for (const QList<QVariant>& t : titles)
            seen << t.at(0).toString();
        QVERIFY2(seen.join(',').startsWith(QStringLiteral("a.song,b.song,c.song,a.song")), qPrintable(seen.join(',')));
    }

    // Random: whatever is picked lies in the list, and songs follow one
    // another.
    void randomStaysInList() {
        Mode(PLAY_MODE_RANDOM);
        SendList({"a", "b", "c"}, "c");
        // A random pick may be the same song again: no title to wait for.
        const QVector<ToneRun> runs = Listen(static_cast<int>(kSongSeconds * 3 * 1000 + 6000));
        int heard = 0;
        for (int hz : kTones)
            heard += ToneMs(runs, hz);
        // Three songs' worth of sound: the player went on after the first.
        QVERIFY2(heard > kSongSeconds * 2 * 1000, qPrintable(QString::number(heard)));
        QCOMPARE(ToneOrder(runs).value(0), kC);
        const QString current = DataCenter::getInstance()->GetCurrentId();
        QVERIFY2(QStringList({"a", "b", "c"}).contains(current), qPrintable(current));
    }

    // Single repeat: the song starts again, nothing else plays.
    void singleRepeats() {
        Mode(PLAY_MODE_SINGLE);
        SendList({"a", "b", "c"}, "b");
        const QVector<ToneRun> runs = Listen(static_cast<int>(kSongSeconds * 3 * 1000 + 2000));
        QCOMPARE(ToneOrder(runs), QVector<int>{kB});
        QVERIFY2(ToneMs(runs, kB) > kSongSeconds * 2 * 1000, qPrintable(QString::number(ToneMs(runs, kB))));
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("b"));
    }

    // Songs that cannot play: a URL answering 404 and a refused play
    // request show their tips and the next song plays; a blocked song with
    // an appeal stays, silent, with its tip. Service texts are escaped.
    void songsThatCannotPlay_data() {
        QTest::addColumn<QString>("song");
        QTest::addColumn<QString>("tip");
        QTest::addColumn<bool>("skipped");
        QTest::newRow("404") << "gone" << "播放失败" << true;
        QTest::newRow("refused") << "refused" << "&lt;b&gt;版权&lt;/b&gt;受限" << true;
        QTest::newRow("blocked") << "blocked" << "含&lt;违规&gt;内容" << false;
    }
    void songsThatCannotPlay() {
        QFETCH(QString, song);
        QFETCH(QString, tip);
        QFETCH(bool, skipped);
        QSignalSpy titles(m_window.get(), &QWidget::windowTitleChanged);
        SendList({song, "c", "a"}, song);
        const QVector<ToneRun> runs = skipped ? ListenUntilSong(titles, QStringLiteral("c.song"))
                                              : Listen(static_cast<int>(kSongSeconds * 1000 * 2));
        QVERIFY2(!m_tips.isEmpty(), "no tip shown");
        QVERIFY2(m_tips.first().contains(tip), qPrintable(m_tips.join('|')));
        QCOMPARE(m_window->TipLabel()->styleSheet(), QStringLiteral("color:#ff0000;"));
        if (skipped) {
            QCOMPARE(ToneOrder(runs).value(0), kC);
        } else {
            QCOMPARE(ToneOrder(runs), QVector<int>());
            QCOMPARE(DataCenter::getInstance()->GetCurrentId(), song);
            // The appeal link is the only markup.
            QVERIFY(m_tips.last().contains(QStringLiteral("申诉")));
            QVERIFY(m_window->TipLabel()->isVisible());
        }
    }

    // Single repeat with a song that cannot be opened: one failed open,
    // the tip, and the player stays stopped on it (no seek of the closed
    // session, no reopening at each tick) until the host names it again.
    void singleRepeatGivesUpOnFailure() {
        Mode(PLAY_MODE_SINGLE);
        SendList({"gone", "a"}, "gone");
        QTRY_VERIFY_WITH_TIMEOUT(!m_tips.isEmpty(), 20000);
        QVERIFY(m_tips.first().contains(QStringLiteral("播放失败")));
        QTRY_VERIFY_WITH_TIMEOUT(!m_window->Opening(), 20000);
        const int opened = m_service.Requests(QStringLiteral("/media/gone.mp3")).size();
        QVERIFY(opened >= 1);
        QTest::qWait(3000);
        QCOMPARE(m_service.Requests(QStringLiteral("/media/gone.mp3")).size(), opened);
        QCOMPARE(Media::GetInstance()->GetState(), int(MEDIA_STATE_STOPPED));
        QCOMPARE(DataCenter::getInstance()->GetCurrentId(), QStringLiteral("gone"));
        // Named again by the host: tried again.
        SendList({"gone", "a"}, "gone");
        QTRY_VERIFY_WITH_TIMEOUT(m_service.Requests(QStringLiteral("/media/gone.mp3")).size() > opened, 20000);
    }

    // A new folder restarts the play-URL thread, although its request for
    // the old folder's song hangs: the new folder's song plays.
    void newFolderRestartsUrlThread() {
        QVERIFY(m_service.Script({{"path", "/pc/music/musicplay"}, {"never_answer", true}, {"times", 1}}));
        SendList({"a", "b"}, "a");
        QTRY_VERIFY_WITH_TIMEOUT(m_service.Requests(QStringLiteral("/pc/music/musicplay")).size() >= 1, 15000);
        QSignalSpy titles(m_window.get(), &QWidget::windowTitleChanged);
        SendList({"c", "a"}, "c");
        const QVector<ToneRun> runs = ListenUntilSong(titles, QStringLiteral("c.song"));
        QCOMPARE(ToneOrder(runs).value(0), kC);
    }

    // Last: the log of everything above, written at the default level.
    void logKeepsLoginAndAddresses() {
        const QString log = m_log->Text();
        QVERIFY2(log.contains(QStringLiteral("[Media]open url:") + m_service.Base()), "the run logged no open");
        QVERIFY2(!log.contains(kCookie), "the login cookie is in the log");
        QVERIFY2(!log.contains(kSignature), "a song's signature is in the log");
        QVERIFY2(!log.contains(QStringLiteral("/media/a.mp3")), "a song's address is in the log");
    }
};

QTEST_MAIN(TestTunedeckPlayback)
#include "tst_tunedeck_playback.moc"
